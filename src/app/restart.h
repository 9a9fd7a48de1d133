#pragma once
// The restart after Help > "Error! Clear settings". The old copy asks first,
// clears the settings and quits; main starts the new copy once the old one's
// event loop has ended, passing "--after=<pid>", and the new copy waits until
// that process has gone before it reads any settings. So the two never run
// side by side and the old copy never writes over what the new one starts with.

#include <string>
#include <vector>

// The argument that makes a new copy wait for process Pid.
std::string WaitForArgument(long long Pid);
// Takes "--after=<pid>" out of the arguments; 0 when there is none.
long long TakeWaitForPid(std::vector<std::string>& Arguments);
// Waits until the process has ended (or only a zombie is left of it), at most
// TimeoutMs. True when it has ended.
bool WaitForProcessEnd(long long Pid, int TimeoutMs);
// Starts this program again, detached, told to wait for this process.
bool StartRestartedProgram();

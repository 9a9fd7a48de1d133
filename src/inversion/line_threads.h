#pragma once

#include <functional>

// The threads of the line runs: the stations of a line are inverted (or
// computed, in the quasi-2D run) side by side, one station per thread at a
// time. Each thread has its own forward modeller (the program's modeller
// serves one computation at a time), views that do nothing (a station
// computed on a thread is installed and shown by the window thread), and a
// progress observer that only reads StopRequested. Every job starts with the
// calling thread's settings (RunSettings) and WindowInputs as they were when
// RunLineJobs was called: the threads never read the window thread's
// settings, which the window thread may change while they compute.
//
// A station's result does not depend on the thread that computed it: the
// modeller gives the same bits on any thread and with any pool size, so a
// line run on every core gives the same models as on one.

// Threads of the line runs; 0 (the default) follows the program's worker
// count (StartWorkerThreads), at least 1. With 1 the jobs run one after the
// other on the calling thread, through the program's modeller.
void SetLineRunThreads(int Count);
int LineRunThreads();

// Runs Job(k) for k = 0 .. Count-1 and returns when every job has ended or
// been skipped. Meanwhile the calling thread runs Poll about every 30 ms (and
// between the jobs when they run on it), and once more at the end; Poll may
// install finished results and lets window messages run. Jobs not yet begun
// are skipped once Poll returned false. An exception in a job or in Poll
// (out of memory) skips the rest and stops the jobs under way; the first one
// is thrown on to the caller once no job runs any more. Affine: job k runs on thread
// k mod threads, so that a station computed again in the next call finds its
// prepared geometry in the same modeller.
void RunLineJobs(int Count, const std::function<void(int)>& Job, const std::function<bool()>& Poll,
                 bool Affine = false);

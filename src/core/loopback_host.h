#pragma once
// Whether a host name of a web address names this machine. The web features
// allow plain http only to such hosts (a local test server or a proxy on the
// same machine); everything else must go over https.

#include <string>

// True for "localhost", an IPv4 address 127.x.y.z written as four decimal
// numbers, the IPv6 address ::1 in any of its written forms and an
// IPv4-mapped ::ffff:127.x.y.z. Anything else, including forms that some
// resolvers would also read as loopback, is not: the stricter answer only
// ever asks for https.
bool IsLoopbackHost(const std::string& host);

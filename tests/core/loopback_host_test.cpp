#include "core/loopback_host.h"

#include <gtest/gtest.h>

namespace {

struct HostCase {
  const char* host;
  bool loopback;
};

// Plain http is allowed only where this says true, so a false "true" would
// let a request leave the machine unencrypted.
const HostCase kHosts[] = {
    {"localhost", true},
    {"LocalHost", true},
    {"127.0.0.1", true},
    {"127.255.3.9", true},
    {"::1", true},
    {"[::1]", true},
    {"0:0:0:0:0:0:0:1", true},
    {"0000:0000:0000:0000:0000:0000:0000:0001", true},
    {"::0:1", true},
    {"::ffff:127.0.0.1", true},
    {"::FFFF:7f00:1", true},
    {"", false},
    {"localhost.example.com", false},
    {"evil-localhost", false},
    {"127.0.0.1.example.com", false},
    {"128.0.0.1", false},
    {"126.255.255.255", false},
    {"10.0.0.1", false},
    {"127.0.0", false},
    {"127.0.0.1.5", false},
    {"127.0.0.256", false},
    {"0127.0.0.1", false},  // octal to some resolvers: 87.0.0.1
    {"127.00.0.1", false},
    {"::", false},
    {"::2", false},
    {"1::1", false},
    {"::1:0", false},
    {"::ffff:128.0.0.1", false},
    {"::fffe:127.0.0.1", false},
    {"::1::", false},
    {":::1", false},
    {"::1:", false},
    {"0:0:0:0:0:0:0:0:1", false},
    {"::12345", false},
    {"::g", false},
    {"::127.0.0.1", false},  // IPv4-compatible, deprecated: not loopback
    {"example.com", false},
};

TEST(LoopbackHostTest, OnlyThisMachineCounts) {
  for (const HostCase& c : kHosts) EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << '"' << c.host << '"';
}

}  // namespace

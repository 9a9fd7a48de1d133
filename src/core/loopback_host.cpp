/*
 * Decides whether a host name means this machine by parsing the text alone, with no name lookup.
 * IsLoopbackHost lowers the case, strips brackets, and tries the plain name, then IPv4, then IPv6.
 * Both parsers turn the text into bytes, so different spellings of one address are compared as the
 * same number. Whatever neither parser accepts counts as not loopback.
 */
#include "core/loopback_host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace {

// Four decimal numbers 0..255 separated by points, no leading zeros (a
// leading zero reads as octal to some resolvers).
bool ParseIpv4(const std::string& s, std::array<std::uint8_t, 4>& out) {
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= s.size() || s[pos] != '.') return false;
      ++pos;
    }
    const size_t start = pos;
    unsigned value = 0;
    // Stopping after three digits keeps the value small. A fourth digit is left over and fails the
    // next check: "1270.0.0.1" reads 127 and then finds 0 where a point must stand.
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 3)
      value = value * 10 + static_cast<unsigned>(s[pos++] - '0');
    const size_t digits = pos - start;
    if (digits == 0 || value > 255 || (digits > 1 && s[start] == '0')) return false;
    out[part] = static_cast<std::uint8_t>(value);
  }
  return pos == s.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An IPv6 address (lower case, no brackets, no zone) into 16 bytes: groups of
// one to four hex digits, at most one "::", an IPv4 tail in the last 32 bits.
bool ParseIpv6(const std::string& s, std::array<std::uint8_t, 16>& out) {
  std::array<std::uint16_t, 8> groups{};
  // gap is the number of groups read before the "::", or -1 while none has been seen.
  int count = 0, gap = -1;
  size_t pos = 0;
  if (s.compare(0, 2, "::") == 0) {
    gap = 0;
    pos = 2;
  }
  while (pos < s.size()) {
    // An IPv4 tail: the rest holds a point before the next colon.
    const size_t colon = s.find(':', pos);
    const std::string rest = s.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (rest.find('.') != std::string::npos) {
      std::array<std::uint8_t, 4> v4{};
      // The IPv4 tail must come last and fills two groups, so at most six may precede it.
      if (colon != std::string::npos || count > 6 || !ParseIpv4(rest, v4)) return false;
      groups[count++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
      groups[count++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
      pos = s.size();
      break;
    }
    // An empty group here comes from a stray colon, as in ":::1".
    if (rest.empty() || rest.size() > 4 || count >= 8) return false;
    unsigned value = 0;
    for (char c : rest) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    pos += rest.size();
    if (pos == s.size()) break;
    ++pos;  // the colon
    if (pos < s.size() && s[pos] == ':') {
      if (gap >= 0) return false;
      gap = count;
      ++pos;
    } else if (pos == s.size()) {
      return false;  // a single trailing colon
    }
  }
  if (gap < 0 && count != 8) return false;
  // The "::" has to stand for at least one group, so eight written groups beside it are refused.
  if (gap >= 0 && count > 7) return false;
  std::array<std::uint16_t, 8> full{};
  if (gap < 0) {
    full = groups;
  } else {
    std::copy(groups.begin(), groups.begin() + gap, full.begin());
    // The groups after the gap move to the end and the zeros between remain. For "::1" gap is 0
    // and count is 1, so the 1 lands in the last group.
    std::copy(groups.begin() + gap, groups.begin() + count, full.end() - (count - gap));
  }
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xFF);
  }
  return true;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  std::string h = host;
  // HexDigit knows only lower-case letters, so this has to come before parsing.
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h == "localhost") return true;
  std::array<std::uint8_t, 4> v4{};
  if (ParseIpv4(h, v4)) return v4[0] == 127;
  std::array<std::uint8_t, 16> v6{};
  if (!ParseIpv6(h, v6)) return false;
  const bool tenZeros = std::all_of(v6.begin(), v6.begin() + 10, [](std::uint8_t b) { return b == 0; });
  if (!tenZeros) return false;
  if (v6[10] == 0 && v6[11] == 0 && v6[12] == 0 && v6[13] == 0 && v6[14] == 0 && v6[15] == 1) return true;
  return v6[10] == 0xFF && v6[11] == 0xFF && v6[12] == 127;  // IPv4-mapped 127.x.y.z
}

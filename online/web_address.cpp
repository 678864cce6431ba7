/*
 * Splits an address into scheme, host, port and remainder, and refuses the whole text at the first
 * thing that does not fit. Both public functions go through parseAuthority, which checks the
 * bytes, cuts the text and hands back what follows the authority; they differ only in what they
 * accept there. The cutting works on views of the caller's text, and the result holds its own
 * copies.
 */
#include "online/web_address.h"

#include "common/text.h"

namespace twk {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHostChar(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.'; }

// The parts up to the end of the authority; `rest` is what follows it.
Result<WebAddress> parseAuthority(std::string_view text, std::string_view& rest) {
  // Covers the path and query too, not just the host. The cast makes bytes above 0x7F compare as
  // large values whether or not char is signed.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '\\') return {{}, Error("address holds a blank, control, backslash or non-ASCII byte")};
  }
  const auto sep = text.find("://");
  // Refusing position 0 also guarantees that scheme.front() below has a character to read.
  if (sep == std::string_view::npos || sep == 0) return {{}, Error("address has no scheme")};
  WebAddress a;
  const std::string_view scheme = text.substr(0, sep);
  if (!isAlpha(scheme.front())) return {{}, Error("address scheme is malformed")};
  for (char c : scheme) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return {{}, Error("address scheme is malformed")};
  }
  a.scheme = toLowerAscii(scheme);
  std::string_view after = text.substr(sep + 3);
  const auto end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : after.substr(end);
  if (authority.find('@') != std::string_view::npos) return {{}, Error("address carries user information")};
  std::string_view host = authority;
  // Splits at the last colon, so "a:b:80" leaves the host "a:b", which the host check then
  // refuses; bracketed IPv6 hosts fail there as well.
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    // Five digits at most keep n at or below 99999, so the sum cannot overflow before the range
    // check.
    if (port.empty() || port.size() > 5) return {{}, Error("address port is malformed")};
    int n = 0;
    for (char c : port) {
      if (!isDigit(c)) return {{}, Error("address port is malformed")};
      n = n * 10 + (c - '0');
    }
    // Refusing a written 0 keeps port 0 free to mean that none was written.
    if (n < 1 || n > 65535) return {{}, Error("address port is out of range")};
    a.port = n;
  }
  if (host.empty()) return {{}, Error("address has no host")};
  for (char c : host) {
    if (!isHostChar(c)) return {{}, Error("address host is malformed")};
  }
  a.host = std::string(host);
  return {a, {}};
}

}  // namespace

Result<WebAddress> parseWebOrigin(std::string_view text) {
  std::string_view rest;
  auto r = parseAuthority(text, rest);
  if (r.error) return r;
  // Even a lone trailing "/" is refused.
  if (!rest.empty()) return {{}, Error("origin holds more than scheme, host and port")};
  return r;
}

Result<WebAddress> parseUploadAddress(std::string_view text) {
  std::string_view rest;
  auto r = parseAuthority(text, rest);
  if (r.error) return r;
  if (rest.find('#') != std::string_view::npos) return {{}, Error("address carries a fragment")};
  r.value.rest = std::string(rest);
  return r;
}

}  // namespace twk

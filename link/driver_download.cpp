/*
 * Splits an address into checked parts and follows redirects from it until an answer carries the
 * package. The first address and every redirect target pass through parsePackageAddress, and the
 * https rule is applied to the parsed result before anything is fetched from it. One deadline
 * spans all the exchanges, each getting the time that is left. The exchange itself is a function
 * passed in, so the loop does not depend on how the bytes travel.
 */
#include "link/driver_download.h"

#include "common/errorf.h"
#include "common/text.h"

namespace twk {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Percent signs and underscores are not among them, so a host written with either is refused.
bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.';
}

Error badAddress(std::string_view text, std::string_view why) {
  return errorf("nieprawidłowy adres pakietu sterownika ({}): {}", why, text);
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// The inverse of parsePackageAddress. Port 0 means that none was written and is left out; the
// parser refuses a written 0, so the two cannot be confused.
std::string addressText(const PackageAddress& a) {
  std::string t = a.https ? "https://" : "http://";
  t += a.host;
  if (a.port) {
    t += ':';
    t += std::to_string(a.port);
  }
  t += a.target;
  return t;
}

// A Location may name the whole address or only a path on the same server.
Result<PackageAddress> redirectTarget(const PackageAddress& from, std::string_view location) {
  // "//host/file" names another server, not a path on this one, so it must not be appended to the
  // current host. It goes to the parser instead, which refuses it for want of a scheme, as it does
  // a relative "file.zip".
  if (location.starts_with("/") && !location.starts_with("//")) {
    PackageAddress next = from;
    next.target = std::string(location);
    // The location is still unchecked text, so the joined address is parsed again: "/a b" is
    // refused, and "/a#b" loses its fragment.
    return parsePackageAddress(addressText(next));
  }
  return parsePackageAddress(location);
}

}  // namespace

Result<PackageAddress> parsePackageAddress(std::string_view text) {
  // Testing the whole text first keeps blanks and line breaks out of both host and target,
  // whatever part they stand in.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '\\') return {{}, badAddress(text, "niedozwolony znak")};
  }
  PackageAddress a;
  std::string_view rest;
  const std::string lower = toLowerAscii(text.substr(0, 8));
  if (lower.starts_with("https://")) {
    rest = text.substr(8);
  } else if (lower.starts_with("http://")) {
    a.https = false;
    rest = text.substr(7);
  } else {
    return {{}, badAddress(text, "adres musi zaczynać się od https://")};
  }
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view path = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  if (path.find('#') != std::string_view::npos) path = path.substr(0, path.find('#'));
  if (authority.find('@') != std::string_view::npos) return {{}, badAddress(text, "dane logowania w adresie")};
  std::string_view host = authority;
  if (authority.starts_with("[")) {
    // The colons inside the brackets are not a port separator, so the host is cut at ']' first:
    // "[::1]:8080" leaves ":8080" in authority.
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return {{}, badAddress(text, "nieprawidłowy host")};
    host = authority.substr(0, close + 1);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':') return {{}, badAddress(text, "nieprawidłowy host")};
  } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    authority.remove_prefix(colon);
  } else {
    authority = {};
  }
  // By now authority is empty or holds the port with its colon. "host:" with nothing behind the
  // colon is an error.
  if (!authority.empty()) {
    const std::string_view port = authority.substr(1);
    // At most five digits keep n below 100000, so it cannot overflow before the range check.
    if (port.empty() || port.size() > 5) return {{}, badAddress(text, "nieprawidłowy port")};
    int n = 0;
    for (char c : port) {
      if (!isDigit(c)) return {{}, badAddress(text, "nieprawidłowy port")};
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return {{}, badAddress(text, "nieprawidłowy port")};
    a.port = n;
  }
  if (host.empty()) return {{}, badAddress(text, "brak hosta")};
  // The only bracketed host let through; any other fails below because brackets are not host
  // characters.
  if (host != "[::1]") {
    for (char c : host) {
      if (!isHostChar(c)) return {{}, badAddress(text, "nieprawidłowy host")};
    }
  }
  a.host = std::string(host);
  a.target = path.empty() ? "/" : (path.front() == '?' ? "/" + std::string(path) : std::string(path));
  return {std::move(a), {}};
}

bool isLoopbackHost(std::string_view host) {
  if (equalsIgnoreCase(host, "localhost") || host == "[::1]") return true;
  // 127.a.b.c, each part a decimal number up to 255.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  // The last part ends at host.size(), which puts at one past it and ends the loop. The <= matters
  // for a trailing dot: "127.0.0.1." yields an empty fifth part and is refused instead of passing
  // with four.
  for (size_t at = 0; at <= host.size(); ++parts) {
    const size_t dot = std::min(host.find('.', at), host.size());
    const std::string_view part = host.substr(at, dot - at);
    if (part.empty() || part.size() > 3) return false;
    int n = 0;
    for (char c : part) {
      if (!isDigit(c)) return false;
      n = n * 10 + (c - '0');
    }
    if (n > 255) return false;
    at = dot + 1;
  }
  return parts == 4;
}

Result<std::string> downloadDriverPackage(std::string_view url, const DownloadLimits& limits, const PackageFetch& fetch) {
  auto [address, addressErr] = parsePackageAddress(url);
  if (addressErr) return {{}, addressErr};
  if (!address.https && !isLoopbackHost(address.host))
    return {{}, errorf("adres pakietu sterownika musi używać https: {}", url)};
  // A steady clock, so a change of the system time neither shortens nor extends the download. If
  // the first hop uses 200 of 600 seconds, the next gets 400.
  const auto deadline = std::chrono::steady_clock::now() + limits.whole;
  for (int hop = 0;; ++hop) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {{}, Error("pobieranie sterownika: przekroczono czas pobierania")};
    platform::HttpGet get;
    get.https = address.https;
    get.host = address.host;
    get.port = address.port;
    get.target = address.target;
    get.limit = left;
    get.bodyLimit = limits.bodyBytes;
    auto [reply, fetchErr] = fetch(get);
    if (fetchErr) return {{}, errorf("pobieranie sterownika: {}", wrap(fetchErr))};
    // A redirect status without a location is not followed; it falls through to the status check
    // and is reported as an HTTP error.
    if (isRedirect(reply.status) && !reply.location.empty()) {
      // hop counts the redirects already followed. With a limit of 10 there are up to 11 requests,
      // and a redirect in the eleventh answer is the error.
      if (hop >= limits.redirects)
        return {{}, errorf("pobieranie sterownika: zatrzymano po {} przekierowaniach", limits.redirects)};
      auto [next, nextErr] = redirectTarget(address, reply.location);
      if (nextErr) return {{}, errorf("pobieranie sterownika: {}", wrap(nextErr))};
      // Plain http stays on this computer and never follows https.
      if (!next.https && (address.https || !isLoopbackHost(next.host)))
        return {{}, errorf("pobieranie sterownika: przekierowanie na adres bez https odrzucone: {}", reply.location)};
      // Replaced only after the checks, which need the old address: it resolves a bare path and
      // tells whether https is being left.
      address = std::move(next);
      continue;
    }
    // Tested before tooLarge, so an oversized error page is reported by its status and not as a
    // package.
    if (reply.status < 200 || reply.status > 299) return {{}, errorf("serwer sterownika zwrócił HTTP {}", reply.status)};
    if (reply.tooLarge)
      return {{}, errorf("pobieranie sterownika: pakiet jest większy niż {} bajtów", limits.bodyBytes)};
    return {std::move(reply.body), {}};
  }
}

}  // namespace twk

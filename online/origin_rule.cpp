/*
 * Decides from a page's origin whether it may drive the agent. The origin must parse as a web
 * origin; then either the one configured origin decides alone, or the host lists and the loopback
 * names do. Whatever matches no rule is refused.
 */
#include "online/origin_rule.h"

#include "common/text.h"
#include "online/web_address.h"
#include "platform/process.h"

namespace twk {
namespace {

std::string_view withoutTrailingSlashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

const AllowedWebHosts& defaultAllowedWebHosts() {
  static const AllowedWebHosts hosts{
      {"tarnwick-diagnostics.com", "www.tarnwick-diagnostics.com", "vodavarad.com", "www.vodavarad.com"},
      {"tarnwick.app"}};
  return hosts;
}

bool onlineAllowedOrigin(std::string_view origin, const std::optional<std::string>& configuredOrigin,
                         const AllowedWebHosts& hosts) {
  origin = trimSpace(origin);
  // A blank setting counts as none, so the built-in hosts stay in force.
  if (configuredOrigin && !trimSpace(*configuredOrigin).empty()) {
    const std::string_view bare = withoutTrailingSlashes(origin);
    if (parseWebOrigin(bare).error) return false;
    return equalsIgnoreCase(bare, withoutTrailingSlashes(trimSpace(*configuredOrigin)));
  }
  auto [addr, err] = parseWebOrigin(origin);
  if (err) return false;
  const std::string host = toLowerAscii(addr.host);
  if (addr.scheme == "https") {
    for (const auto& h : hosts.exactHosts) {
      if (host == toLowerAscii(h)) return true;
    }
    for (const auto& d : hosts.domains) {
      const std::string domain = toLowerAscii(d);
      // The added dot keeps the match on a label border: for "example.com", "a.example.com" passes
      // and "myexample.com" does not.
      if (host == domain || endsWith(host, "." + domain)) return true;
    }
    return false;
  }
  return addr.scheme == "http" && (host == "localhost" || host == "127.0.0.1");
}

bool onlineAllowedOrigin(std::string_view origin) {
  return onlineAllowedOrigin(origin, platform::environmentVariable("TWK_ONLINE_ORIGIN"));
}

}  // namespace twk

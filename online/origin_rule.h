#pragma once
// Which web pages may drive the agent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

struct AllowedWebHosts {
  std::vector<std::string> exactHosts;  // these hosts only
  std::vector<std::string> domains;     // these and every subdomain
};

// The maker's web hosts.
const AllowedWebHosts& defaultAllowedWebHosts();

// True when the trimmed origin may drive the agent. With `configuredOrigin`
// (TWK_ONLINE_ORIGIN, not blank) only that origin is allowed; otherwise https
// on an allowed host and http on the loopback hosts.
bool onlineAllowedOrigin(std::string_view origin, const std::optional<std::string>& configuredOrigin,
                         const AllowedWebHosts& hosts = defaultAllowedWebHosts());

// The same with TWK_ONLINE_ORIGIN read from the environment now.
bool onlineAllowedOrigin(std::string_view origin);

}  // namespace twk

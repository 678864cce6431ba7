#include "online/origin_rule.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(OriginRule, WithoutConfiguredOrigin) {
  const std::optional<std::string> none;
  struct Case {
    const char* origin;
    bool allowed;
  };
  // Only one built-in domain takes subdomains, as the a.b row shows, and the match must begin at a
  // dot, so a longer name with the same ending fails. An allowed host may still fail on form: port
  // 0, port 65536, a percent escape or a single trailing slash is enough.
  const Case cases[] = {
      {"http://localhost", true},
      {"http://localhost:5173", true},
      {"http://127.0.0.1:8080", true},
      {"  http://127.0.0.1  ", true},
      {"HTTP://LOCALHOST:1", true},
      {"https://localhost", false},
      {"https://127.0.0.1", false},
      {"http://127.0.0.2", false},
      {"http://localhost.evil.example", false},
      {"https://tarnwick-diagnostics.com", true},
      {"https://www.tarnwick-diagnostics.com", true},
      {"https://shop.tarnwick-diagnostics.com", false},
      {"http://tarnwick-diagnostics.com", false},
      {"https://vodavarad.com:443", true},
      {"https://tarnwick.app", true},
      {"https://a.b.tarnwick.app", true},
      {"https://eviltarnwick.app", false},
      {"https://tarnwick.app.evil.example", false},
      // Only scheme, host and port.
      {"null", false},
      {"", false},
      {"http://user@localhost", false},
      {"http://localhost/", false},
      {"http://localhost/path", false},
      {"http://localhost?q", false},
      {"http://localhost#f", false},
      {"http://local host", false},
      {"http://localh%6fst", false},
      {"http://l\xc3\xb3" "calhost", false},
      {"http://localhost:", false},
      {"http://localhost:0", false},
      {"http://localhost:65536", false},
      {"http://localhost:80x", false},
      {"http://", false},
      {"localhost", false},
      {"http:\\\\localhost", false},
  };
  for (const Case& c : cases) EXPECT_EQ(onlineAllowedOrigin(c.origin, none), c.allowed) << c.origin;
}

TEST(OriginRule, ConfiguredOriginIsTheOnlyOneAllowed) {
  const std::optional<std::string> configured = std::string(" https://Portal.Example.test/ ");
  struct Case {
    const char* origin;
    bool allowed;
  };
  const Case cases[] = {
      {"https://portal.example.test", true},
      {"HTTPS://PORTAL.EXAMPLE.TEST", true},
      {"https://portal.example.test//", true},
      {"http://localhost", false},
      {"https://tarnwick.app", false},
      {"https://portal.example.test:444", false},
      {"https://user@portal.example.test", false},
      {"null", false},
  };
  for (const Case& c : cases) EXPECT_EQ(onlineAllowedOrigin(c.origin, configured), c.allowed) << c.origin;
  // A blank setting counts as not set.
  EXPECT_TRUE(onlineAllowedOrigin("http://localhost", std::string("  ")));
}

}  // namespace
}  // namespace twk

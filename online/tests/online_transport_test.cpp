/*
 * Covers the parts of the transports that need no device: turning a preference into a keyword,
 * reading the report switch, finding the network name in a printed report, and building the J2534
 * texts. The last test guards the test-only address setter, which must refuse a real device's
 * address and report that through its result.
 */
#include "online/online_transport.h"

#include <gtest/gtest.h>

#include "online/commander_transport.h"
#include "online/j2534_transport.h"
#include "testsupport/environment.h"

namespace twk {
namespace {

TEST(OnlineTransport, PreferenceKeywords) {
  // Outer blanks and case are ignored, but the rest must match a known spelling whole: "enhance
  // commander" is known, "enhance-commander" is not. What is not known, the empty text included,
  // becomes auto instead of an error.
  const std::pair<const char*, const char*> cases[] = {
      {"  ENHANCE_COMMANDER \t", "commander"}, {"enhance", "commander"}, {"Commander", "commander"},
      {"enhance commander", "commander"},      {"TWK Diag / J2534", "j2534"}, {"twk diag / j2534", "j2534"},
      {"J2534", "j2534"},                      {"twk", "j2534"},             {"TWKDIAG", "j2534"},
      {"twk_diag", "j2534"},                   {"", "auto"},                 {"auto", "auto"},
      {"enhance-commander", "auto"},           {"usb", "auto"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeOnlineTransportPreference(in), out) << "\"" << in << "\"";
}

TEST(OnlineTransport, CommanderReportSwitchReadAtEachCall) {
  const std::pair<const char*, bool> cases[] = {{" YES ", true}, {"1", true}, {"true", true}, {"On", true},
                                                {"2", false},    {"yess", false}, {"", false}, {"off", false}};
  for (const auto& [value, on] : cases) {
    // The value changes within one process, so a switch remembered from the first call, which is
    // on, would fail at "2".
    testing::ScopedEnvironmentVariable v("TWK_COMMANDER_REPORTS", value);
    EXPECT_EQ(onlineCommanderReportEnabled(), on) << "\"" << value << "\"";
  }
  testing::setEnvironmentVariable("TWK_COMMANDER_REPORTS", std::nullopt);
  EXPECT_FALSE(onlineCommanderReportEnabled());
}

TEST(OnlineTransport, NetworkNameFromTheInterfaceReport) {
  // The key is matched without regard to case, and the value is what follows the first colon,
  // trimmed. Without the trim the first name would keep its carriage return. A key without a colon
  // gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"There is 1 interface on the system:\r\n\r\n    Name                   : Wi-Fi\r\n"
       "    State                  : connected\r\n    SSID                   : S3XY_OBD\r\n"
       "    BSSID                  : 12:34:56:78:9a:bc\r\n",
       "S3XY_OBD"},
      // A BSSID line first does not count; the value keeps its own colons.
      {"    BSSID : aa:bb\n    SSID : Work: 5 GHz \n", "Work: 5 GHz"},
      {"ssid:lower\n", "lower"},
      {"    SSID\n", ""},
      {"The Wireless AutoConfig Service (wlansvc) is not running.\r\n", ""},
      {"", ""},
  };
  for (const auto& [report, ssid] : cases) EXPECT_EQ(parseNetshSSID(report), ssid) << report;
}

TEST(OnlineTransport, TextsOfTheJ2534Transport) {
  EXPECT_EQ(onlineJ2534DataSource("Standard OBD 6/14"), "Tarnwick Vodavarad / TWK VUZI / J2534 / Standard OBD 6/14");
  EXPECT_EQ(onlineJ2534DataSource("  "), "Tarnwick Vodavarad / TWK VUZI / J2534");
  // Blanks and slashes become underscores in the second argument only; the blank in "Sim VCI"
  // stays.
  EXPECT_EQ(onlineJ2534OpenStage("Sim VCI", "Standard OBD 6/14"), "J2534_OPEN_Sim VCI_Standard_OBD_6_14");
  EXPECT_EQ(onlineJ2534OpenStage("Sim VCI", "Alternatywny OBD 3/11"), "J2534_OPEN_Sim VCI_Alternatywny_OBD_3_11");
  // A null first argument will do, since the calls below need only the two texts, which come back
  // trimmed.
  onlineJ2534Transport t(nullptr, {}, " Alternatywny OBD 3/11 ", "Sim VCI ");
  EXPECT_EQ(t.Name(), "TWK VUZI / J2534");
  EXPECT_TRUE(t.SupportsWrite());
  EXPECT_EQ(onlineTransportMetadata(t), std::make_pair(std::string("Alternatywny OBD 3/11"), std::string("Sim VCI")));
}

TEST(OnlineTransport, TheDeviceAddressSeamTakesOnlyLoopbackAddresses) {
  // Neither ::1 nor localhost is taken, though both mean loopback: the accepted hosts are written
  // as 127.x.x.x.
  for (const char* host : {"192.168.4.1", "10.0.0.1", "0.0.0.0", "255.255.255.255", "::1", "localhost"}) {
    EXPECT_FALSE(setOnlineCommanderAddressForTests(host, 1338)) << host;
  }
  EXPECT_TRUE(setOnlineCommanderAddressForTests("127.0.0.1", 1338));
  EXPECT_TRUE(setOnlineCommanderAddressForTests("127.9.8.7", 1338));
  EXPECT_TRUE(setOnlineCommanderAddressForTests("", 0));
}

}  // namespace
}  // namespace twk

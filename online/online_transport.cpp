/*
 * Turns a preference text into one of three choices and opens the link for it: the commander for
 * "commander", J2534 for the other two. An opener's error goes back unchanged, and the other link
 * is not tried in its place.
 */
#include "online/online_transport.h"

#include "common/text.h"
#include "online/commander_transport.h"
#include "online/j2534_transport.h"
#include "online/technical_log.h"
#include "platform/process.h"

namespace twk {

std::string normalizeOnlineTransportPreference(std::string_view preference) {
  // Case and outer blanks don't count: " TWK_Diag " gives "j2534", while an empty or unknown text
  // ends as "auto".
  const std::string p = toLowerAscii(trimSpace(preference));
  for (std::string_view k : {"twk", "j2534", "twkdiag", "twk_diag", "twk diag / j2534"}) {
    if (p == k) return "j2534";
  }
  for (std::string_view k : {"enhance", "commander", "enhance commander", "enhance_commander"}) {
    if (p == k) return "commander";
  }
  return "auto";
}

Result<std::unique_ptr<onlineCANTransport>> openOnlineTransport(std::string_view preference, int lang,
                                                               std::string_view label) {
  const std::string choice = normalizeOnlineTransportPreference(preference);
  if (choice == "commander") {
    auto [t, err] = openOnlineCommanderTransport(label);
    if (err) return {nullptr, err};
    return {std::move(t), {}};
  }
  // "auto" searches nothing: it takes the J2534 path below, and the log says so.
  if (choice == "auto") onlineTechnicalLog("session {}: transport default locked to j2534", fromOutside(label));
  auto [t, err] = openOnlineJ2534Transport(lang, label);
  if (err) return {nullptr, err};
  return {std::move(t), {}};
}

std::pair<std::string, std::string> onlineTransportMetadata(onlineCANTransport& transport) {
  return {std::string(trimSpace(transport.BusProfile())), std::string(trimSpace(transport.DeviceDisplayName()))};
}

bool onlineCommanderReportEnabled() {
  const auto v = platform::environmentVariable("TWK_COMMANDER_REPORTS");
  // Unset means off, as does any word but the four below, such as "enabled".
  if (!v) return false;
  const std::string s = toLowerAscii(trimSpace(*v));
  return s == "1" || s == "true" || s == "yes" || s == "on";
}

}  // namespace twk

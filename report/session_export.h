#pragma once
// The session HTML export (command 1503): one Polish page in the Sessions
// folder with the session's identity, every decoded value and the newest
// stored CAN frames.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/can_frame.h"
#include "common/clock.h"
#include "common/decoded_value.h"

namespace twk {

// The newest stored frames the page lists.
constexpr std::size_t kSessionExportFrameLimit = 1000;

struct SessionExportConnection {
  std::string deviceName;
  std::string dllPath;
};

// What the page records, copied from the live records at the press.
struct SessionExportInput {
  TimePoint time{};
  int profile = 0;  // the effective vehicle profile
  std::string profileName;
  std::string vehicleName;
  std::string platform;
  std::string vin;
  std::string statusLine;  // the dashboard state line
  std::optional<SessionExportConnection> connection;  // none while no connection is open
  std::vector<DecodedValue> values;  // in any order: the page sorts them
  std::vector<CANFrame> frames;      // the session store, oldest first
};

// The whole page.
std::string sessionExportHTML(const SessionExportInput& in);

// "Raport_<vehicle name made file-safe>_<yyyymmdd_hhmmss>.html" in local time.
std::string sessionExportFileName(std::string_view vehicleName, TimePoint time);

// The live records: frames and values under framesMu, then the vehicle texts.
// statusLine is the dashboard state line's text, which only the window holds.
SessionExportInput captureSessionExport(std::string statusLine, TimePoint time);

// What the export tells: the shell's status line, message boxes, shell open and
// the sessions list, unless a test gives its own.
struct SessionExportShell {
  std::function<void(std::string_view text)> status;
  std::function<void(std::string_view caption, std::string_view text, uint32_t kind)> message;
  std::function<void(std::string_view path)> openFile;
  std::function<void()> refreshSessionList;
};

// Writes the page into folder (made when missing; an existing file of the
// same name is replaced), then refreshes the list, tells the path and opens
// the file; a failure shows its error in a box and changes nothing else.
// Empty hooks are the live ones. The written path, or none after a failure.
std::optional<std::filesystem::path> writeSessionExport(const std::filesystem::path& folder,
                                                        const SessionExportInput& in,
                                                        SessionExportShell shell = {});

}  // namespace twk

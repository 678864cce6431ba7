#pragma once
// The run worker's job: read a Tesla through the listener's link, make the
// battery report PDF and upload it with the request's bearer token. Also the
// read steps the transport probe shares with it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "online/online_records.h"
#include "online/online_transport.h"
#include "platform/process.h"
#include "report/report_printer.h"
#include "report/report_snapshot.h"

namespace twk {

// Clears what a previous read may have left: frame stores (the store then
// keeps up to 30,000 frames without dropping), decoded values, vitals, the
// Tesla record with a new frame-count map, the counters.
void resetOnlineTeslaSession();
// Stores (while the store has room) and decodes one received frame under framesMu.
void decodeOnlineTeslaFrame(const CANFrame& frame);
// Enough data to stop reading early; a read-only capture (no BOL is stored).
bool onlineTeslaSnapshotReady();
// The report gate.
bool onlineSnapshotHasMinimumData(const BatteryReportSnapshot& s);

inline constexpr std::size_t kOnlineStoredFrameLimit = 30000;

// A refused upload as the service answered it: its reason phrase and body,
// trimmed, the body as far as it was read. They go into the log each whole,
// as a value of its own: the agent scrubs them of every token it knows before
// they are cut to their logged length.
struct OnlineUploadRefusal {
  int status = 0;
  std::string reason;
  std::string body;
};

struct OnlineUploadReply {
  std::string reportID;
  std::string reportURL;
  std::optional<OnlineUploadRefusal> refusal;  // with the failure of a refused upload
};

// What the run uses of the world; the live ones unless a test gives its own.
struct OnlineRunServices {
  std::function<Result<std::unique_ptr<onlineCANTransport>>(std::string_view preference, int language,
                                                            std::string_view sessionLabel)>
      openTransport;
  std::function<std::filesystem::path()> findBrowser;
  ReportPrinterOptions printer;
  std::filesystem::path tempRoot;  // the system's temporary folder when empty
  // The final capture; it alone may store a BOL reference.
  std::function<BatteryReportSnapshot()> finalCapture;
  std::function<Result<OnlineUploadReply>(const std::string& sessionID, const std::string& uploadURL,
                                          const BearerToken& token, const std::filesystem::path& pdf,
                                          const BatteryReportSnapshot& s)>
      upload;
};

OnlineRunServices liveOnlineRunServices();

// The whole run; on failure the result is empty and the error's text is the page's message.
Result<OnlineRunResult> executeOnlineTeslaReport(const OnlineRunRequest& req,
                                                 const OnlineRunServices& services = liveOnlineRunServices());

// "TarnwickOnline" in the temporary folder (or in tempRoot): each run makes
// its own throw-away folder there, named with onlineRunFolderPrefix of its worker.
std::filesystem::path onlineReportsFolder(const std::filesystem::path& tempRoot = {});
// "run_<process id>_<start time>_": the run folders of one worker process
// begin so, and those of no other process (an id alone is reused).
std::string onlineRunFolderPrefix(const platform::ProcessIdentity& worker);
// Removes whatever run folders a worker process left behind (one that was
// killed or crashed never removes its own). Errors are ignored.
void removeOnlineRunFoldersOf(const platform::ProcessIdentity& worker, const std::filesystem::path& tempRoot = {});

// The report's PDF in the run's folder, or the detailed (log-only) error.
Result<std::filesystem::path> renderOnlineBatteryReport(const BatteryReportSnapshot& s, const std::string& sessionID,
                                                        const std::filesystem::path& runFolder,
                                                        const OnlineRunServices& services);

}  // namespace twk

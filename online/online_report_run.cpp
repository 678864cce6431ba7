/*
 * Carries one online request through to an uploaded battery report. The run resets the
 * process-wide stores, opens a transport, reads and decodes frames until the data suffices or time
 * runs out, then captures a snapshot, prints it to PDF in a folder of its own and uploads it.
 * Frames reach the snapshot only through those shared stores, which is why the reset comes first
 * and one process can't interleave two runs. Transport, browser, final capture and upload come in
 * through the services record, so they can be replaced. Scope guards undo the transport and the
 * folder on every return.
 */
#include "online/online_report_run.h"

#include <fmt/format.h>

#include <optional>

#include "services/app_settings.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "services/workspace.h"
#include "common/safe_filename.h"
#include "common/text.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/no_frame.h"
#include "link/signal_map.h"
#include "online/online_messages.h"
#include "online/report_upload.h"
#include "online/technical_log.h"
#include "online/tesla_fingerprint.h"
#include "common/path_text.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "report/bol_references.h"
#include "report/report_html.h"
#include "report/report_live_capture.h"
#include "tesla/bms_decoder.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "tesla/vehicle_decoder.h"
#include "vehicle/connection_readers.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// No new read starts after 55 s. Within that window requests may go out after 2 s, at least 500 ms
// apart, and the readiness test may end the loop after 8 s. The 5 s of silence count only from a
// received frame.
constexpr auto kReadWindow = std::chrono::seconds(55);
constexpr auto kSilenceLimit = std::chrono::seconds(5);
constexpr auto kReadyAfter = std::chrono::seconds(8);
constexpr auto kFinalRead = milliseconds(1200);
constexpr auto kFirstRequestAfter = std::chrono::seconds(2);
constexpr auto kRequestEvery = milliseconds(500);
constexpr uint32_t kMainReadMs = 120;
constexpr uint32_t kFinalReadMs = 80;

// The reference file read once per run: readiness captures run for every
// frame and must not store or reread it.
class RunBOLView final : public BOLStore {
 public:
  RunBOLView() : refs_(loadBatterySOHReferences(batterySOHReferencePath())) {}
  BatterySOHReferences load() override { return refs_; }
  // Dropping the reference here keeps the repeated readiness captures free of file writes.
  void store(const BatterySOHReference&) override {}

 private:
  BatterySOHReferences refs_;
};

// Built at the first readiness test and kept until the process ends, so later tests see the
// references as they were at that moment.
RunBOLView& runBOLView() {
  static RunBOLView view;
  return view;
}

// Runs fn when its scope is left by whatever return. Guards run in reverse order of declaration,
// so in the run below the folder is removed before the transport is closed. Don't copy one: each
// copy would run fn again.
struct ScopeExit {
  std::function<void()> fn;
  ~ScopeExit() {
    if (fn) fn();
  }
};

Error failWith(int lang, std::string_view key) { return Error(onlineMsg(lang, key)); }

std::string joinLabels(const std::vector<std::string>& labels) { return joinTexts(labels, ","); }

}  // namespace

OnlineRunServices liveOnlineRunServices() {
  OnlineRunServices s;
  s.openTransport = openOnlineTransport;
  s.findBrowser = findReportBrowser;
  // This capture gets the file-backed store, unlike the readiness test with its view that drops
  // what it is told to store.
  s.finalCapture = [] {
    BOLFileStore store(batterySOHReferencePath());
    return captureBatteryReportSnapshot(store);
  };
  s.upload = uploadOnlineReport;
  return s;
}

// Must run before the first frame of a read. It empties the frame rings and decoded values under
// one lock and the BMS record under another, released in between, and then zeroes the counters.
void resetOnlineTeslaSession() {
  workspaceBrand.store(2);
  savedVehicleProfile.store(0);
  prepareVehicleRuntimeForConnection();
  {
    std::lock_guard lock(framesMu);
    // Refuse keeps the first 30000 frames of a read and turns later ones away.
    storedFrames = FrameRing(kOnlineStoredFrameLimit, FrameRing::WhenFull::Refuse);
    pendingFrames = FrameRing(kPendingFrameLimit);
    decodedValues.clear();
    vehicleVitals = VehicleVitalsState{};
  }
  {
    std::lock_guard lock(teslaBMS.mu);
    resetTeslaBMSRecordLocked(teslaBMS, TeslaBMSReset::Everything);
    teslaBMS.idCounts = {};
  }
  bmsRequestSentCount.store(0);
  tesla333RxCount.store(0);
  tesla401RxCount.store(0);
  tesla6F2RxCount.store(0);
  canActive.store(0);
}

// One hold of framesMu covers storing and all three decoders, so another holder of that lock never
// finds a frame stored but not yet decoded. The caller must not already hold it.
void decodeOnlineTeslaFrame(const CANFrame& frame) {
  canActive.store(1);
  std::lock_guard lock(framesMu);
  storedFrames.push(frame);  // refused once full: later frames are decoded, not stored
  decodeTeslaBMSFrameLocked(frame);
  decodeTeslaVehicleVitalsFrameLocked(frame);
  decodeFrameLocked(frame);
}

// Captures a fresh snapshot on each call and asks for more than the report gate does: 90 groups
// against 80. An unknown platform is never ready, so such a read goes on until silence or the time
// limit.
bool onlineTeslaSnapshotReady() {
  const BatteryReportSnapshot s = captureBatteryReportSnapshot(runBOLView());
  if (s.Platform == "3Y") return s.HavePackVoltage && s.HaveSOC && s.ValidGroupCount >= 90;
  if (s.Platform == "SX") return s.HavePackVoltage && s.ValidGroupCount >= 90;
  return false;
}

bool onlineSnapshotHasMinimumData(const BatteryReportSnapshot& s) {
  if (s.Platform != "3Y" && s.Platform != "SX") return false;
  // A voltage flag alone isn't enough: a pack reading of 0 or 99 V is turned down even with all
  // groups present.
  if (!s.HavePackVoltage || s.PackVoltage < 100) return false;
  return s.ValidGroupCount >= 80 || (s.HaveSOC && s.HaveEnergy);
}

// Writes the HTML into the run folder, has a browser print it and returns the PDF's path. The PDF
// is left for the caller, who owns the folder and removes it after the upload.
Result<std::filesystem::path> renderOnlineBatteryReport(const BatteryReportSnapshot& s, const std::string& sessionID,
                                                        const std::filesystem::path& runFolder,
                                                        const OnlineRunServices& services) {
  const std::string base = "TARNWICK_Tesla_Battery_Report_" + reportSafeFilename(sessionID);
  const auto html = runFolder / (base + ".html");
  const auto pdf = runFolder / (base + ".pdf");
  if (Error err = writeFileAtomic(html, batteryReportHTML(s), static_cast<std::filesystem::perms>(0600)))
    return {{}, errorf("nie można utworzyć raportu HTML: {}", wrap(err))};
  // Declared once the HTML exists, so the file goes on success as well as when no browser is found
  // or printing fails. Removal errors are ignored.
  ScopeExit removeHTML{[html] {
    std::error_code ec;
    std::filesystem::remove(html, ec);
  }};
  const auto browser = services.findBrowser();
  if (browser.empty()) return {{}, Error("do wygenerowania PDF wymagany jest Microsoft Edge, Chrome lub Chromium")};
  ReportPrinterOptions options = services.printer;
  // The browser's profile goes under the run folder, so that removing the folder takes the profile
  // along.
  options.profileParent = runFolder;
  if (Error err = printBatteryReportHTML(browser, html, pdf, s.Language, options))
    return {{}, errorf("nie udało się utworzyć PDF: {}", wrap(err))};
  return {pdf, {}};
}

// An empty result means that the temporary folder is unknown; callers must test for it before
// joining or creating anything.
std::filesystem::path onlineReportsFolder(const std::filesystem::path& tempRoot) {
  if (!tempRoot.empty()) return tempRoot / "TarnwickOnline";
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec || temp.empty() ? std::filesystem::path() : temp / "TarnwickOnline";
}

// The start time tells a worker from a later process with the same number. The closing underscore
// ends the match: "run_412_900_" doesn't fit a folder of start time 9001.
std::string onlineRunFolderPrefix(const platform::ProcessIdentity& worker) {
  return fmt::format("run_{}_{}_", worker.id, worker.startTime);
}

void removeOnlineRunFoldersOf(const platform::ProcessIdentity& worker, const std::filesystem::path& tempRoot) {
  const std::string prefix = onlineRunFolderPrefix(worker);
  const std::filesystem::path parent = onlineReportsFolder(tempRoot);
  if (parent.empty()) return;
  std::error_code ec;
  // Matches are gathered first and removed afterwards, so the folder isn't changed while it is
  // being walked.
  std::vector<std::filesystem::path> left;
  for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeErr;
    // symlink_status doesn't follow links, so a link bearing the prefix isn't taken for a folder.
    const bool folder = it->symlink_status(typeErr).type() == std::filesystem::file_type::directory;
    if (folder && utf8FromPath(it->path().filename()).rfind(prefix, 0) == 0) left.push_back(it->path());
  }
  for (const auto& folder : left) platform::removeTreeNoFollow(folder);
}

// Runs the steps strictly in order and returns at the first that fails, with a text in the
// request's language. Details of read, PDF and upload failures go to the technical log, not to the
// page.
Result<OnlineRunResult> executeOnlineTeslaReport(const OnlineRunRequest& req, const OnlineRunServices& services) {
  const int lang = req.language;
  const auto session = fromOutside(req.sessionID);
  onlineTechnicalLog("session {}: START", session);
  onlineStage("SESSION_RESET");
  resetOnlineTeslaSession();
  onlineTechnicalLog("session {}: runtime reset complete", session);

  std::string preference = normalizeOnlineTransportPreference(req.interface);
  // A blank interface and "auto" both end up as "j2534"; any other normalized preference is passed
  // on as it is.
  if (trimSpace(req.interface).empty() || preference == "auto") preference = "j2534";
  onlineTechnicalLog("session {}: transport preference={}", session, fromOutside(preference));
  onlineStage("TRANSPORT_SELECT_" + toUpperAscii(preference));

  auto [transport, openErr] = services.openTransport(preference, lang, req.sessionID);
  if (openErr) return {{}, openErr};
  // Declared after the transport, so it runs while the transport still exists, on each return from
  // here on.
  ScopeExit closeTransport{[&t = transport] {
    onlineStage("TRANSPORT_CLOSE");
    (void)t->Close();  // the run's outcome is decided; a failed close changes nothing for the page
    onlineStage("TRANSPORT_CLOSED");
  }};

  const std::string name = transport->Name();
  const auto [busProfile, deviceName] = onlineTransportMetadata(*transport);
  onlineTechnicalLog("session {}: CAN read loop started transport={}", session, fromOutside(name));
  onlineStage("CAN_READ_LOOP");

  onlineTeslaFingerprint fingerprint;
  const auto start = Steady::now();
  // Both stay empty until the first event. On a bus that never delivers a frame the silence limit
  // therefore can't apply, and the loop uses its whole window.
  std::optional<Steady::time_point> lastFrame, lastRequest;
  int frames = 0;
  uint64_t requests = 0;
  const bool canSend = transport->SupportsWrite();
  bool finalRead = false;

  // The fingerprint sees every frame but is applied only while no platform is set. Callers run
  // this before decoding, so the platform is tried before the frame is decoded.
  const auto takeFrame = [&](const CANFrame& f) {
    fingerprint.Observe(f);
    if (currentTeslaPlatform().empty()) applyOnlineTeslaFingerprint(&fingerprint);
  };

  while (Steady::now() < start + kReadWindow) {
    onlineStage("TRANSPORT_READ");
    auto [frame, readErr] = transport->ReadFrame(kMainReadMs);
    // errNoFrame only means that nothing came within the timeout; any other read error ends the
    // run without a report, whatever was gathered.
    if (readErr && !readErr.is(errNoFrame)) {
      onlineTechnicalLog("CAN read error: {}", readErr);
      return {{}, failWith(lang, "can_read")};
    }
    if (readErr) {
      if (lastFrame && Steady::now() - *lastFrame > kSilenceLimit) break;
      continue;
    }
    lastFrame = Steady::now();
    takeFrame(frame);
    onlineStage(fmt::format("DECODE_RX_0x{:X}", frame.ID));
    decodeOnlineTeslaFrame(frame);

    const auto t = Steady::now();
    // Only a car known to be a Model 3/Y is asked: never one of unknown make.
    if (canSend && currentTeslaPlatform() == "3Y" && t - start > kFirstRequestAfter &&
        (!lastRequest || t - *lastRequest >= kRequestEvery)) {
      // A payload that isn't ok leaves lastRequest untouched, so the next frame tries again
      // without waiting 500 ms.
      const Tesla333Payload p = latestTesla333RequestPayload();
      if (p.ok) {
        // Adding 500 µs before the cut rounds to the nearest millisecond: 12.6 ms is logged as 13,
        // 12.4 ms as 12.
        const auto ageMs = std::chrono::duration_cast<milliseconds>(p.age + std::chrono::microseconds(500)).count();
        onlineTechnicalLog("session {}: BMS TX 0x333 fresh_age={}ms", session, static_cast<int64_t>(ageMs));
        onlineStage("TRANSPORT_WRITE_0x333");
        if (Error werr = transport->WriteFrame(0x333, p.bytes)) {
          onlineTechnicalLog("BMS write error: {}", werr);
          return {{}, Error(onlineMsg(lang, "can_read") + ": " + werr.text())};
        }
        setBMSWriteResult({});
        bmsRequestSentCount.store(++requests);
        lastRequest = t;
        onlineStage("TRANSPORT_WRITE_0x333_OK");
      }
    }
    ++frames;
    // Reached only after a received frame, and the time is tested first, so no snapshot is
    // captured during the first 8 s.
    if (Steady::now() - start > kReadyAfter && onlineTeslaSnapshotReady()) {
      finalRead = true;
      break;
    }
  }
  // Reads on for 1.2 s to fill in values still missing. No requests are sent, and read errors are
  // passed over because the data already suffices.
  if (finalRead) {
    const auto finalStart = Steady::now();
    while (Steady::now() - finalStart < kFinalRead) {
      onlineStage("FINAL_CAN_READ");
      auto [frame, readErr] = transport->ReadFrame(kFinalReadMs);
      if (readErr) continue;
      takeFrame(frame);
      decodeOnlineTeslaFrame(frame);
      ++frames;
    }
  }

  // Applied once more over everything seen, even if a platform is already set, so that the log
  // line and the capture below work from the full set of frames.
  applyOnlineTeslaFingerprint(&fingerprint);
  const std::vector<std::string> labels = fingerprint.SeenIDStrings(20);
  const int unique = fingerprint.UniqueIDs();
  onlineTechnicalLog(
      "session {}: CAN loop finished; frames={} unique={} bms_tx={} platform={} bus={} device={} ids={}", session,
      frames, unique, requests, fromOutside(currentTeslaPlatform()), fromOutside(busProfile), fromOutside(deviceName),
      fromOutside(joinLabels(labels)));
  onlineStage("CAN_LOOP_COMPLETE");

  // Tested before the final capture, so a read without frames never reaches the reference store.
  if (frames == 0) return {{}, Error(onlineNoCANFramesMessage(lang, name, busProfile))};
  // The final capture is the only one that may store a BOL reference.
  BatteryReportSnapshot s = services.finalCapture();
  // The capture takes no arguments, so the run adds the language, which the printing step uses,
  // and the transport's names.
  s.Language = lang;
  s.Interface = name;
  s.DataSource = transport->DataSource();
  if (s.Platform.empty())
    return {{}, Error(onlinePlatformDiagnosticMessage(lang, frames, unique, busProfile, labels))};
  if (!onlineSnapshotHasMinimumData(s))
    return {{}, Error(onlineBMSDataDiagnosticMessage(lang, frames, unique, s.Platform, labels))};
  // For this one transport the run stops at a validated snapshot unless its reports are enabled.
  // The page gets that outcome as an error with a text of its own.
  if (name == "Enhance Zariridaz" && !onlineCommanderReportEnabled()) {
    onlineTechnicalLog("session {}: Zariridaz snapshot validated; PDF/upload gate remains disabled", session);
    return {{}, failWith(lang, "commander_validated")};
  }

  onlineTechnicalLog("session {}: snapshot platform={} groups={} packV={:.1f}", session, fromOutside(s.Platform),
                     s.ValidGroupCount, s.PackVoltage);
  onlineTechnicalLog("session {}: PDF generation", session);
  // Every run has a folder of its own, and nothing of it outlives the run: what
  // a killed worker leaves, its supervisor finds by the worker's identity.
  const std::filesystem::path parent = onlineReportsFolder(services.tempRoot);
  // With an empty parent the run folder would have no known place, so the run ends here.
  if (parent.empty()) {
    onlineTechnicalLog("PDF error: {}", Error("the temporary folder is unknown"));
    return {{}, failWith(lang, "pdf")};
  }
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  // Set on every run, so a folder left from an earlier one is narrowed to its owner too.
  std::filesystem::permissions(parent, std::filesystem::perms::owner_all, ec);
  auto [folder, folderErr] =
      platform::createThrowAwayFolder(onlineRunFolderPrefix(platform::currentProcessIdentity()), parent);
  if (folderErr) {
    onlineTechnicalLog("PDF error: {}", folderErr);
    return {{}, failWith(lang, "pdf")};
  }
  // The PDF lies in this folder, so the guard has to stay in the function's scope until the upload
  // has returned.
  ScopeExit removeFolder{[folder = folder] { platform::removeTreeNoFollow(folder); }};
  auto [pdf, pdfErr] = renderOnlineBatteryReport(s, req.sessionID, folder, services);
  if (pdfErr) {
    onlineTechnicalLog("PDF error: {}", pdfErr);
    return {{}, failWith(lang, "pdf")};
  }
  onlineTechnicalLog("session {}: PDF ready; upload starting", session);
  auto [reply, upErr] = services.upload(req.sessionID, req.uploadURL, req.token, pdf, s);
  if (upErr) {
    // Without a refusal the error itself is logged. With one, the server's status and body are
    // logged, and its reason if it gave one; the page gets the same text in each case.
    if (!reply.refusal) onlineTechnicalLog("upload error: {}", upErr);
    else if (reply.refusal->reason.empty())
      onlineTechnicalLog("upload error: serwer odrzucił raport ({}): {}", reply.refusal->status,
                         fromOutside(reply.refusal->body));
    else
      onlineTechnicalLog("upload error: serwer odrzucił raport ({} {}): {}", reply.refusal->status,
                         fromOutside(reply.refusal->reason), fromOutside(reply.refusal->body));
    return {{}, failWith(lang, "upload")};
  }
  onlineTechnicalLog("session {}: COMPLETE report_id={}", session, fromOutside(reply.reportID));
  OnlineRunResult r;
  r.ok = true;
  r.message = onlineMsg(lang, "done");
  r.vin = s.VIN;
  r.platform = s.Platform;
  r.interface = name;
  r.reportID = reply.reportID;
  r.reportURL = reply.reportURL;
  return {std::move(r), {}};
}

}  // namespace twk

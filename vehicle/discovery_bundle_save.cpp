/*
 * Writes the captured Renault frames and the decoder's findings into one fresh folder. The save
 * first copies what it needs from the runtime under a shared lock and does the file work after
 * releasing it. The library's files come first, and their failure ends the save. The snapshot, the
 * profile copy and the manifest follow; one that cannot be written is left out and the save still
 * succeeds. The manifest comes last because it counts the files before it.
 */
#include "vehicle/discovery_bundle_save.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "services/dialogs.h"
#include "services/folders.h"
#include "services/language.h"
#include "services/status.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/product_version.h"
#include "common/safe_filename.h"
#include "common/time_format.h"
#include "multibrand/export.h"
#include "multibrand/snapshot_json.h"
#include "vehicle/frame_road_view.h"
#include "vehicle/read_requests.h"
#include "vehicle/runtime.h"
#include "vehicle/zoe_identification.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Renault Zoe";
constexpr std::size_t kVINPartLimit = 32;

// The zero padding keeps the fields at fixed places: 7:08:09 in the morning ends the stamp with
// 070809.
std::string timeStamp(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// A folder that already exists is never written into: "_2", "_3", ... follow.
fs::path freshFolder(const fs::path& parent, std::string& base) {
  // With ec given, an exists call that fails returns false instead of throwing, which ends the
  // search with the current name.
  std::error_code ec;
  // base is changed in place because it also starts the file names. Numbers go onto the stem, so
  // with X and X_2 taken the result is X_3 and not X_2_3.
  const std::string stem = base;
  for (int n = 2; fs::exists(parent / base, ec); ++n) base = stem + "_" + std::to_string(n);
  return parent / base;
}

bool wrote(const fs::path& path, std::string_view bytes) { return !writeFileAtomic(path, bytes); }

template <std::size_t N>
bool inTable(const std::array<ReadRequest, N>& table, uint32_t id, std::span<const uint8_t> data) {
  return std::any_of(table.begin(), table.end(), [&](const ReadRequest& r) {
    // The four-iterator equal is false for different lengths, so a sent frame matches only with
    // the table's full payload, padding included.
    return r.requestID() == id && std::equal(data.begin(), data.end(), r.frame().begin(), r.frame().end());
  });
}

}  // namespace

std::string bundleVINPart(bool valid, const std::string& vin) {
  if (!valid) return "UNKNOWN_VIN";
  std::string part = reportSafeFilename(vin);
  // Cut after the clean-up, so the limit holds for the final text: 40 characters keep their first
  // 32.
  if (part.size() > kVINPartLimit) part.resize(kVINPartLimit);
  return part;
}

bool isRenaultReadOnlyRequest(uint32_t id, std::span<const uint8_t> data) {
  return inTable(kZoeProbeRequests, id, data) || inTable(kZoePhase1FastGroups, id, data) ||
         inTable(kZoePhase1CellGroups, id, data) || inTable(kZoePhase2FastDIDs, id, data) ||
         inTable(kZoePhase2CellDIDs, id, data) || inTable(kNissanCellGroups, id, data);
}

bool saveRenaultDiscoveryBundle(bool interactive) {
  std::vector<multibrand::Frame> frames;
  std::shared_ptr<multibrand::RenaultZoeDecoder> decoder;
  int64_t dropped = 0;
  std::string profilePath;
  {
    // Held only while copying. The shared_ptr keeps this decoder alive even if the runtime
    // replaces its own meanwhile.
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    frames = vehicleRuntime.renaultCapture.frames();
    decoder = vehicleRuntime.renaultZoe;
    dropped = vehicleRuntime.renaultCapture.droppedFrames();
    profilePath = vehicleRuntime.profilePath;
  }
  if (!decoder || frames.empty()) {
    if (interactive) {
      showMessage(kTitle,
                  localizedStatus("Brak ramek do zapisania.", "No frames to save.", "Keine Frames zum Speichern.",
                                  "Нет кадров для сохранения.", "Žádné rámce k uložení."),
                  64);
    }
    return false;
  }

  multibrand::DiscoveryReport report = decoder->DiscoveryReport();
  if (dropped > 0) {
    report.Notes.push_back(fmt::format("Limit pamięci osiągnięty: po zapisaniu {} ramek pominięto dalsze {} ramek.",
                                       frames.size(), dropped));
  }
  // Taken once, so that the VIN in the folder name and the snapshot file come from the same state.
  const multibrand::BatterySnapshot snapshot = decoder->Snapshot();

  // An empty sessionsDir would make the folder path relative to the working directory.
  if (sessionsDir.empty()) initFolders();
  std::string base = "ZOE_DISCOVERY_" + bundleVINPart(snapshot.VIN.Valid, snapshot.VIN.Value) + "_" + timeStamp(now());
  const fs::path folder = freshFolder(pathFromUtf8(sessionsDir) / "Renault_Zoe_Discovery", base);

  auto [paths, err] = multibrand::WriteDiscoveryBundle(folder, base, frames, report);
  if (err) {
    // Shown for a non-interactive save too; interactive governs only the empty-capture and success
    // messages.
    showMessage(kTitle, "Nie udało się zapisać pakietu odkrywczego:\r\n" + err.text(), 16);
    return false;
  }
  auto file = [&](const char* suffix) { return folder / (base + suffix); };
  // A path joins the list only after its write succeeded, which keeps the manifest's file count
  // true.
  if (const fs::path p = file("_BATTERY_SNAPSHOT.json"); wrote(p, multibrand::SnapshotJSON(snapshot))) {
    paths.push_back(p);
  }
  if (auto [bytes, readErr] = readWholeFile(pathFromUtf8(profilePath)); !readErr) {
    if (const fs::path p = file("_PROFILE.json"); wrote(p, bytes)) paths.push_back(p);
  }

  // Only the identification's and the battery-controller reader's requests are read-only TX.
  int64_t readOnlyTX = 0, otherTX = 0;
  for (const multibrand::Frame& f : frames) {
    if (!f.Direction.isTXAnyCase()) continue;
    // The conditional picks one of the two counters itself, not a copy, and the increment applies
    // to that one.
    ++(isRenaultReadOnlyRequest(f.ID, f.Data) ? readOnlyTX : otherTX);
  }
  const auto [detection, confirmed] = currentZoeDetection();
  // The file count adds 1 for the manifest, which is not in paths yet: six files written before it
  // give 7.
  const std::string manifest = fmt::format(
      "{} v{} MULTI-BRAND\r\n"
      "Profile: {}\r\n"
      "Frames stored: {}\r\n"
      "Unique CAN IDs: {}\r\n"
      "Dropped after limit: {}\r\n"
      "Signal decoder profile passive-only: true\r\n"
      "LBC read-only: Phase 1 service 0x21; Phase 2 UDS ReadDataByIdentifier (0x22)\r\n"
      "Read-only TX frames stored: {}\r\n"
      "Other TX frames stored: {}\r\n"
      "Zoe detection: {}\r\n"
      "Files: {}\r\n",
      kProductName, kProductVersion, report.ProfileID, frames.size(), report.UniqueCANIDs, dropped, readOnlyTX,
      otherTX, confirmed ? zoeProbeSummary(detection) : std::string("not confirmed"), paths.size() + 1);
  if (const fs::path p = file("_MANIFEST.txt"); wrote(p, manifest)) paths.push_back(p);

  if (FrameRoadView* view = frameRoadView()) view->refreshSessionList();
  const std::string folderText = utf8FromPath(folder);
  setStatus(LocalizedText("Zapisano pakiet Renault Zoe: ", "Renault Zoe bundle saved: ",
                          "Renault-Zoe-Paket gespeichert: ", "Пакет Renault Zoe сохранён: ",
                          "Balíček Renault Zoe uložen: ") +
            folderText);
  if (interactive) {
    // The text depends on the language, so fmt cannot check it at compile time. The translations
    // must keep these three placeholders in this order; one with a fourth would make fmt throw.
    const std::string line = fmt::format(
        fmt::runtime(localizedStatus("Zapisano bezpieczny pakiet odczytowy ({} ramek, {} ID, {} TX read-only):",
                                     "Safe read-only bundle saved ({} frames, {} IDs, {} read-only TX):",
                                     "Sicheres Lesepaket gespeichert ({} Frames, {} IDs, {} read-only TX):",
                                     "Безопасный пакет чтения сохранён ({} кадров, {} ID, {} TX read-only):",
                                     "Bezpečný balíček čtení uložen ({} rámců, {} ID, {} TX read-only):")),
        frames.size(), report.UniqueCANIDs, readOnlyTX);
    showMessage(kTitle, line + "\r\n" + folderText, 64);
  }
  return true;
}

}  // namespace twk

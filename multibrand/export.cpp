/*
 * Writes one recording as a bundle of four files: raw frames and statistics as CSV, the report as
 * JSON, and a read-me. WriteDiscoveryBundle picks a base name that none of the four suffixes
 * already uses in the folder, then runs the writers in turn and stops at the first error. The
 * writers send their content through a BundleFile, so a path appears under its final name only
 * after finish() succeeds. The writers do not test for a failed open themselves: they skip the
 * content, and finish() reports it.
 */
#include "multibrand/export.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/errorf.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "multibrand/json_form.h"

namespace twk::multibrand {
namespace fs = std::filesystem;
namespace {

// The order counts: WriteDiscoveryBundle picks each suffix by its index, and bundleExists walks
// the whole list to decide whether a base name is free.
const char* kSuffixes[] = {"_RAW_CAN.csv", "_CAN_ID_STATS.csv", "_DISCOVERY.json", "_README.txt"};

// One file of the bundle: written under a temporary name through a 4096-byte
// buffer and renamed once complete, so a failure never leaves a file that
// looks whole. Every write, flush and close error is returned.
class BundleFile {
 public:
  // tmp_ is copied from path_, so path_ must stay declared before it. The suffix is appended to
  // the full name: "X_README.txt" is written as "X_README.txt.tmp" in the same folder, which keeps
  // the later rename within one directory.
  explicit BundleFile(fs::path path) : path_(std::move(path)), tmp_(path_) {
    tmp_ += ".tmp";
    // The buffer has to be set before open(): afterwards the standard library may ignore the
    // request.
    out_.rdbuf()->pubsetbuf(buffer_, sizeof buffer_);
    out_.open(tmp_, std::ios::binary | std::ios::trunc);
  }
  ~BundleFile() {
    // Closed before the removal, because Windows refuses to delete a file that is still open.
    // done_ is still false after a failed or omitted finish(), so the temporary file goes in both
    // cases.
    if (out_.is_open()) out_.close();
    if (!done_) {
      std::error_code ignored;
      fs::remove(tmp_, ignored);
    }
  }
  bool opened() const { return out_.is_open(); }
  std::ostream& out() { return out_; }

  Error finish() {
    if (!out_.is_open()) return errorf("nie można utworzyć pliku {}", utf8FromPath(tmp_));
    out_.flush();
    // The stream state is read before close(), so that a failed write or flush is remembered
    // separately from a failure of the close itself.
    const bool written = static_cast<bool>(out_);
    out_.close();
    if (!written || out_.fail()) return errorf("błąd zapisu pliku {}", utf8FromPath(path_));
    std::error_code ec;
    fs::permissions(tmp_, static_cast<fs::perms>(0644), fs::perm_options::replace, ec);  // where modes exist
    // rename() sets ec anew, so a file system that refuses the mode change does not fail the
    // bundle; only the rename decides. It also replaces a file already at path_, which is why free
    // names are sought beforehand.
    fs::rename(tmp_, path_, ec);
    if (ec) return errorf("nie można zapisać pliku {}: {}", utf8FromPath(path_), ec.message());
    done_ = true;
    return {};
  }

 private:
  fs::path path_;
  fs::path tmp_;
  // Declared before out_, and so destroyed after it: the stream uses this memory until it is gone.
  char buffer_[4096];
  std::ofstream out_;
  bool done_ = false;
};

Error writeText(const fs::path& path, std::string_view text) {
  BundleFile f(path);
  if (f.opened()) f.out().write(text.data(), static_cast<std::streamsize>(text.size()));
  return f.finish();
}

// 2025-03-07 14:05:09.123456, local time, fraction truncated.
std::string csvTime(TimePoint t) {
  // The zero time gets a fixed text instead of a conversion to local time, which would shift it by
  // the zone's offset.
  if (isZeroTime(t)) return "0001-01-01 00:00:00.000000";
  const CivilTime c = localCivilTime(t);
  // Integer division cuts the nanoseconds down to microseconds: 123456789 becomes 123456, and
  // 999999999 stays at 999999 rather than rounding into the next second.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06}", c.year, c.month, c.day, c.hour, c.minute, c.second,
                     c.nanos / 1000);
}

// Gives "20250307_140509" for 14:05:09 on 7 March 2025. Two bundles in the same second get the
// same stamp; the numbering in WriteDiscoveryBundle separates them.
std::string fileStamp(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

const char* boolText(bool b) { return b ? "true" : "false"; }

std::string readme(int64_t txFrames) {
  const std::vector<std::string> lines = {
      "Tarnwick Diagnostics v0.6.1 MULTI-BRAND — Renault Zoe discovery",
      "",
      "Tryb: ODCZYT OBD. Profil sygnałów pozostaje passive_only; oddzielny sterownik kontrolera baterii może wysyłać "
      "wyłącznie zweryfikowane odczyty 0x21 (Phase 1) / UDS 0x22 (Phase 2).",
      fmt::format("Liczba zapisanych ramek TX identyfikacji: {}.", txFrames),
      "Program nie zmienia sesji diagnostycznej, nie kasuje kodów usterek, nie wykonuje SecurityAccess i nie steruje "
      "elementami pojazdu.",
      "RAW_CAN.csv: pełna kolejność odebranych ramek i wysłanych ramek identyfikacji bieżącego nagrania.",
      "CAN_ID_STATS.csv: okresowość, długości danych, zmieniające się bajty i przykładowe ładunki dla każdego "
      "identyfikatora.",
      "DISCOVERY.json: pełny raport maszynowy oraz kandydat VIN, gdy został wiarygodnie odnaleziony.",
      "",
      "Zalecany test warsztatowy:",
      "1. Zamknij inne programy diagnostyczne i pozostaw profil na Automatycznie (Tesla / Renault Zoe).",
      "2. Użyj OBD 6/14 z prędkością 500000 bit/s przy włączonym zapłonie lub w stanie READY.",
      "3. Po potwierdzeniu Zoe zapisz osobne nagrania dla READY, ładowania AC oraz zmian stanu naładowania lub "
      "temperatury.",
      "4. Zanotuj równolegle wartości z diagnostyki Renault lub producenta wraz ze znacznikami czasu.",
      "5. Wyślij komplet plików do analizy i budowy zweryfikowanej mapy.",
  };
  std::string out;
  // Each line, the last one included, ends in CR LF. The file is opened in binary mode, so these
  // bytes reach the disk unchanged on every platform.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// One file of the four is enough to make the name taken, so what an interrupted bundle left behind
// is not mixed with a new one.
bool bundleExists(const fs::path& folder, const std::string& base) {
  std::error_code ec;
  for (const char* suffix : kSuffixes) {
    if (fs::exists(folder / pathFromUtf8(base + suffix), ec)) return true;
  }
  return false;
}

}  // namespace

std::string csvField(std::string_view text, bool fromBus) {
  std::string cell;
  // The apostrophe goes in before the quoting test, so it ends up inside the quotes. With fromBus
  // set, the text =A,"b" becomes '=A,"b" and then "'=A,""b""".
  if (fromBus && !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) cell = "'";
  cell += text;
  const bool quote = cell.find_first_of(",\"\r\n") != std::string::npos || (!cell.empty() && cell[0] == ' ');
  if (!quote) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string safeBaseName(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Other bytes are dropped, not replaced: "Zoe R135/2" gives "ZoeR1352". A letter outside ASCII
    // vanishes whole, since all its UTF-8 bytes fall outside these ranges. Dots and path
    // separators go too, so the name cannot point out of the folder.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += c;
  }
  return out.empty() ? "DISCOVERY" : out;
}

Error writeRawFrames(const fs::path& path, const std::vector<Frame>& frames) {
  BundleFile f(path);
  if (f.opened()) {
    std::ostream& out = f.out();
    out << "PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX\n";
    for (const Frame& fr : frames) {
      // Direction keeps blanks around its text, so they are trimmed here for the column. The rows
      // follow the order of the given vector.
      const std::string_view direction = trimSpace(fr.Direction.text());
      out << csvField(csvTime(fr.Time)) << ',' << csvField(direction.empty() ? "RX" : direction) << ','
          << fr.Timestamp << ',' << fmt::format("0x{:X}", fr.ID) << ',' << boolText(fr.Extended) << ','
          << fr.Data.size() << ',' << csvField(spacedHex(fr.Data)) << ',' << fmt::format("0x{:X}", fr.RxStatus) << '\n';
    }
  }
  return f.finish();
}

Error writeStats(const fs::path& path, const std::vector<FrameIDStats>& given) {
  std::vector<FrameIDStats> stats = given;
  // Sorts a copy, leaving the caller's list alone. The sort is stable, so entries with the same
  // number, such as a standard and an extended identifier, keep their given order.
  std::stable_sort(stats.begin(), stats.end(), [](const FrameIDStats& a, const FrameIDStats& b) { return a.ID < b.ID; });
  BundleFile f(path);
  if (f.opened()) {
    std::ostream& out = f.out();
    // The column order must match the row below. The average stands between minimum and maximum
    // here, unlike in the JSON form, where it comes last.
    out << "CAN_ID,Extended,Count,RX,TX,DLC_counts,First,Last,Min_interval_ms,Avg_interval_ms,Max_interval_ms,"
           "Changed_byte_mask,Unique_payloads,Unique_cap,Samples,ASCII\n";
    for (const FrameIDStats& s : stats) {
      std::vector<std::string> dlc;
      // Lengths and counts share one cell: 120 frames of 8 bytes and 3 of 6 appear as the parts
      // "8:120" and "6:3", joined by a semicolon so that the cell needs no quotes.
      for (const auto& [length, count] : s.DLCCounts) dlc.push_back(fmt::format("{}:{}", length, count));
      out << csvField(s.IDHex) << ',' << boolText(s.Extended) << ',' << s.Count << ',' << s.RXCount << ','
          << s.TXCount << ',' << csvField(joinTexts(dlc, ";")) << ',' << csvField(csvTime(s.FirstSeen)) << ','
          << csvField(csvTime(s.LastSeen)) << ',' << fmt::format("{:.3f},{:.3f},{:.3f}", s.MinIntervalMS,
                                                                 s.AverageIntervalMS, s.MaxIntervalMS)
          << ',' << csvField(s.ChangedByteMask) << ',' << s.UniquePayloads << ',' << boolText(s.UniquePayloadCap)
          << ',' << csvField(joinTexts(s.Samples, " | ")) << ',' << csvField(joinTexts(s.ASCIIFragments, " | "), true)
          << '\n';
    }
  }
  return f.finish();
}

std::string DiscoveryReportJSON(const DiscoveryReport& r) {
  OrderedJSON j;
  j["created_at"] = timeJSON(r.CreatedAt);
  j["profile_id"] = r.ProfileID;
  j["display_name"] = r.DisplayName;
  j["passive_only"] = r.PassiveOnly;
  j["frame_count"] = r.FrameCount;
  j["unique_can_ids"] = r.UniqueCANIDs;
  // Present only when frames went untracked, so a missing key means zero. The VIN keys below are
  // likewise left out when empty.
  if (r.UntrackedFrames != 0) j["untracked_frames"] = r.UntrackedFrames;
  j["first_frame"] = timeJSON(r.FirstFrame);
  j["last_frame"] = timeJSON(r.LastFrame);
  j["duration"] = r.Duration;
  if (!r.VINCandidate.empty()) j["vin_candidate"] = r.VINCandidate;
  if (!r.VINCandidateSource.empty()) j["vin_candidate_source"] = r.VINCandidateSource;
  // Made as an array from the start: without entries it is written as [] and not as null.
  OrderedJSON stats = OrderedJSON::array();
  for (const FrameIDStats& s : r.Stats) stats.push_back(toJSON(s));
  j["stats"] = std::move(stats);
  j["notes"] = r.Notes;
  return dumpJSON(j, 2);
}

Result<std::vector<fs::path>> WriteDiscoveryBundle(const fs::path& folder, std::string_view baseName,
                                                   const std::vector<Frame>& frames, const DiscoveryReport& report) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    return {{}, errorf("nie można utworzyć folderu {}: {}", utf8FromPath(folder), ec ? ec.message() : "not a folder")};
  }
  // A blank name is replaced by a stamped one, such as ZOE_DISCOVERY_20250307_140509. Any other
  // name is passed on as given and cleaned on the next line.
  const std::string given(trimSpace(baseName).empty() ? "ZOE_DISCOVERY_" + fileStamp(now()) : std::string(baseName));
  const std::string clean = safeBaseName(given);
  std::string base = clean;
  // Each try is built from clean, not from the previous try, so the names run X, X_2, X_3 and
  // never X_2_3.
  for (int n = 2; bundleExists(folder, base); ++n) base = fmt::format("{}_{}", clean, n);

  int64_t txFrames = 0;
  // The read-me's TX count is summed from the report's statistics, not from the frames vector, so
  // it follows the report when the two cover different spans.
  for (const FrameIDStats& s : report.Stats) txFrames += s.TXCount;
  std::vector<fs::path> written;
  auto step = [&](const char* suffix, auto&& write) -> Error {
    const fs::path path = folder / pathFromUtf8(base + suffix);
    if (Error err = write(path)) return err;
    // Reached only after the writer has renamed its file into place, so the list holds complete
    // files only.
    written.push_back(path);
    return {};
  };
  Error err = step(kSuffixes[0], [&](const fs::path& p) { return writeRawFrames(p, frames); });
  if (!err) err = step(kSuffixes[1], [&](const fs::path& p) { return writeStats(p, report.Stats); });
  if (!err) err = step(kSuffixes[2], [&](const fs::path& p) { return writeText(p, DiscoveryReportJSON(report)); });
  if (!err) err = step(kSuffixes[3], [&](const fs::path& p) { return writeText(p, readme(txFrames)); });
  // Files finished before an error stay on disk, and their paths are returned together with it.
  return {std::move(written), err};
}

}  // namespace twk::multibrand

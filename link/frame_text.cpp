/*
 * Turns CAN frames into recorder rows and CSV text, and makes names for the files that hold it.
 * The functions keep no state, and the CSV text is built whole in memory by framesCSV from the
 * header and one record per frame.
 */
#include "link/frame_text.h"

#include <system_error>

#include "common/csv.h"
#include "common/errorf.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "link/signal_map.h"

namespace twk {

std::optional<uint32_t> parseHexFilter(std::string_view text) {
  uint32_t id = 0;
  if (!parseSignalID(text, id)) return std::nullopt;
  return id;
}

std::string formatFrame(const CANFrame& f) {
  // An identifier above 0x7FF gets eight digits even without the extended flag; 0x12 prints as
  // 012, or as 00000012 when extended.
  const int digits = (f.Extended || f.ID > 0x7FF) ? 8 : 3;
  return fmt::format("{}  {:<2} ID={:0{}X}  DLC={}  {}", formatTimeOfDayMillis(f.Time), directionText(f.Direction),
                     f.ID, digits, f.Data.size(), hexBytes(f.Data.span()));
}

std::string frameCSVHeader() { return "PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX\n"; }

// The order of the fields must stay that of frameCSVHeader.
std::string frameCSVRecord(const CANFrame& f) {
  std::string out;
  out += csvField(formatRFC3339Local(f.Time, Fraction::Nanos));
  out += ',';
  out += csvField(directionText(f.Direction));
  out += fmt::format(",{},{:X},{},{},", f.Timestamp, f.ID, f.Extended ? "true" : "false", f.Data.size());
  out += csvField(hexBytes(f.Data.span()));
  out += fmt::format(",{:08X}\n", f.RxStatus);
  return out;
}

std::string framesCSV(std::span<const CANFrame> frames) {
  std::string out = frameCSVHeader();
  // An estimate of 80 bytes per record that saves reallocations; longer records still fit.
  out.reserve(out.size() + frames.size() * 80);
  for (const CANFrame& f : frames) out += frameCSVRecord(f);
  return out;
}

std::string frameCSVFileName(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return fmt::format("CAN_{:04}{:02}{:02}_{:02}{:02}{:02}.csv", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

std::filesystem::path freeFilePath(const std::filesystem::path& folder, const std::string& fileName) {
  std::filesystem::path candidate = folder / pathFromUtf8(fileName);
  std::error_code ec;
  if (!std::filesystem::exists(candidate, ec)) return candidate;
  const std::filesystem::path name = pathFromUtf8(fileName);
  const std::string stem = utf8FromPath(name.stem()), ext = utf8FromPath(name.extension());
  // The number goes between stem and extension, so the file keeps its type.
  for (int n = 2;; ++n) {
    candidate = folder / pathFromUtf8(stem + "_" + std::to_string(n) + ext);
    if (!std::filesystem::exists(candidate, ec)) return candidate;
  }
}

}  // namespace twk

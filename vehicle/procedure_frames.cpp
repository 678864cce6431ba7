/*
 * Marks a position in the shared frame store and later writes the frames that entered since then
 * to a CSV file. The mark is taken with framesMu already held, while framesStoredSince locks it
 * itself and must be called without it. Saving copies the frames first, so the folder and file
 * work runs after the lock is released.
 */
#include "vehicle/procedure_frames.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "services/folders.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "link/frame_text.h"
#include "link/frames_mutex.h"
#include "vehicle/frame_queue.h"

namespace twk {

std::string procedureLogDir() {
  const std::filesystem::path dir = pathFromUtf8(sessionsDir) / "Procedures";
  std::error_code ec;
  // The error is dropped here; saveProcedureFrames checks the folder and reports a missing one.
  std::filesystem::create_directories(dir, ec);
  return utf8FromPath(dir);
}

std::string procedureFrameFileName(std::string_view title, TimePoint startedAt) {
  std::string name;
  for (char c : title) {
    if (c == ' ') name += '_';
    else if (c == '/' || c == '\\' || c == ':') name += '-';
    else name += c;
  }
  const CivilTime t = localCivilTime(startedAt);
  return fmt::format("PROCEDURE_{}_{:04}{:02}{:02}_{:02}{:02}{:02}.csv", name, t.year, t.month, t.day, t.hour,
                     t.minute, t.second);
}

// Both counters need the same lock, or a clear between the two reads would give a mark that fits
// neither state.
FrameStoreMark frameStoreMarkLocked() { return {storedFrames.clears(), storedFrames.entered()}; }

std::vector<CANFrame> framesStoredSince(const FrameStoreMark& mark) {
  std::vector<CANFrame> out;
  std::lock_guard lock(framesMu);
  std::size_t count = storedFrames.size();
  if (storedFrames.clears() == mark.clears) {
    // With 100 entered at the mark and 130 now, since is 30 and the last 30 frames are taken. If
    // just 20 are still held, count stays 20.
    const uint64_t since = storedFrames.entered() - mark.entered;
    if (since < count) count = static_cast<std::size_t>(since);
  }
  out.reserve(count);
  for (std::size_t i = storedFrames.size() - count; i < storedFrames.size(); ++i) out.push_back(storedFrames[i]);
  return out;
}

Result<std::string> saveProcedureFrames(std::string_view title, TimePoint startedAt, const FrameStoreMark& mark) {
  const std::vector<CANFrame> frames = framesStoredSince(mark);
  const std::filesystem::path folder = pathFromUtf8(procedureLogDir());
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return {"", errorf("nie można utworzyć folderu {}", utf8FromPath(folder))};
  }
  const std::filesystem::path path = freeFilePath(folder, procedureFrameFileName(title, startedAt));
  if (Error err = writeFileAtomic(path, framesCSV(frames))) return {"", err};
  return {utf8FromPath(path.lexically_normal()), Error()};
}

}  // namespace twk

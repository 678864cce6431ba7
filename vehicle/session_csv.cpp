/*
 * Takes one copy of the stored frames and writes it as CSV to a free file name in the sessions
 * folder; an empty store and a success are reported in a message only when the user asked, a
 * failure in either case.
 */
#include "vehicle/session_csv.h"

#include <system_error>

#include "services/dialogs.h"
#include "services/folders.h"
#include "services/status.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/frame_text.h"
#include "vehicle/frame_queue.h"
#include "vehicle/frame_road_view.h"

namespace twk {

void saveFramesCSV(bool userAsked) {
  const std::vector<CANFrame> frames = snapshotStoredFrames();
  if (frames.empty()) {
    if (userAsked) showMessage("Brak danych", "Nie ma ramek do zapisania.", 64);
    return;
  }
  const std::filesystem::path folder = pathFromUtf8(sessionsDir);
  // The error_code form does not throw, and ec is left unread: a folder that could not be made
  // shows up as a failed write below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path path = freeFilePath(folder, frameCSVFileName(now()));
  if (Error err = writeFileAtomic(path, framesCSV(frames))) {
    // A file that could not be made is a save error; one that could not be filled, a CSV error.
    showMessage(err.is(errFileNotCreated) ? "Błąd zapisu" : "Błąd CSV", err.text(), 16);
    return;
  }
  if (FrameRoadView* view = frameRoadView()) view->refreshSessionList();
  const std::string shown = utf8FromPath(path.lexically_normal());
  setStatus("Zapisano sesję CSV: " + shown);
  if (userAsked) showMessage("Zapisano", "Sesja została zapisana:\r\n" + shown, 64);
}

}  // namespace twk

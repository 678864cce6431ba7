#pragma once
// The battery pack picture shown by the battery page (kept in packBitmap).
// Window thread only.
#include <chrono>

namespace twk {

// The picture of the current battery view at its base size of 880 by 560.
void loadBatteryPackImage();
// The picture of the current battery view scaled to width by height; nothing
// when it is already loaded at that size.
void loadBatteryPackImageSized(int width, int height);
// Whether a picture is loaded.
bool packImageLoaded();
// Forgets the loaded size, so that the next load happens whatever its size.
void forgetPackImageSize();
// The loaded picture again, in the appearance of the theme now in force;
// nothing when none is loaded at a size.
void refreshBatteryPackImage();
// The same for a theme switch: a picture not shown now is made by a task, for
// the battery page to take when it shows it (the page brings it up to date
// before showing it, the layout whenever it places it).
void refreshBatteryPackImageBeforeShown();
// The picture a task made and nobody took, deleted (the window's end).
void forgetPreparedPackPicture();
// Waits until no task is making a picture; false when the time ran out.
bool waitForPackPicturesMade(std::chrono::milliseconds limit);

}  // namespace twk

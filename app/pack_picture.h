#pragma once
// The battery pack picture shown by the battery page (kept in packBitmap).
// Window thread only.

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

}  // namespace twk

#pragma once
// Automatic brand detection: one task that checks the USB interface, opens
// the registered J2534 driver when no connection is open, then tries the
// makes one after another, cheapest and most passive first: Tesla and BMW i3
// by their broadcast, Renault Zoe, Nissan Leaf and Volkswagen ID by read-only
// requests. It touches no control: progress and result go to the window
// thread as WM_APP+3 and WM_APP+4 (the record is brandAutoDetection).
#include <string>

namespace twk {

// The detection task's body, on the calling task; ends with finishBrandAutoDetection.
void runBrandAutoDetection();

// Stores the progress and posts WM_APP+3 when the main window exists.
void postBrandAutoProgress(int percent, const std::string& text);
// Stores the result (100 %) and posts WM_APP+4; the result stays ready for
// the timer tick when the message cannot be posted.
void finishBrandAutoDetection(int brand, int teslaProfile, const std::string& text);

// "[███████████░░░░░░░░░░░░░░░░░]  40%": 28 cells, the percentage clamped to 0..100.
std::string brandProgressBar(int percent);

enum class BrandAutoText { Checking, Opening, Tesla, BMW, Renault, Nissan, Volkswagen, NoUSB, CannotOpen, NotDetected, Interrupted };
std::string brandAutoText(BrandAutoText which, int language);

}  // namespace twk

#pragma once
// What the window shows of the automatic brand detection.

namespace twk {

// Window thread: starts automatic brand detection once.
void beginBrandAutoDetection();

// Window thread, on WM_APP+3 and WM_APP+4.
void applyBrandAutoProgress();
void applyBrandAutoResult();
// Window thread, every timer tick: a result whose message was lost is applied
// here, so detection never stays "running".
void applyBrandAutoResultIfReady();

}  // namespace twk

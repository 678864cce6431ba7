#pragma once
#include "app/layout_geometry.h"
#include "platform/window_system.h"

namespace twk {

// Places every control for the window's client size (WM_SIZE and later changes).
void layoutControls(platform::Handle window);

// The battery page's title and platform badge again, after a new text: their
// boxes and fonts follow their texts (the main window's workspace only).
void placeBatteryHeader();
// A control of a page the layout does not arrange row by row: its place as
// made for a window wide enough. It stands there while the page fits the
// window and is drawn in with its page where the window is narrower
// (fittedToWidth); placed at once, and again at every layout.
void setMadePlace(platform::Handle control, int page, const Box& made);
// Before the control tree is made again (a new window).
void forgetMadePlaces();

// The lamps and the lamp text again, after a new lamp text: a long one gets
// the room it needs.
void placeLampRow();

}  // namespace twk

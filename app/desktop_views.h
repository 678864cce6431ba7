#pragma once
// The desktop program's views of the model: installed at start-up, before any
// task runs, so that model steps that change the screen reach the controls.

namespace twk {

// Installs the frame road view and the Tesla state view of the main window.
void installDesktopViews();

}  // namespace twk

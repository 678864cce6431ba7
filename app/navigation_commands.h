#pragma once

namespace twk {

// The commands of the start screen, the sidebar, the dashboard tiles and the
// settings menu; true when id is one of them (and its action has run).
bool handleNavigationCommand(int id);

}  // namespace twk

#pragma once
// Controls whose text comes from a text key: a language change re-texts them
// in place. Written and walked on the window thread only.
#include <map>
#include <string>
#include <string_view>

#include "platform/window_system.h"

namespace twk {

// Records key for control (nothing for a control of 0).
void registerLocalized(platform::Handle control, std::string_view key);

// Every keyed control with its key.
const std::map<platform::Handle, std::string>& localizedControls();

// Forgets every keyed control (the control tree starts from an empty map).
void clearLocalizedControls();

// The control created from a text key (the first one registered), 0 when none.
platform::Handle localizedControlForKey(std::string_view key);

// A keyed static and a keyed button: created with the text of key, and registered.
platform::Handle createLStatic(platform::Handle parent, std::string_view key, int x, int y, int width, int height);
platform::Handle createLButton(platform::Handle parent, std::string_view key, int id, int x, int y, int width,
                               int height, uint32_t extraStyle);

}  // namespace twk

#pragma once
// What the window shows of the connection: the connection lamp. Window thread only.
#include <string>
#include <string_view>

namespace twk {

// Every tick: the lamp follows the connection (green with frames, yellow
// while waiting, the no-frames text after 5 s).
void evaluateConnectionLamp();

// Sets the connection lamp ("red", "yellow" or "green"; anything else is red) and its text.
void setLamp(std::string_view colour, std::string_view text);

// The lamp as last set; the three lamp controls paint themselves from the colour.
const std::string& lampColor();
const std::string& lampText();

}  // namespace twk

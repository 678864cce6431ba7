#pragma once
// What the window shows of the connection: the connection lamp. Window thread only.
#include <string>
#include <string_view>

#include "link/connection_texts.h"

namespace twk {

// Every tick: the lamp follows the connection (green with frames, yellow
// while waiting, the no-frames text after 5 s).
void evaluateConnectionLamp();

// Sets the connection lamp ("red", "yellow" or "green"; anything else is red) and its text.
void setLamp(std::string_view colour, std::string_view text);

// The two state texts (the connection page's and the dashboard line) as the
// connection texts give them for the state and the language.
void showConnectionTableTexts(ConnectionState state, std::string_view description);

// While one lives, a language change: a state text is chosen again only where
// one of the connection texts stands. A text another rule put there (a USB
// event, the first frames, the no-frames rule) has one wording and stays, so
// it reads the same before and after the change.
class LanguageChangeOfStateTexts {
 public:
  LanguageChangeOfStateTexts();
  ~LanguageChangeOfStateTexts();
  LanguageChangeOfStateTexts(const LanguageChangeOfStateTexts&) = delete;
  LanguageChangeOfStateTexts& operator=(const LanguageChangeOfStateTexts&) = delete;
};

// The lamp as last set; the three lamp controls paint themselves from the colour.
const std::string& lampColor();
const std::string& lampText();

}  // namespace twk

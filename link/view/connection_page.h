#pragma once
// What the window shows of the connection: the connection lamp. Window thread only.
#include <string>
#include <string_view>

#include "link/connection_texts.h"
#include "services/localized_text.h"

namespace twk {

// Every tick: the lamp follows the connection (green with frames, yellow
// while waiting, the no-frames text after 5 s).
void evaluateConnectionLamp();

// Sets the connection lamp ("red", "yellow" or "green"; anything else is red) and its text.
void setLamp(std::string_view colour, std::string_view text);

// The two state texts (the connection page's and the dashboard line), or the
// one named, as the connection texts give them for the state and the language.
void showConnectionTableTexts(ConnectionState state, std::string_view description,
                              StateTextsShown shown = StateTextsShown::Both);

// The first frames since a connect: both state texts say the car is
// connected (the Polish ones name the profile in force).
void showCarConnectedTexts(std::string_view polishProfileName);

// The dashboard line in five languages of its own (a disconnect's), in the
// language in force.
void showDashLine(const LocalizedText& line);

// While one lives, a language change: a state text is chosen again only where
// one of the connection texts stands (as the detection, a USB event or a
// disconnect put it there), or where a text in five languages of its own
// stands (the first frames, a disconnect's dashboard line), which is shown
// again in the new language. A text another rule put there (a USB event while
// connected, the no-frames rule) has one wording and stays, so it reads the
// same before and after the change.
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

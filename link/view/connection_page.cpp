/*
 * Shows the connection lamp, the state text and the dashboard line, and re-texts the last two when
 * the language changes. A text comes either from the connection table, by state and language, or
 * as a LocalizedText that is kept here for showing again. While a LanguageChangeOfStateTexts
 * lives, showConnectionTableTexts replaces only wording it recognizes as one of these. The lamp
 * runs apart from that: evaluateConnectionLamp hands the present lamp and connection to the rules
 * and applies what they change.
 */
#include "link/view/connection_page.h"

#include "app/controls.h"
#include "app/layout.h"
#include "services/language.h"
#include "app/ui_ops.h"
#include "link/active_connection.h"
#include "link/connection_texts.h"

namespace twk {
namespace {

std::string shownColor = "red";  // window thread only
std::string shownText;
bool languageChanging = false;  // while a language change re-chooses the state texts
// The texts in five languages of their own last put into the state text and
// the dashboard line; a table's text put there since makes them count no more.
LocalizedText ownStateText, ownDashLine;

// Whether the text is one of the connection texts, of any state in any language.
bool isConnectionText(std::string_view shown, std::string ConnectionTexts::*which, std::string_view description) {
  // The candidates are built with the description given now, so a text shown with another
  // description can fail to match and is then left standing.
  for (const ConnectionState state : {ConnectionState::A, ConnectionState::B, ConnectionState::C, ConnectionState::D}) {
    for (int language = 0; language <= 4; ++language) {
      if (connectionStateTexts(state, language, description).*which == shown) return true;
    }
  }
  return false;
}

// The early return keeps an empty label from matching when no own text is in force.
bool isOwnText(const LocalizedText& own, std::string_view shown) {
  if (own.empty()) return false;
  for (int language = 0; language <= 4; ++language) {
    if (own.in(language) == shown) return true;
  }
  return false;
}

LocalizedText& ownTextOf(std::string ConnectionTexts::*which) {
  return which == &ConnectionTexts::stateText ? ownStateText : ownDashLine;
}

// Outside a language change the table text is put in at once and the own text forgotten. During
// one, the shown text decides: an own text is shown again in the new language, a table text is
// replaced, and other wording stays.
void showStateText(platform::Handle control, std::string ConnectionTexts::*which, const ConnectionTexts& texts,
                   std::string_view description) {
  LocalizedText& own = ownTextOf(which);
  if (languageChanging) {
    const std::string shown = getText(control);
    if (isOwnText(own, shown)) {
      setText(control, own.shown());
      return;
    }
    if (!isConnectionText(shown, which, description)) return;
  } else {
    own = LocalizedText();
  }
  setText(control, texts.*which);
}

// The control is set before the move, which may leave the parameter empty.
void showOwnText(platform::Handle control, std::string ConnectionTexts::*which, LocalizedText text) {
  setText(control, text.shown());
  ownTextOf(which) = std::move(text);
}

}  // namespace

void showConnectionTableTexts(ConnectionState state, std::string_view description, StateTextsShown shown) {
  const ConnectionTexts texts = connectionStateTexts(state, languageIndex(), description);
  // Each test rules out only the other text's value, so Both passes the two of them.
  if (shown != StateTextsShown::DashLine) {
    showStateText(connectionStateText, &ConnectionTexts::stateText, texts, description);
  }
  if (shown != StateTextsShown::StateText) showStateText(dashStatusLine, &ConnectionTexts::dashLine, texts, description);
}

void showCarConnectedTexts(std::string_view polishProfileName) {
  // All languages are built now, so a later language change can show the text again without
  // knowing the profile name.
  showOwnText(connectionStateText, &ConnectionTexts::stateText,
              textInEveryLanguage([&](int l) { return carConnectedTexts(l, polishProfileName).stateText; }));
  showOwnText(dashStatusLine, &ConnectionTexts::dashLine,
              textInEveryLanguage([&](int l) { return carConnectedTexts(l, polishProfileName).dashLine; }));
}

void showDashLine(const LocalizedText& line) { showOwnText(dashStatusLine, &ConnectionTexts::dashLine, line); }

// Two of these must not overlap, since the first to end clears the flag for both.
LanguageChangeOfStateTexts::LanguageChangeOfStateTexts() { languageChanging = true; }
LanguageChangeOfStateTexts::~LanguageChangeOfStateTexts() { languageChanging = false; }

const std::string& lampColor() { return shownColor; }
const std::string& lampText() { return shownText; }

// The colour is stored before the lamps are invalidated, because they paint themselves from it.
// The text kept is the localized one, and that is what the lamp rules get on the next tick.
void setLamp(std::string_view colour, std::string_view text) {
  shownColor = (colour == "yellow" || colour == "green") ? std::string(colour) : std::string("red");
  shownText = localizeRuntimeStatus(text);
  setText(lampTextLabel, shownText);
  placeLampRow();  // a longer text may need more room
  for (platform::Handle lamp : lampLabels) {
    if (lamp) platform::windowSystem().invalidate(lamp, true);
  }
}

void evaluateConnectionLamp() {
  std::optional<std::chrono::steady_clock::duration> since;
  if (const auto at = loadConnectedAt()) since = std::chrono::steady_clock::now() - *at;
  const LampChange change =
      evaluateLampRules(loadActiveConnection() != nullptr, canActive.load() == 1, shownColor, shownText, since);
  if (change.lamp) setLamp(change.lamp->first, change.lamp->second);
  // This goes straight to the control and leaves ownDashLine as it is; a later language change
  // compares the wording shown and so can tell that it is neither kind.
  if (change.dashLine) setText(dashStatusLine, *change.dashLine);
}

}  // namespace twk

#pragma once
// What the window says about the connection: the state texts of the
// connection page and the dashboard, and the rules of the connection lamp.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "services/localized_text.h"

namespace twk {

// A: connected, frames arriving; B: connected, waiting for frames; C: the
// interface on USB, not connected; D: no interface.
enum class ConnectionState { A, B, C, D };

struct ConnectionTexts {
  std::string stateText;  // the connection page's large state text
  std::string dashLine;   // the dashboard state line
};

// Which of the two a step sets from the texts of a state: some steps leave
// the other as it stands.
enum class StateTextsShown { Both, StateText, DashLine };

// The texts of a state in a language (1 English, 2 German, 3 Russian, 4 Czech,
// anything else Polish); the USB description goes into state C.
ConnectionTexts connectionStateTexts(ConnectionState state, int language, std::string_view description);

// The first frames since a connect. In Polish in their own words, naming the
// profile in force (its Polish name); in the other languages, which have no
// such words, state A's texts.
ConnectionTexts carConnectedTexts(int language, std::string_view polishProfileName);

// The dashboard line of a disconnect with the interface still in USB: a
// connection that was open, not one never started.
LocalizedText disconnectedDashLine();

ConnectionState connectionStateOf(bool connected, bool canActive, bool usbPresent);

// What the lamp and the dashboard line should become on a tick; nothing
// where they stay.
struct LampChange {
  std::optional<std::pair<std::string, std::string>> lamp;  // colour, text
  std::optional<std::string> dashLine;
};

// The tick's lamp rules: nothing without a connection; green once frames
// arrive; yellow while waiting, and after more than 5 s of waiting the
// no-frames text, once.
LampChange evaluateLampRules(bool connected, bool canActive, std::string_view lampColor, std::string_view lampText,
                             std::optional<std::chrono::steady_clock::duration> sinceConnected);

}  // namespace twk

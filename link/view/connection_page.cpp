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

}  // namespace

const std::string& lampColor() { return shownColor; }
const std::string& lampText() { return shownText; }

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
  if (change.dashLine) setText(dashStatusLine, *change.dashLine);
}

}  // namespace twk

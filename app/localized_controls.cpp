/*
 * Keeps two records of the controls made from a text key: a map from control to key, and a list of
 * handles in the order they were first registered. The create functions make a control with the
 * text of its key and register it, so both records grow together, and they are cleared together.
 */
#include "app/localized_controls.h"

#include <vector>

#include "services/text_tables.h"
#include "app/ui_ops.h"

namespace twk {

namespace {

std::map<platform::Handle, std::string> keyed;
// Creation order, so the first control of a key is found again.
std::vector<platform::Handle> order;

}  // namespace

void registerLocalized(platform::Handle control, std::string_view key) {
  if (control == 0) return;
  // Registering a control again replaces its key but keeps its place in order, so no handle is
  // listed twice.
  if (keyed.insert_or_assign(control, std::string(key)).second) order.push_back(control);
}

const std::map<platform::Handle, std::string>& localizedControls() { return keyed; }

void clearLocalizedControls() {
  keyed.clear();
  order.clear();
}

platform::Handle localizedControlForKey(std::string_view key) {
  for (platform::Handle h : order) {
    // at() finds an entry for each handle, as order only holds handles put into keyed first.
    if (keyed.at(h) == key) return h;
  }
  return 0;
}

platform::Handle createLStatic(platform::Handle parent, std::string_view key, int x, int y, int width, int height) {
  platform::Handle h = createControl("STATIC", tr(key), 0x50000000u, 0, 0, parent, x, y, width, height);
  registerLocalized(h, key);
  return h;
}

platform::Handle createLButton(platform::Handle parent, std::string_view key, int id, int x, int y, int width,
                               int height, uint32_t extraStyle) {
  platform::Handle h =
      createControl("BUTTON", tr(key), extraStyle | 0x50010000u, 0, id, parent, x, y, width, height);
  registerLocalized(h, key);
  return h;
}

}  // namespace twk

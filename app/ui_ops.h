#pragma once
// The shared user-interface operations: thin wrappers over single window-system
// calls that every part showing something goes through. Texts are UTF-8; every
// operation on a control of 0 does nothing.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "services/dialogs.h"
#include "platform/window_system.h"

namespace twk {

using platform::Handle;

Handle createControl(std::string_view className, std::string_view text, uint32_t style, uint32_t exStyle, int id,
                     Handle parent, int x, int y, int width, int height);
// Writes the text only when it differs; true when it wrote (a static repaints itself then).
bool setText(Handle control, std::string_view text);
std::string getText(Handle control);
void comboAdd(Handle combo, std::string_view text);
std::string comboSelectedText(Handle combo, const std::vector<std::string>& texts);
void listAdd(Handle list, std::string_view text);
void listInsert(Handle list, int index, std::string_view text);
void listClear(Handle list);

platform::LResult sendMessage(Handle control, uint32_t message, platform::WParam wParam, platform::LParam lParam);
void setControlFont(Handle control, Handle font);
// The text in the first of the fonts that fits it into width, or in the last
// one when none does; a font of 0 cannot be measured and counts as fitting.
void setFittedText(Handle control, std::string_view text, int width, std::initializer_list<Handle> fonts);
// The text in the first of the fonts in which, broken into lines as the
// control breaks it, it fits the control's client area; the last one when
// none does. A font of 0 cannot be measured and counts as fitting.
void setTextInBox(Handle control, std::string_view text, std::initializer_list<Handle> fonts);
void invalidateControl(Handle control);

// A list filled row by row repaints (and under some window systems rescrolls)
// on every row: while this lives, the control is not redrawn; it is painted
// once at the end.
class RedrawPaused {
 public:
  explicit RedrawPaused(Handle control);
  ~RedrawPaused();
  RedrawPaused(const RedrawPaused&) = delete;
  RedrawPaused& operator=(const RedrawPaused&) = delete;

 private:
  Handle control_;
};
void move(Handle control, int x, int y, int width, int height);
void showControl(Handle control, bool visible);
void enableControl(Handle control, bool enabled);

// The three-column VITALS list view.
Handle createVitalsList(Handle parent, int x, int y, int width, int height);
std::array<std::string, 3> vitalsColumnTitles();
struct VitalsColumnWidths {
  int name, value, description;
};
VitalsColumnWidths vitalsColumnWidths(int width);
void vitalsConfigureColumns(Handle list, int width, bool insert);
void vitalsAddRow(Handle list, int index, std::string_view name, std::string_view value, std::string_view description);
// Row index shows these texts: a row not there yet is added (rows are added
// in order), a row there has only its changed cells rewritten.
void vitalsSetRow(Handle list, int index, std::string_view name, std::string_view value, std::string_view description);
int vitalsRowCount(Handle list);
// Deletes the rows from index count on.
void vitalsKeepRows(Handle list, int count);
void vitalsUpdateColumns(int width);

}  // namespace twk

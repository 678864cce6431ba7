/*
 * Wraps the window-system calls that create, fill, place and show controls, and leaves out those
 * that would change nothing. Several operations therefore read the present text, font, place or
 * visibility before they write. The two fitting functions measure a text font by font and then
 * hand the choice to setControlFont and setText. The vitals functions build and refresh a
 * three-column list on the same principle, cell by cell. Fonts come from shared handles and must
 * be created before the controls meant to have them.
 */
#include "app/ui_ops.h"

#include <unordered_map>

#include "app/controls.h"
#include "app/main_window.h"
#include "services/language.h"
#include "app/theme.h"
#include "platform/win_messages.h"

namespace twk {
namespace {
using platform::ws;
}  // namespace

Handle createControl(std::string_view className, std::string_view text, uint32_t style, uint32_t exStyle, int id,
                     Handle parent, int x, int y, int width, int height) {
  const Handle h = ws().createWindow(exStyle, className, text, style, x, y, width, height, parent, id);
  // While defaultGUIFont is still 0 the control keeps the font the system gave it. The closing 1
  // asks for a redraw at once.
  if (h && defaultGUIFont) ws().sendMessage(h, win::WM_SETFONT, defaultGUIFont, 1);
  return h;
}

// Rewriting a text or a place repaints the control even when nothing
// changed, and pages rewrite theirs on every tick: only a change is made.
bool setText(Handle control, std::string_view text) {
  if (!control || getText(control) == text) return false;
  ws().setWindowText(control, text);
  return true;
}

std::string getText(Handle control) {
  if (!control) return {};
  const int length = ws().windowTextLength(control);
  if (length <= 0) return {};
  return ws().windowText(control, length);
}

void comboAdd(Handle combo, std::string_view text) {
  if (combo) ws().sendTextMessage(combo, win::CB_ADDSTRING, 0, text);
}

// The texts must stand in the same order as the combo's entries, because its index is used
// directly. No selection (-1), a combo of 0 and an index past the end all give the first text:
// with three texts, index 3 gives texts[0].
std::string comboSelectedText(Handle combo, const std::vector<std::string>& texts) {
  if (texts.empty()) return {};
  const auto index = combo ? ws().sendMessage(combo, win::CB_GETCURSEL, 0, 0) : -1;
  if (index >= 0 && index < static_cast<platform::LResult>(texts.size())) return texts[static_cast<std::size_t>(index)];
  return texts.front();
}

void listAdd(Handle list, std::string_view text) {
  if (list) ws().sendTextMessage(list, win::LB_ADDSTRING, 0, text);
}

void listInsert(Handle list, int index, std::string_view text) {
  // Unlike LB_ADDSTRING, this message does not sort the line into place, and an index of -1 puts
  // it at the end.
  if (list) ws().sendTextMessage(list, win::LB_INSERTSTRING, static_cast<platform::WParam>(index), text);
}

void listClear(Handle list) {
  if (list) ws().sendMessage(list, win::LB_RESETCONTENT, 0, 0);
}

platform::LResult sendMessage(Handle control, uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  return control ? ws().sendMessage(control, message, wParam, lParam) : 0;
}

// A new font repaints the control at once: the same font again is left alone.
void setControlFont(Handle control, Handle font) {
  if (!control || !font || static_cast<Handle>(ws().sendMessage(control, win::WM_GETFONT, 0, 0)) == font) return;
  ws().sendMessage(control, win::WM_SETFONT, font, 1);
}

// The first fitting font wins, so callers list the preferred, usually largest, font first. If a
// text measures 120, 95 and 80 pixels in three fonts and width is 100, the second is taken.
void setFittedText(Handle control, std::string_view text, int width, std::initializer_list<Handle> fonts) {
  if (!control || fonts.size() == 0) return;
  Handle chosen = *(fonts.end() - 1);
  for (Handle font : fonts) {
    if (!font || ws().textWidth(font, text) <= width) {
      chosen = font;
      break;
    }
  }
  setControlFont(control, chosen);
  setText(control, text);
}

void setTextInBox(Handle control, std::string_view text, std::initializer_list<Handle> fonts) {
  if (!control || fonts.size() == 0) return;
  platform::Rect box;
  Handle chosen = *(fonts.end() - 1);
  // When the client area cannot be read or is empty, nothing is measured and the last font stands.
  if (ws().clientRect(control, box) && box.right > 0 && box.bottom > 0) {
    for (Handle font : fonts) {
      if (!font || ws().textHeight(font, text, box.right - box.left) <= box.bottom - box.top) {
        chosen = font;
        break;
      }
    }
  }
  setControlFont(control, chosen);
  setText(control, text);
}

void invalidateControl(Handle control) {
  if (control) ws().invalidate(control, true);
}

namespace {
// A control the window system gives another size than asked (a combo box
// keeps its closed height, the asked one being its dropped list's): what was
// asked and what it got, so that asking the same again moves nothing.
struct AdjustedPlace {
  platform::Rect asked, got;
};
std::unordered_map<Handle, AdjustedPlace>& adjustedPlaces() {
  static std::unordered_map<Handle, AdjustedPlace> places;  // window thread only
  return places;
}
}  // namespace

// Say a combo box is asked for 10, 10, 150 by 200 and gets a height of 24. The record holds asked
// {10, 10, 160, 210} and got {10, 10, 160, 34}, so the same request later returns early. If
// something else has moved the control since, its rectangle no longer equals got and the move is
// made again.
void move(Handle control, int x, int y, int width, int height) {
  if (!control) return;
  const platform::Rect asked{x, y, x + width, y + height};
  platform::Rect r;
  const bool known = ws().windowRect(control, r);
  if (known && r == asked) return;
  auto& adjusted = adjustedPlaces();
  const auto it = adjusted.find(control);
  if (known && it != adjusted.end() && it->second.asked == asked && it->second.got == r) return;
  ws().moveWindow(control, x, y, width, height, true);
  if (ws().windowRect(control, r) && r != asked) {
    // Read back after the move, because just then is it known whether the system kept the asked
    // size.
    adjusted[control] = {asked, r};
  } else if (it != adjusted.end()) {
    // The control now lies exactly as asked, or its place cannot be read, so the old record no
    // longer holds.
    adjusted.erase(control);
  }
}

// A page switch goes through every control of two pages, most already as
// they should be; each real show or hide costs the window system a round trip.
void showControl(Handle control, bool visible) {
  if (!control || ws().visibleFlag(control) == visible) return;
  // Styled before it appears, so that its first paint is already in the current theme.
  if (visible) styleBeforeShown(control);
  ws().showWindow(control, visible ? win::SW_SHOW : win::SW_HIDE);
}

RedrawPaused::RedrawPaused(Handle control) : control_(control) {
  if (control_) ws().sendMessage(control_, win::WM_SETREDRAW, 0, 0);
}

// Turning redraw on again does not paint what changed during the pause; the invalidate does that.
RedrawPaused::~RedrawPaused() {
  if (!control_) return;
  ws().sendMessage(control_, win::WM_SETREDRAW, 1, 0);
  invalidateControl(control_);
}

void enableControl(Handle control, bool enabled) {
  if (control) ws().enableWindow(control, enabled);
}

Handle createVitalsList(Handle parent, int x, int y, int width, int height) {
  const Handle list = createControl("SysListView32", "", 0x5080000D, 0, 0, parent, x, y, width, height);
  if (list) ws().sendMessage(list, win::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 0x10021);
  // Replaces the default font createControl has just set. The columns are inserted here, once;
  // later calls with insert false change them in place.
  if (list && bodyFont) ws().sendMessage(list, win::WM_SETFONT, bodyFont, 1);
  vitalsConfigureColumns(list, width, true);
  return list;
}

// Languages 1 and 4 share the English titles, and a number without a case gets the Polish ones.
std::array<std::string, 3> vitalsColumnTitles() {
  switch (languageIndex()) {
    case 1:
    case 4: return {"Parameter", "Value", "Description"};
    case 2: return {"Parameter", "Wert", "Beschreibung"};
    case 3: return {"Параметр", "Значение", "Описание"};
    default: return {"Parametr", "Wartość", "Opis"};
  }
}

// The last column takes what rounding leaves, less 8 pixels: 1000 gives 280, 200 and 512. Below
// 600 the widths stay at 168, 120 and 304, so the columns can be wider than the list.
VitalsColumnWidths vitalsColumnWidths(int width) {
  if (width < 600) width = 600;
  const int first = width * 28 / 100;
  const int second = width * 20 / 100;
  return {first, second, width - first - second - 8};
}

// The titles are fetched on each call, so an update of the widths also brings the headings into
// the current language.
void vitalsConfigureColumns(Handle list, int width, bool insert) {
  if (!list) return;
  const auto w = vitalsColumnWidths(width);
  const auto titles = vitalsColumnTitles();
  const int widths[3] = {w.name, w.value, w.description};
  for (int i = 0; i < 3; ++i) ws().listViewColumn(list, i, widths[i], titles[static_cast<std::size_t>(i)], insert);
}

void vitalsAddRow(Handle list, int index, std::string_view name, std::string_view value, std::string_view description) {
  // The row must exist before its second and third cells can be set; the insert itself brings the
  // first.
  if (!list) return;
  ws().listViewInsertItem(list, index, name);
  ws().listViewSetItemText(list, index, 1, value);
  ws().listViewSetItemText(list, index, 2, description);
}

// Every rewritten cell costs the list a round of notifications: a refresh
// rewrites only what changed.
void vitalsSetRow(Handle list, int index, std::string_view name, std::string_view value, std::string_view description) {
  if (!list) return;
  // An index equal to the row count adds the next row. One further on would not work: a list view
  // puts such a row at its end, and the cell texts would then be meant for a row that is not
  // there.
  if (index >= vitalsRowCount(list)) {
    vitalsAddRow(list, index, name, value, description);
    return;
  }
  const std::string_view texts[3] = {name, value, description};
  for (int sub = 0; sub < 3; ++sub) {
    const std::string cur = ws().listViewItemText(list, index, sub);
    if (cur != texts[sub]) ws().listViewSetItemText(list, index, sub, texts[sub]);
  }
}

int vitalsRowCount(Handle list) {
  return list ? static_cast<int>(ws().sendMessage(list, win::LVM_GETITEMCOUNT, 0, 0)) : 0;
}

void vitalsKeepRows(Handle list, int count) {
  if (!list) return;
  // Deletes from the end, so the indices of rows still to go do not shift: with 5 rows and a count
  // of 3, row 4 goes first, then row 3. A count at or above the present number deletes nothing.
  for (int n = vitalsRowCount(list); n > count; --n) {
    ws().sendMessage(list, win::LVM_DELETEITEM, static_cast<platform::WParam>(n - 1), 0);
  }
}

void vitalsUpdateColumns(int width) { vitalsConfigureColumns(vitalsList, width, false); }

}  // namespace twk

/*
 * Turns table rows into window controls. createRows walks a table in order and passes each row to
 * createFromRow, which picks the window class and style bits from the row's look, then sets the
 * font and stores the handle where the row asks. Keyed rows hand over a text key instead of
 * finished text, so their caption comes from the current language.
 */
#include "app/control_rows.h"

#include "app/localized_controls.h"
#include "services/text_tables.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"

namespace twk {
namespace {

// Controls made through create() start out visible, so a caller that wants one hidden has to hide
// it afterwards.
constexpr uint32_t kChild = win::WS_CHILD | win::WS_VISIBLE;

platform::Handle fontFor(FontRole role) {
  switch (role) {
    case FontRole::Title: return titleFont;
    case FontRole::Heading: return headingFont;
    case FontRole::Bold: return boldFont;
    case FontRole::Value: return valueFont;
    case FontRole::Body: return bodyFont;
    case FontRole::Small: return smallFont;
    case FontRole::Default: break;
  }
  return 0;
}

platform::Handle create(std::string_view className, std::string_view text, uint32_t style, const ControlRow& row,
                        platform::Handle parent) {
  const Box& r = row.rect;
  return createControl(className, text, kChild | style, 0, row.id, parent, r.x, r.y, r.width, r.height);
}

}  // namespace

platform::Handle createFromRow(platform::Handle parent, const ControlRow& row) {
  const Box& r = row.rect;
  platform::Handle h = 0;
  switch (row.look) {
    case Look::Static:
      h = create("STATIC", row.text, row.style, row, parent);
      break;
    case Look::KeyedStatic:
      if (row.style == 0 && row.id == 0) {
        h = createLStatic(parent, row.text, r.x, r.y, r.width, r.height);
      } else {
        h = create("STATIC", tr(row.text), row.style, row, parent);
        registerLocalized(h, row.text);
      }
      break;
    case Look::TileButton:
      h = create("BUTTON", row.text, win::BS_PUSHBUTTON | row.style, row, parent);
      break;
    case Look::KeyedButton:
      h = createLButton(parent, row.text, row.id, r.x, r.y, r.width, r.height, win::BS_PUSHBUTTON | row.style);
      break;
    case Look::Combo:
      h = create("COMBOBOX", "", win::WS_TABSTOP | win::CBS_DROPDOWNLIST | win::CBS_HASSTRINGS | row.style, row,
                 parent);
      for (std::string_view item : row.items) comboAdd(h, item);
      // The items must be in the list first, because selecting an index that does not exist clears
      // the selection. -1 leaves the combo without one.
      if (row.selected >= 0) sendMessage(h, win::CB_SETCURSEL, static_cast<platform::WParam>(row.selected), 0);
      break;
    case Look::Edit:
    case Look::PasswordEdit:
    case Look::ReadOnlyEdit: {
      uint32_t style = win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL | row.style;
      if (row.look == Look::PasswordEdit) style |= win::ES_PASSWORD;
      if (row.look == Look::ReadOnlyEdit) style |= win::ES_READONLY;
      h = create("EDIT", row.text, style, row, parent);
      break;
    }
    case Look::ListBox:
      h = create("LISTBOX", "",
                 win::WS_BORDER | win::WS_VSCROLL | win::WS_HSCROLL | win::LBS_NOINTEGRALHEIGHT | win::LBS_NOTIFY |
                     row.style,
                 row, parent);
      break;
    case Look::VitalsList:
      h = createVitalsList(parent, r.x, r.y, r.width, r.height);
      break;
  }
  if (h && row.font != FontRole::Default) setControlFont(h, fontFor(row.font));
  // Written even when creation failed, so the variable then holds 0 and not the handle of an
  // earlier control.
  if (row.heldIn) *row.heldIn = h;
  return h;
}

void createRows(platform::Handle parent, std::span<const ControlRow> rows, std::vector<platform::Handle>& list) {
  // A failed row still adds its 0, which keeps list positions in step with row positions;
  // createPage relies on that.
  for (const ControlRow& row : rows) list.push_back(createFromRow(parent, row));
}

}  // namespace twk

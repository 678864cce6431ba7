#pragma once
// One row of a control table: what a control is, where it starts and which
// handle keeps it. The control tree is built by walking such tables.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/layout_geometry.h"
#include "platform/win_messages.h"
#include "platform/window_system.h"

namespace twk {

enum class Look : uint8_t {
  Static,       // static with the row's style bits
  KeyedStatic,  // static whose text is the text of a key
  TileButton,   // push button without tab stop
  KeyedButton,  // push button with tab stop, text of a key
  Combo,        // drop-down list
  Edit,
  PasswordEdit,
  ReadOnlyEdit,
  ListBox,
  VitalsList,  // the three-column list view
};

enum class FontRole : uint8_t { Default, Title, Heading, Bold, Value, Body, Small };

// The settings sub-panel a control also belongs to.
enum class Panel : uint8_t { None, Brightness, AdminLogin, AdminReset, Admin };

// Style bits the tables share.
inline constexpr uint32_t kCentred = win::SS_CENTER | win::SS_CENTERIMAGE;
inline constexpr uint32_t kBordered = win::WS_BORDER;

struct ControlRow {
  Look look = Look::Static;
  uint32_t style = 0;      // style bits beyond those of the look
  int id = 0;              // command identifier, 0 for none
  std::string_view text;   // the key of keyed looks, else the first text
  FontRole font = FontRole::Default;
  Box rect;
  platform::Handle* heldIn = nullptr;
  Panel panel = Panel::None;
  std::span<const std::string_view> items = {};  // combo rows
  int selected = -1;                              // combo selection
};

// Creates one control under parent (0 when creation failed).
platform::Handle createFromRow(platform::Handle parent, const ControlRow& row);

// Creates every row in order, appending each control to list.
void createRows(platform::Handle parent, std::span<const ControlRow> rows, std::vector<platform::Handle>& list);

}  // namespace twk

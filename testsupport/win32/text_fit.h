#pragma once
// Windows tests: whether every text of the real window fits its control, as
// the control draws it (its own font; one line or word-wrapped as its style
// says), on every sidebar page of the workspace shown and in every language.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/win32/desktop_session.h"

namespace twk::testing {

struct TextMisfit {
  int id = 0;
  std::string className, text;
  int x = 0, y = 0;                  // the control's place in the window's client area
  int boxWidth = 0, boxHeight = 0;   // its client area
  int needWidth = 0, needHeight = 0; // what its text takes
  bool lineBreakOnOneLine = false;   // a control that draws one line shows its text's line break as a box
};

// Every visible static and button of the window with a text that does not
// fit its client area, or that draws on one line a text with a line break.
// Controls without a size are not looked at. Run it on the window thread.
std::vector<TextMisfit> misfitTexts(HWND window);

// "control 0 (Static at 440,78) "text": box 180x28, text 208x18"
std::string describeMisfit(const TextMisfit& m);

// Every visible control of the window that reaches outside its client area,
// and every two visible controls that overlap, one line each. A control may
// lie wholly inside a frame (a bordered static or a picture): the stat cards,
// the lamps with the VIN badge, the pack picture under the tiles. Controls
// without a size are not looked at. Run it on the window thread.
std::vector<std::string> misplacedControls(HWND window);

// Every visible text (a control's own, a list's rows) with a character that
// the font its control draws it in has no glyph for (it would show as an
// empty box), one line each. Run it on the window thread.
std::vector<std::string> textsWithMissingGlyphs(HWND window);

// All three of the above for the window as it is now, one line each. Run it
// on the window thread.
std::vector<std::string> faultsInSight(HWND window);

// The window dragged to its least size (the window system holds it there);
// its client size. Run it on the window thread.
SIZE dragToLeastSize(HWND window);

// A state of the window the walk below looks at too, on the battery page:
// enter and leave run on the window thread, around the look.
struct WindowState {
  std::string name;
  std::function<void()> enter, leave;
};

// Shows every sidebar page of the workspace (and the settings page's two
// panels that need no password), then each of the states, in each of the
// five languages, with the window as made, 1050 pixels wide (the narrowest
// the program makes it on a screen wide enough) and at the least size it
// lets a person drag it to, and names every text that does not fit, every
// control outside the window or over another and every character drawn
// without a glyph: make, size, language, page, control and sizes. Then each
// battery view the workspace shows as batteryPageThatDoesNotHold walks it.
// Ends with the window as it was, in Polish, on the battery page. With
// pages (sidebar commands), only those of them that the workspace has.
std::vector<std::string> textsThatDoNotFit(DesktopSession& s, const std::string& make,
                                           const std::vector<WindowState>& states = {},
                                           const std::vector<int>& pages = {});

// The battery page of a sidebar command (1002, or 1003 for the Tesla
// workspace's legacy S/X view) at every width from the least the window lets
// a person drag it to up to the width as made, at most 50 pixels apart, at the
// least height in every language and as made in Polish: every text that does not fit,
// every control outside the window or over another (a tile under the next
// column's, say), every character without a glyph and every tile or caption of
// the view not shown. Ends with the window as made, in Polish, on that page.
// With TWK_WALK_SCREENSHOTS set, a picture of each size in Polish:
// screenshots\walk_<make>_<view>_<client size>.png.
std::vector<std::string> batteryPageThatDoesNotHold(DesktopSession& s, const std::string& make, int page = 1002);

// The battery page in a language as "screenshots\<name>.png"; Polish again afterwards.
bool shootBatteryPageIn(DesktopSession& s, const std::string& name, int language);

// The battery page (its sidebar command: 1002, or 1003 for the legacy S/X
// view) in the dark theme as "screenshots\<name>.png"; the theme is light
// again afterwards and the program folder unchanged. False when the picture
// was not written.
// whileDark runs on the test's thread with the dark theme in force.
bool shootBatteryPageDark(DesktopSession& s, const std::string& name, int page = 1002,
                          const std::function<void()>& whileDark = {});

}  // namespace twk::testing

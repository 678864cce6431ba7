#pragma once
// Windows tests: what the real window shows, page by page: the text of every
// visible static and button and the items of every visible combo.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/win32/desktop_session.h"

namespace twk::testing {

struct ShownText {
  int id = 0;
  std::string className;
  int x = 0, y = 0;  // its place in the window's client area
  std::string text;  // a combo's items joined by " | "
};

// "control 1702 (Button at 965,78)"
std::string describeControl(const ShownText& t);

// Every visible static, button and combo of the window with a text. Run it on
// the window thread.
std::map<HWND, ShownText> visibleTexts(HWND window);

struct PageTexts {
  std::string page;
  std::map<HWND, ShownText> texts;
};

// Shows each sidebar page of the workspace (the sidebar commands whose
// buttons are visible), in sidebar order, and takes what it shows.
std::vector<PageTexts> textsOfEveryPage(DesktopSession& s);

// A choice in the language combo, as a person makes it, once the window has handled it.
void selectLanguage(DesktopSession& s, int language);

// Shows a sidebar page (its command), once the window has handled it.
void openSidebarPage(DesktopSession& s, int command);

}  // namespace twk::testing

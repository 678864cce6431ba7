/*
 * Repeats Windows API numbers as typed constants in a namespace of their own and adds the
 * program's private messages on top of WM_APP. The system numbers are fixed by the Windows
 * interface and must match it exactly. windows.h defines many of these names as macros, so
 * including it before this header would replace the names in these declarations with numbers.
 */
#pragma once
// Window-system numbers the program's logic uses (messages, styles, flags), so
// that portable code can speak to the window procedure without the system headers.
#include <cstdint>

namespace twk::win {

constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETREDRAW = 0x000B;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUERYENDSESSION = 0x0011;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ENDSESSION = 0x0016;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_SETFONT = 0x0030;
constexpr uint32_t WM_GETFONT = 0x0031;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
// Start of the range Windows leaves to applications; the messages below run from 0x8001 to 0x8005,
// and a new one needs an unused offset.
constexpr uint32_t WM_APP = 0x8000;

constexpr uint32_t WM_APP_STATUS = WM_APP + 1;
constexpr uint32_t WM_APP_USB = WM_APP + 2;
constexpr uint32_t WM_APP_BRAND_PROGRESS = WM_APP + 3;
constexpr uint32_t WM_APP_BRAND_RESULT = WM_APP + 4;
// Sent by a task: lParam points to a std::function<void()> run on the window thread.
constexpr uint32_t WM_APP_RUN = WM_APP + 5;

// Combo box and list box messages are separate sets: adding a string is 0x0143 for one and 0x0180
// for the other.
constexpr uint32_t CB_ADDSTRING = 0x0143;
constexpr uint32_t CB_GETCURSEL = 0x0147;
constexpr uint32_t CB_RESETCONTENT = 0x014B;
constexpr uint32_t CB_SETCURSEL = 0x014E;
constexpr uint32_t CB_SETMINVISIBLE = 0x1701;
constexpr uint32_t LB_ADDSTRING = 0x0180;
constexpr uint32_t LB_INSERTSTRING = 0x0181;
constexpr uint32_t LB_DELETESTRING = 0x0182;
constexpr uint32_t LB_RESETCONTENT = 0x0184;
constexpr uint32_t LB_SETTOPINDEX = 0x0197;
constexpr uint32_t LB_GETCOUNT = 0x018B;
constexpr uint32_t LB_GETTOPINDEX = 0x018E;
constexpr uint32_t LB_GETCURSEL = 0x0188;
constexpr uint32_t LB_SETCURSEL = 0x0186;
constexpr uint32_t STM_SETIMAGE = 0x0172;

// List view messages count from 0x1000, so 0x1036 is offset 0x36.
constexpr uint32_t LVM_GETITEMCOUNT = 0x1004;
constexpr uint32_t LVM_DELETEITEM = 0x1008;
constexpr uint32_t LVM_DELETEALLITEMS = 0x1009;
constexpr uint32_t LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;

// Window styles use the upper 16 bits and can be joined by OR; the lower 16 belong to the
// control's class.
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;

// The low five bits of a static control's style hold one type, not flags. SS_BITMAP & SS_ICON is 2
// although the types differ, so mask with 0x1F and compare.
constexpr uint32_t SS_LEFT = 0x0;
constexpr uint32_t SS_CENTER = 0x1;
constexpr uint32_t SS_ICON = 0x3;
constexpr uint32_t SS_BITMAP = 0xE;
constexpr uint32_t SS_REALSIZECONTROL = 0x40;
constexpr uint32_t SS_CENTERIMAGE = 0x200;
constexpr uint32_t BS_PUSHBUTTON = 0x0;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t CBS_DROPDOWNLIST = 0x3;
// The same bit as SS_CENTERIMAGE; such a value has meaning only for its own control class.
constexpr uint32_t CBS_HASSTRINGS = 0x200;
constexpr uint32_t ES_PASSWORD = 0x20;
constexpr uint32_t ES_AUTOHSCROLL = 0x80;
constexpr uint32_t ES_READONLY = 0x800;
constexpr uint32_t LBS_NOTIFY = 0x1;
constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x100;
// Made of 0x00CF0000, 0x10000000 and 0x04000000.
constexpr uint32_t MAIN_WINDOW_STYLE = 0x14CF0000;  // WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS

constexpr uint32_t MB_YESNO = 0x04;
// The icons are values of one field: 0x30 contains the bit of 0x10, so use one of them at a time.
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// Compared with what a message box returns, hence int and not a flag.
constexpr int IDYES = 6;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr uint32_t ICC_LISTVIEW_CLASSES = 0x1;

}  // namespace twk::win

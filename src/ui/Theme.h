#pragma once
// The colour scheme the user has chosen for applications, and the system's
// own dark drawing where it has one.
//
// High contrast wins over everything: its colours are the system colours.
// Otherwise the apps theme of the personalisation settings decides (a value
// of 0 means dark; a missing value, any other value or a missing key light).

#include <windows.h>

namespace ui {

enum ColourScheme : int { LightScheme = 0, DarkScheme = 1, HighContrastScheme = 2, ColourSchemeCount = 3 };

// Where the apps theme is kept, under HKEY_CURRENT_USER.
inline constexpr wchar_t PersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr wchar_t AppsUseLightThemeValue[] = L"AppsUseLightTheme";

bool HighContrastOn();
// Replaces the system's answer to whether high contrast is on, for tests on
// systems that cannot switch it; null gives the system's answer again.
using HighContrastQuery = bool (*)();
void SetHighContrastQuery(HighContrastQuery query);
// Read afresh at every call.
ColourScheme CurrentColourScheme();

// The colours owner-drawn menu items paint with. The light and high contrast
// schemes take the system colours of the moment.
struct MenuColours {
  COLORREF menu;       // an item's background
  COLORREF highlight;  // a selected item's background
  COLORREF text;
  COLORREF highlight_text;  // on highlight
  COLORREF disabled_text;
};
MenuColours MenuColoursFor(ColourScheme scheme);

// The colours of a window's pages (forms, their panels and controls). The
// light and high contrast schemes take the system colours of the moment.
struct PageColours {
  COLORREF face;         // pages, labels, boxes
  COLORREF text;         // on face
  COLORREF window;       // lists, edits, entry fields
  COLORREF window_text;  // on window
  COLORREF highlight;    // a selected entry's background
  COLORREF highlight_text;
  COLORREF grey_text;  // disabled text
};
PageColours PageColoursFor(ColourScheme scheme);

// Has the system draw a control in its dark theme (SetWindowTheme with
// "DarkMode_Explorer", or dark_class) or in its usual one, where the system
// has dark control themes (Windows 10 1809 and later); elsewhere nothing
// happens, and the control's colours are its owner's to give.
void FollowDarkControlTheme(HWND control, ColourScheme scheme, const wchar_t* dark_class = L"DarkMode_Explorer");

// Has the system draw the process's own menus (the shell's context menus
// among them) and the title bar of window dark or light. Only where the
// system has these (Windows 10 1903 and later); elsewhere, and wherever a
// call fails, nothing happens. window may be null.
void FollowSystemDarkMode(ColourScheme scheme, HWND window);

}  // namespace ui

#pragma once
// What the benchmarks know of the bare tray program (bare_tray.cpp).
#include <windows.h>

namespace bench {

// The class of its one window, which holds the icon.
inline constexpr wchar_t kBareTrayClass[] = L"PathwickBenchBareTray";
// The command of its "Exit" item.
inline constexpr WORD kBareExitCommand = 1;
// Started with "/window": the class and client size of the window it shows
// (the settings window's client size at 96 DPI).
inline constexpr wchar_t kBareShownClass[] = L"PathwickBenchBareShown";
inline constexpr int kBareShownWidth = 459;
inline constexpr int kBareShownHeight = 314;

}  // namespace bench

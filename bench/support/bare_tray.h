#pragma once
// What the benchmarks know of the bare tray program (bare_tray.cpp).
#include <windows.h>

namespace bench {

// The class of its one window, which holds the icon.
inline constexpr wchar_t kBareTrayClass[] = L"PathwickBenchBareTray";
// The command of its "Exit" item.
inline constexpr WORD kBareExitCommand = 1;

}  // namespace bench

#pragma once
// The screen's font names: "Default" and every face name that the screen
// device enumerates for all character sets, each once, sorted without regard
// to case by the user's locale. Built once, on first use.

#include <string>
#include <vector>

namespace ui {

const std::vector<std::wstring>& ScreenFonts();
// Whether the list holds the name, compared without regard to case.
bool ScreenFontInstalled(const std::wstring& name);

}  // namespace ui

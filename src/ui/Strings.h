#pragma once
// Small string helpers shared by every layer.

#include <string>
#include <string_view>

namespace ui {

std::string ToUtf8(std::wstring_view s);
std::wstring FromUtf8(std::string_view s);
// Locale-aware, case-insensitive comparison of the user's default locale
// (CompareStringW with LOCALE_USER_DEFAULT and NORM_IGNORECASE): <0, 0, >0.
int CompareTextLocale(std::wstring_view a, std::wstring_view b);
// Only the letters a-z folded to A-Z, nothing else.
std::wstring AsciiUpper(std::wstring_view s);
std::wstring AsciiLower(std::wstring_view s);
// Removes the first "&" only (menu texts compare as shown, "A&&B" -> "A&B").
std::wstring StripFirstAmpersand(std::wstring_view s);
// Removes leading and trailing characters of code 32 or less.
std::wstring TrimControl(std::wstring_view s);

}  // namespace ui

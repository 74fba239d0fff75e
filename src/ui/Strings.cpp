/*
 * Converts between UTF-16 and UTF-8, and compares, folds and trims text without changing the
 * caller's string. The two conversions follow one pattern: measure, allocate, convert.
 */
#include "ui/Strings.h"

#include <windows.h>

namespace ui {

std::string ToUtf8(std::wstring_view s) {
  // The system conversion treats a length of 0 as an error, so empty text returns early.
  if (s.empty()) return {};
  // The explicit length means that no terminating zero is counted or written.
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FromUtf8(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

int CompareTextLocale(std::wstring_view a, std::wstring_view b) {
  int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                         static_cast<int>(b.size()));
  // The system answers 1, 2 or 3 for less, equal or greater; subtracting 2 gives -1, 0 or 1.
  return r - CSTR_EQUAL;
}

std::wstring AsciiUpper(std::wstring_view s) {
  std::wstring out(s);
  for (auto& c : out)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return out;
}

std::wstring AsciiLower(std::wstring_view s) {
  std::wstring out(s);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return out;
}

std::wstring StripFirstAmpersand(std::wstring_view s) {
  std::wstring out(s);
  auto p = out.find(L'&');
  if (p != std::wstring::npos) out.erase(p, 1);
  return out;
}

// Inner blanks stay: " a b\t" gives b = 1 and e = 4, hence "a b". Text of blanks alone becomes
// empty.
std::wstring TrimControl(std::wstring_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= 32) ++b;
  while (e > b && s[e - 1] <= 32) --e;
  return std::wstring(s.substr(b, e - b));
}

}  // namespace ui

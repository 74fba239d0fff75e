/*
 * Builds the font list on the first call and answers every later question from that same list.
 * ScreenFonts has CollectFace gather names from the screen device, then sorts them and drops
 * repeats; ScreenFontInstalled searches the result with the same comparison.
 */
#include "ui/Screen.h"

#include <windows.h>

#include <algorithm>

#include "ui/Strings.h"

namespace ui {
namespace {

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
  std::wstring face = font->lfFaceName;
  // The enumeration gives a face once per character set, one after another.
  if (names->empty() || CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, names->back().c_str(), -1,
                                       face.c_str(), -1) != CSTR_EQUAL)
    names->push_back(face);
  // A non-zero result keeps the enumeration going.
  return 1;
}

}  // namespace

const std::vector<std::wstring>& ScreenFonts() {
  static const std::vector<std::wstring> fonts = [] {
    std::vector<std::wstring> names;
    names.push_back(L"Default");
    HDC dc = GetDC(nullptr);
    LOGFONTW lf{};
    // With the face name left empty, this character set makes the enumeration cover all faces.
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &lf, CollectFace, reinterpret_cast<LPARAM>(&names), 0);
    ReleaseDC(nullptr, dc);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::wstring& a, const std::wstring& b) { return CompareTextLocale(a, b) < 0; });
    // CollectFace compares neighbours only; sorting first brings the remaining repeats together.
    // The stable sort keeps the spelling found first.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::wstring& a, const std::wstring& b) { return CompareTextLocale(a, b) == 0; }),
                names.end());
    return names;
  }();
  return fonts;
}

bool ScreenFontInstalled(const std::wstring& name) {
  const auto& fonts = ScreenFonts();
  return std::any_of(fonts.begin(), fonts.end(),
                     [&](const std::wstring& f) { return CompareTextLocale(f, name) == 0; });
}

}  // namespace ui

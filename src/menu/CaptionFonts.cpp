// Caption faces for other scripts (menu/CaptionFonts.h). The glyph test is
// GetGlyphIndicesW with GGI_MARK_NONEXISTING_GLYPHS on the face actually
// selected, so a face the font mapper replaced by another is judged by the
// one it got. The installed faces' Unicode ranges are read once, the first
// time a caption needs more than the linked faces have.
#include "menu/CaptionFonts.h"

#include <algorithm>

#include "ui/Registry.h"

namespace captionfonts {

namespace {

constexpr wchar_t SystemLinkKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";

struct ScriptRange {
  wchar_t first, last;
  const wchar_t* name;
};
// The scripts whose characters a face tends to have all or none of; any
// other character is named by its block of 128.
constexpr ScriptRange Scripts[] = {
    {0x0370, 0x03FF, L"Greek"},    {0x1F00, 0x1FFF, L"Greek"},  {0x0400, 0x052F, L"Cyrillic"},
    {0x0530, 0x058F, L"Armenian"}, {0x0590, 0x05FF, L"Hebrew"}, {0x0600, 0x06FF, L"Arabic"},
    {0x0750, 0x077F, L"Arabic"},   {0xFB50, 0xFDFF, L"Arabic"}, {0xFE70, 0xFEFF, L"Arabic"},
    {0x0E00, 0x0E7F, L"Thai"},     {0x1100, 0x11FF, L"Hangul"}, {0xAC00, 0xD7AF, L"Hangul"},
    {0x3040, 0x30FF, L"CJK"},      {0x3000, 0x303F, L"CJK"},    {0x3400, 0x4DBF, L"CJK"},
    {0x4E00, 0x9FFF, L"CJK"},      {0xF900, 0xFAFF, L"CJK"},    {0xFF00, 0xFFEF, L"CJK"},
};

std::wstring ScriptOf(wchar_t c) {
  for (const ScriptRange& s : Scripts)
    if (c >= s.first && c <= s.last) return s.name;
  return L"U+" + std::to_wstring(c / 128 * 128);
}

}  // namespace

std::wstring MissingCharacters(HDC dc, const std::wstring& text) {
  std::wstring missing;
  if (text.empty()) return missing;
  std::vector<WORD> glyphs(text.size());
  DWORD done =
      GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  if (done == GDI_ERROR) return missing;
  for (DWORD i = 0; i < done && i < glyphs.size(); ++i)
    if (glyphs[i] == 0xFFFF && missing.find(text[i]) == std::wstring::npos) missing += text[i];
  return missing;
}

std::wstring ScriptsOf(const std::wstring& characters) {
  std::vector<std::wstring> names;
  for (wchar_t c : characters) names.push_back(ScriptOf(c));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::wstring out;
  for (const std::wstring& name : names) out += (out.empty() ? L"" : L"+") + name;
  return out;
}

std::vector<std::wstring> LinkedFaces(const std::wstring& face) {
  std::vector<std::wstring> faces;
  ui::TRegistryKey key = ui::TRegistryKey::Open(HKEY_LOCAL_MACHINE, SystemLinkKey, KEY_QUERY_VALUE);
  if (!key || face.empty()) return faces;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExW(key.get(), face.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_MULTI_SZ && type != REG_SZ))
    return faces;
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.get(), face.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return faces;
  // Entries are "file,face" (the face may be followed by scaling numbers),
  // or a file alone, whose face the system would read from the file.
  for (const wchar_t* entry = data.data(); *entry; entry += std::wcslen(entry) + 1) {
    std::wstring text(entry);
    size_t comma = text.find(L',');
    if (comma == std::wstring::npos) continue;
    std::wstring name = text.substr(comma + 1);
    name = name.substr(0, name.find(L','));
    if (!name.empty()) faces.push_back(name);
  }
  return faces;
}

}  // namespace captionfonts

LOGFONTW TCaptionFonts::DescriptionOf(const std::wstring& face, int height) const {
  LOGFONTW lf{};
  if (menu_font_ && _wcsicmp(menu_font_->lfFaceName, face.c_str()) == 0) {
    lf = *menu_font_;
    lf.lfWidth = 0;
  } else {
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    wcsncpy_s(lf.lfFaceName, face.c_str(), _TRUNCATE);
  }
  lf.lfHeight = height;
  return lf;
}

HFONT TCaptionFonts::FontOf(const std::wstring& face, int height) {
  ui::UniqueFont& font = fonts_[{face, height}];
  if (!font) {
    LOGFONTW lf = DescriptionOf(face, height);
    font.reset(CreateFontIndirectW(&lf));
  }
  return font.get();
}

bool TCaptionFonts::FaceHas(HDC dc, const std::wstring& face, int height, const std::wstring& characters) const {
  LOGFONTW lf = DescriptionOf(face, height);
  ui::UniqueFont font(CreateFontIndirectW(&lf));
  if (!font) return false;
  HGDIOBJ old = SelectObject(dc, font.get());
  // A face the mapper replaced is not the face asked for: it is left to
  // the search of the installed faces, which names faces that exist.
  wchar_t selected[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, selected);
  bool has = _wcsicmp(selected, face.c_str()) == 0 && captionfonts::MissingCharacters(dc, characters).empty();
  SelectObject(dc, old);
  return has;
}

namespace {

int CALLBACK AddFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) {
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(lp);
  // Scalable faces only (a bitmap face has no ranges of its own at this
  // size), and not the vertical variants of East Asian faces.
  if ((type & TRUETYPE_FONTTYPE) && lf->lfFaceName[0] != L'@' &&
      std::find(names->begin(), names->end(), lf->lfFaceName) == names->end())
    names->push_back(lf->lfFaceName);
  return 1;
}

}  // namespace

const std::vector<TCaptionFonts::InstalledFace>& TCaptionFonts::Installed(HDC dc) {
  if (installed_) return *installed_;
  installed_ = std::make_unique<std::vector<InstalledFace>>();
  std::vector<std::wstring> names;
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, &AddFace, reinterpret_cast<LPARAM>(&names), 0);
  for (const std::wstring& name : names) {
    LOGFONTW lf = DescriptionOf(name, -12);
    ui::UniqueFont font(CreateFontIndirectW(&lf));
    if (!font) continue;
    HGDIOBJ old = SelectObject(dc, font.get());
    InstalledFace face{name, {}};
    DWORD size = GetFontUnicodeRanges(dc, nullptr);
    if (size >= sizeof(GLYPHSET)) {
      std::vector<BYTE> buffer(size);
      auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
      set->cbThis = size;
      if (GetFontUnicodeRanges(dc, set))
        for (DWORD i = 0; i < set->cRanges; ++i)
          face.ranges.emplace_back(set->ranges[i].wcLow,
                                   static_cast<wchar_t>(set->ranges[i].wcLow + set->ranges[i].cGlyphs - 1));
    }
    SelectObject(dc, old);
    if (!face.ranges.empty()) installed_->push_back(std::move(face));
  }
  return *installed_;
}

const std::wstring& TCaptionFonts::FaceFor(HDC dc, const std::wstring& base_face, int height,
                                           const std::wstring& missing) {
  auto key = std::make_pair(base_face, captionfonts::ScriptsOf(missing));
  auto found = faces_.find(key);
  if (found != faces_.end()) return found->second;
  ++searches_;
  std::wstring& chosen = faces_[key];

  std::vector<std::wstring> candidates = captionfonts::LinkedFaces(base_face);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && metrics.lfMenuFont.lfFaceName[0]) {
    menu_font_ = std::make_unique<LOGFONTW>(metrics.lfMenuFont);
    candidates.push_back(metrics.lfMenuFont.lfFaceName);
    for (std::wstring& linked : captionfonts::LinkedFaces(metrics.lfMenuFont.lfFaceName))
      candidates.push_back(std::move(linked));
  }
  for (const std::wstring& face : candidates)
    if (_wcsicmp(face.c_str(), base_face.c_str()) != 0 && FaceHas(dc, face, height, missing)) return chosen = face;

  for (const InstalledFace& face : Installed(dc)) {
    bool covers = std::all_of(missing.begin(), missing.end(), [&](wchar_t c) {
      return std::any_of(face.ranges.begin(), face.ranges.end(),
                         [c](const auto& range) { return c >= range.first && c <= range.second; });
    });
    if (covers && _wcsicmp(face.name.c_str(), base_face.c_str()) != 0 && FaceHas(dc, face.name, height, missing))
      return chosen = face.name;
  }
  return chosen;  // none: the caption keeps its face
}

HFONT TCaptionFonts::FontFor(HDC dc, HFONT base, const std::wstring& base_face, int height,
                             const std::wstring& caption) {
  std::wstring missing;
  {
    HGDIOBJ old = SelectObject(dc, base);
    missing = captionfonts::MissingCharacters(dc, caption);
    SelectObject(dc, old);
  }
  if (missing.empty()) return base;
  const std::wstring& face = FaceFor(dc, base_face, height, missing);
  if (face.empty()) return base;
  HFONT font = FontOf(face, height);
  return font ? font : base;
}

std::vector<TCaptionRun> TCaptionFonts::RunsFor(HDC dc, HFONT base, const std::wstring& base_face, int height,
                                                const std::wstring& caption) {
  HFONT font = FontFor(dc, base, base_face, height, caption);
  if (font == base || caption.empty()) return {TCaptionRun{font, 0, caption.size()}};
  std::wstring lacking;
  {
    HGDIOBJ old = SelectObject(dc, font);
    lacking = captionfonts::MissingCharacters(dc, caption);
    SelectObject(dc, old);
  }
  if (lacking.empty()) return {TCaptionRun{font, 0, caption.size()}};
  // What the found face lacks, the caption face writes (with its own boxes
  // where it lacks it too).
  std::vector<TCaptionRun> runs;
  for (size_t i = 0; i < caption.size(); ++i) {
    HFONT wanted = lacking.find(caption[i]) == std::wstring::npos ? font : base;
    if (!runs.empty() && runs.back().font == wanted)
      ++runs.back().length;
    else
      runs.push_back(TCaptionRun{wanted, i, 1});
  }
  return runs;
}

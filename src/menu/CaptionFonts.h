#pragma once
// Faces for captions in scripts the caption face has no glyphs for
// (menu/CaptionFonts.cpp). A caption is drawn in one face throughout, at the
// caption font's height: the caption face when it has every character,
// otherwise the first face that has them all, looked for in this order:
//   1. the faces the system links to the caption face (FontLink\SystemLink),
//   2. the system's menu face and the faces linked to it,
//   3. every installed TrueType face whose Unicode ranges hold the missing
//      characters, in the order the system lists them.
// A face that has the missing characters may lack others the caption face
// has (a CJK face without Latin letters): the caption is then written in runs,
// each character in the caption face where that has it and in the found face
// where not.
// Which face a caption gets is kept per caption face and per script of its
// missing characters, so the search runs once per script, never per paint;
// the fonts made for the faces are kept per face and height. When no face
// has them the caption keeps its own face, and the system draws its default
// glyph (a box) for what is missing.

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Handles.h"

namespace captionfonts {

// The characters of text that the font selected into dc has no glyph for,
// each once, in the order they come; empty when it has them all (or when the
// system cannot tell).
std::wstring MissingCharacters(HDC dc, const std::wstring& text);
// A name for the scripts of characters (such as "Greek" or "CJK"), the same
// for any two texts of the same scripts.
std::wstring ScriptsOf(const std::wstring& characters);
// The faces the system links to face for the characters it lacks, in the
// order of its SystemLink value (HKEY_LOCAL_MACHINE); empty when none.
std::vector<std::wstring> LinkedFaces(const std::wstring& face);

}  // namespace captionfonts

// A stretch of a caption written in one font.
struct TCaptionRun {
  HFONT font;
  size_t start, length;
};

class TCaptionFonts {
 public:
  TCaptionFonts() = default;
  TCaptionFonts(const TCaptionFonts&) = delete;
  TCaptionFonts& operator=(const TCaptionFonts&) = delete;

  // What caption is drawn in: base (a font of face base_face, height height,
  // as CreateFont takes it) when it has every character of caption, else a
  // font of the same height in a face that has them (owned by this object).
  // dc is a DC to test glyphs in; its selection is left as it was.
  HFONT FontFor(HDC dc, HFONT base, const std::wstring& base_face, int height, const std::wstring& caption);
  // The runs caption is written in: one run in FontFor's font when that font
  // has every character, else alternate runs of base and of the found face.
  std::vector<TCaptionRun> RunsFor(HDC dc, HFONT base, const std::wstring& base_face, int height,
                                   const std::wstring& caption);
  // The face chosen for characters base_face lacks; empty when base_face is
  // kept. Searched once per base face and script; height is that of the
  // fonts the search tries.
  const std::wstring& FaceFor(HDC dc, const std::wstring& base_face, int height, const std::wstring& missing);
  // How many searches ran (each one over the candidate faces).
  int Searches() const { return searches_; }

 private:
  struct InstalledFace {
    std::wstring name;
    std::vector<std::pair<wchar_t, wchar_t>> ranges;  // first, last
  };
  // The menu face's font is made from the system's own description of it
  // (its weight, quality and character set), every other face's from ours.
  LOGFONTW DescriptionOf(const std::wstring& face, int height) const;
  HFONT FontOf(const std::wstring& face, int height);
  // Whether the system has face itself (not a replacement) with every one
  // of characters; the font it tries with is not kept.
  bool FaceHas(HDC dc, const std::wstring& face, int height, const std::wstring& characters) const;
  const std::vector<InstalledFace>& Installed(HDC dc);

  std::map<std::pair<std::wstring, std::wstring>, std::wstring> faces_;  // (base face, scripts) -> face
  std::map<std::pair<std::wstring, int>, ui::UniqueFont> fonts_;         // (face, height) -> font
  std::unique_ptr<std::vector<InstalledFace>> installed_;
  std::unique_ptr<LOGFONTW> menu_font_;  // read at the first search
  int searches_ = 0;
};

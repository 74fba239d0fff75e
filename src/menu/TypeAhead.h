#pragma once
// Type-ahead in the tray menu. Owner-drawn items have no text the menu loop
// could match a typed character against, so every character reaches the
// owner as WM_MENUCHAR and the engine answers it from here.
//
// What the user gets: a character moves the highlight to the next item whose
// caption starts with it (after the highlighted one, wrapping round),
// ignoring case as the user's locale does. Characters typed less than a
// second apart in the same menu build a prefix, which is looked for from the
// highlighted item on, so "win" goes past "Wallpapers" to "windows". The same
// character typed again and again steps through the items it starts. A
// prefix that exactly one item of the menu starts with chooses that item at
// once, as a unique mnemonic does: a folder opens, a file runs.
//
// Moving the highlight. Windows moves it for the answer MNC_SELECT; Wine
// ignores that answer, so there the engine answers MNC_IGNORE and posts the
// arrow keys a user would press to the menu's popup window.
//
// Big folders. A folder submenu and its "There is more..." continuations show
// a folder a portion at a time; the prefix is looked for in the whole folder
// (the walk the engine keeps for it). "Exactly one" counts the whole folder. A
// prefix that matches nothing on screen but something further on opens one
// continuation that starts at that entry: the engine points the portion's
// last "There is more..." item at it and posts the keys that highlight that
// item and open it (VK_RIGHT); opening a submenu from the keyboard highlights
// its first entry, the match, on Windows and under Wine alike. A prefix that
// matches nothing anywhere is answered MNC_IGNORE with nothing posted: the
// menu loop beeps and the menu stays as it was.

#include <windows.h>

#include <string>
#include <vector>

namespace typeahead {

// An entry of the menu, at its position in the menu.
struct Entry {
  std::wstring caption;
  bool selectable = true;  // false for separators and disabled placeholders
  bool separator = false;  // the arrow keys step over it
};

struct Target {
  int index = -1;       // the entry to move to; -1 when none matches
  bool unique = false;  // no other selectable entry matches
  int matches = 0;      // how many selectable entries match
};

// Prefixes of the same character repeated step through the items that
// character starts; other prefixes of more than one character are looked for
// from the highlighted entry on, single characters after it. highlighted is
// -1 when nothing is highlighted.
Target FindTarget(const std::vector<Entry>& entries, int highlighted, const std::wstring& prefix);

// What a prefix looks for: its first character when it is one character
// typed again and again, else the whole prefix.
std::wstring Wanted(const std::wstring& prefix);

// Whether caption starts with prefix, without regard to case, by the user's
// locale.
bool StartsWith(const std::wstring& caption, const std::wstring& prefix);

// The prefix typed so far: its text, the time of its last character and the
// menu it was typed into.
class TPrefix {
 public:
  // Characters further apart than this start a new prefix.
  static constexpr ULONGLONG kPause = 1000;
  // The prefix after ch was typed into menu at now (milliseconds).
  const std::wstring& Type(HMENU menu, wchar_t ch, ULONGLONG now);
  void Reset();
  // The prefix goes on in menu (a continuation opened for it).
  void Follow(HMENU menu) { menu_ = menu; }
  const std::wstring& Text() const { return text_; }
  // Whether a character typed into menu at now would extend the prefix.
  bool UnderWay(HMENU menu, ULONGLONG now) const { return !text_.empty() && menu == menu_ && now - last_ <= kPause; }

 private:
  std::wstring text_;
  ULONGLONG last_ = 0;
  HMENU menu_ = nullptr;
};

// The highlighted position of menu (MFS_HILITE), or -1.
int HighlightedPosition(HMENU menu);

// The visible popup window of this thread that shows menu, or null.
HWND PopupWindowOf(HMENU menu);

// Moves the highlight of the open menu from position from (-1: none) to
// position to as the arrow keys would, the shorter way round. The menu loop
// steps over separators only, so they alone are not counted.
void PostHighlightMove(HMENU menu, const std::vector<Entry>& entries, int from, int to);

// Whether the menu loop honours the answer MNC_SELECT (Windows does, Wine
// does not).
bool MenuLoopHonoursSelect();

}  // namespace typeahead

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
//
// Any part of a name. What no entry of the folder starts with is looked for
// at the start of a word of each name (after a space or a punctuation mark,
// or where letters and digits meet: "report" in "2026 report.txt", "nan" in
// no word of "banana.txt"), and what starts no word, anywhere in the names.
// The first of the three that finds something decides, by the same rules as
// the prefix: the whole folder counts, and one match chooses at once.
//
// Keys typed during a jump or a fill. The engine's answers post keys to the
// menu loop (the arrows that move the highlight, Right that opens a
// continuation), and a folder that opens may show "Reading..." until its
// read has ended. A character typed meanwhile would meet a menu the posted
// keys have not yet changed, or "Reading...", and go nowhere. The engine
// holds such characters (THeldTyping) and types them, in order, once the
// keys it posted have run and the innermost menu shows its entries.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace typeahead {

// An entry of the menu, at its position in the menu.
struct Entry {
  std::wstring caption;
  bool selectable = true;  // false for separators and disabled placeholders
  bool separator = false;  // the arrow keys step over it
  // Found by its start only: "There is more..." names nothing of the folder,
  // and a part of a name is not looked for in it.
  bool start_only = false;
};

// How a typed text is looked for in a caption.
enum class MatchKind {
  Prefix,     // the caption starts with it
  WordStart,  // a word of the caption starts with it
  Anywhere,   // the caption holds it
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
// kind says how the prefix is looked for in each caption.
Target FindTarget(const std::vector<Entry>& entries, int highlighted, const std::wstring& prefix,
                  MatchKind kind = MatchKind::Prefix);

// What a prefix looks for: its first character when it is one character
// typed again and again, else the whole prefix.
std::wstring Wanted(const std::wstring& prefix);

// Whether caption starts with prefix, without regard to case, by the user's
// locale.
bool StartsWith(const std::wstring& caption, const std::wstring& prefix);

// Whether text holds wanted as kind says, without regard to case, by the
// user's locale. With end, the end of the first place found (an index into
// text) is given there.
bool Holds(std::wstring_view text, std::wstring_view wanted, MatchKind kind, size_t* end = nullptr);

// Whether a word starts at place i of text: at its start, after a character
// that is neither a letter nor a digit (a space, "-", "_", ".", "(", "["),
// where a digit follows a letter or a letter a digit ("v2", "2026report"),
// and at a capital after a small letter ("myReport").
bool WordStartsAt(std::wstring_view text, size_t i);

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

// Characters typed while keys the engine posted to the menu loop have not
// yet run, or while the innermost menu still reads its folder, held until
// they can be typed. A marker message posted after the keys tells when they
// have run: the menu loop's messages are handled in the order posted.
class THeldTyping {
 public:
  struct Typed {
    wchar_t ch = 0;
    ULONGLONG at = 0;  // when it was typed (GetTickCount64's clock)
  };
  // The marker's message, the same for every engine of the process.
  static UINT MarkerMessage();
  bool Empty() const { return held_.empty(); }
  // Whether a marker is on its way: keys posted before it have not all run.
  bool Awaiting() const { return awaiting_; }
  void Hold(wchar_t ch, ULONGLONG at) { held_.push_back({ch, at}); }
  Typed Next() {
    Typed t = held_.front();
    held_.erase(held_.begin());
    return t;
  }
  // Posts a marker to window (after whatever was posted before); the one
  // posted last is the one awaited.
  void PostMarker(HWND window);
  // A marker has come (its wParam); true when it is the one awaited, which
  // then no longer is.
  bool MarkerCame(WPARAM serial);
  void Clear();

 private:
  std::vector<Typed> held_;
  UINT serial_ = 0;
  bool awaiting_ = false;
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

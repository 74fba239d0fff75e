// Type-ahead matching and the Win32 side of moving an open menu's highlight.
#include "menu/TypeAhead.h"

#include <algorithm>

namespace typeahead {

namespace {

// The lengths are passed as 1 because a and b are lone characters with no terminating null.
bool SameCharacter(wchar_t a, wchar_t b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, &a, 1, &b, 1) == CSTR_EQUAL;
}

// "aaa": the user is stepping through the items "a" starts, not looking for
// a caption that starts with "aaa".
bool OneCharacterRepeated(const std::wstring& prefix) {
  // True for a single character, and for an empty prefix too, where prefix[0] is never evaluated;
  // callers test for empty themselves.
  return std::all_of(prefix.begin(), prefix.end(), [&](wchar_t c) { return SameCharacter(c, prefix[0]); });
}

struct FindPopup {
  HMENU menu;
  HWND found = nullptr;
};

BOOL CALLBACK FindPopupOf(HWND hwnd, LPARAM lparam) {
  auto* find = reinterpret_cast<FindPopup*>(lparam);
  wchar_t name[16]{};
  GetClassNameW(hwnd, name, 16);
  // "#32768" is the window class of menus. TRUE carries the enumeration on; FALSE below ends it at
  // the first match.
  if (wcscmp(name, L"#32768") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  if (reinterpret_cast<HMENU>(SendMessageW(hwnd, MN_GETHMENU, 0, 0)) != find->menu) return TRUE;
  find->found = hwnd;
  return FALSE;
}

}  // namespace

std::wstring Wanted(const std::wstring& prefix) {
  return !prefix.empty() && OneCharacterRepeated(prefix) ? prefix.substr(0, 1) : prefix;
}

bool StartsWith(const std::wstring& caption, const std::wstring& prefix) {
  // Exactly n characters of both strings are compared, so the caption must have at least that
  // many.
  if (prefix.empty() || caption.size() < prefix.size()) return false;
  int n = static_cast<int>(prefix.size());
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, caption.c_str(), n, prefix.c_str(), n) == CSTR_EQUAL;
}

Target FindTarget(const std::vector<Entry>& entries, int highlighted, const std::wstring& prefix) {
  Target target;
  int n = static_cast<int>(entries.size());
  if (prefix.empty() || n == 0) return target;
  bool stepping = OneCharacterRepeated(prefix);
  std::wstring wanted = stepping ? prefix.substr(0, 1) : prefix;
  int start = 0;
  // With entry 2 highlighted, "a" or "aaa" starts at 3, while "ab" starts at 2, so an entry that
  // still matches keeps the highlight.
  if (highlighted >= 0 && highlighted < n) start = stepping ? highlighted + 1 : highlighted;
  int matches = 0;
  for (int k = 0; k < n; ++k) {
    // start may equal n when the last entry is highlighted; the modulo brings it back to 0. When
    // stepping, the highlighted entry comes last, so a sole match finds itself again.
    int i = (start + k) % n;
    if (!entries[i].selectable || !StartsWith(entries[i].caption, wanted)) continue;
    // The first match is the target, but the loop goes on, since unique needs the full count.
    if (target.index < 0) target.index = i;
    ++matches;
  }
  target.unique = matches == 1;
  target.matches = matches;
  return target;
}

const std::wstring& TPrefix::Type(HMENU menu, wchar_t ch, ULONGLONG now) {
  // The pause runs from the previous character, not from the first; a gap of exactly kPause still
  // extends the prefix.
  if (menu != menu_ || now - last_ > kPause) text_.clear();
  text_ += ch;
  last_ = now;
  menu_ = menu;
  return text_;
}

void TPrefix::Reset() {
  text_.clear();
  menu_ = nullptr;
}

int HighlightedPosition(HMENU menu) {
  // A failed count is -1, which skips the loop and gives -1.
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    if (GetMenuItemInfoW(menu, i, TRUE, &mii) && (mii.fState & MFS_HILITE)) return i;
  }
  return -1;
}

HWND PopupWindowOf(HMENU menu) {
  FindPopup find{menu};
  // The enumeration finishes before this call returns, so the callback may write to the local
  // find.
  EnumThreadWindows(GetCurrentThreadId(), FindPopupOf, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

void PostHighlightMove(HMENU menu, const std::vector<Entry>& entries, int from, int to) {
  // Rank of each position among the positions the arrow keys stop at.
  std::vector<int> stops;
  int from_rank = -1, to_rank = -1;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (entries[i].separator) continue;
    if (i == from) from_rank = static_cast<int>(stops.size());
    if (i == to) to_rank = static_cast<int>(stops.size());
    stops.push_back(i);
  }
  int n = static_cast<int>(stops.size());
  // A target that is a separator or out of range has no rank, so nothing is posted.
  if (to_rank < 0 || from_rank == to_rank) return;
  // With nothing highlighted, the first down arrow highlights the first stop
  // and the first up arrow the last.
  int downs = from_rank < 0 ? to_rank + 1 : (to_rank - from_rank + n) % n;
  // With five stops, going from rank 0 to rank 4 takes 4 downs or 1 up, so one VK_UP is posted.
  int ups = from_rank < 0 ? n - to_rank : (from_rank - to_rank + n) % n;
  HWND popup = PopupWindowOf(menu);
  if (!popup) return;
  UINT key = downs <= ups ? VK_DOWN : VK_UP;
  for (int i = std::min(downs, ups); i > 0; --i) PostMessageW(popup, WM_KEYDOWN, key, 1);
}

bool MenuLoopHonoursSelect() {
  // Wine's ntdll exports this function and Windows' does not; the static keeps the answer after
  // the first call.
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine;
}

}  // namespace typeahead

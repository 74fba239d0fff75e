// Type-ahead matching and the Win32 side of moving an open menu's highlight.
#include "menu/TypeAhead.h"

#include <algorithm>

namespace typeahead {

namespace {

bool SameCharacter(wchar_t a, wchar_t b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, &a, 1, &b, 1) == CSTR_EQUAL;
}

// "aaa": the user is stepping through the items "a" starts, not looking for
// a caption that starts with "aaa".
bool OneCharacterRepeated(const std::wstring& prefix) {
  // True for a single character as well, and for an empty prefix, where all_of never evaluates
  // prefix[0]; callers that need text test for emptiness first.
  return std::all_of(prefix.begin(), prefix.end(), [&](wchar_t c) { return SameCharacter(c, prefix[0]); });
}

struct FindPopup {
  HMENU menu;
  HWND found = nullptr;
};

// EnumThreadWindows goes on while this returns TRUE, so FALSE ends the search at the first match.
// "#32768" is the system's window class for menu popups, and MN_GETHMENU asks such a window which
// menu it shows.
BOOL CALLBACK FindPopupOf(HWND hwnd, LPARAM lparam) {
  auto* find = reinterpret_cast<FindPopup*>(lparam);
  wchar_t name[16]{};
  GetClassNameW(hwnd, name, 16);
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
  if (prefix.empty() || caption.size() < prefix.size()) return false;
  int n = static_cast<int>(prefix.size());
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, caption.c_str(), n, prefix.c_str(), n) == CSTR_EQUAL;
}

bool WordStartsAt(std::wstring_view text, size_t i) {
  if (i == 0) return true;
  if (i >= text.size()) return false;
  const wchar_t before = text[i - 1], at = text[i];
  if (!IsCharAlphaNumericW(before)) return true;
  const bool letter_before = IsCharAlphaW(before), letter_at = IsCharAlphaW(at);
  // The alphanumeric test on the character itself keeps a space or dot after a letter from
  // counting as a change between letter and digit. In "v2" place 1 passes here; in "myReport"
  // place 2 passes only by the case test below.
  if (IsCharAlphaNumericW(at) && letter_before != letter_at) return true;
  return IsCharLowerW(before) && IsCharUpperW(at);
}

bool Holds(std::wstring_view text, std::wstring_view wanted, MatchKind kind, size_t* end) {
  if (wanted.empty() || text.size() < wanted.size()) return false;
  const int n = static_cast<int>(wanted.size());
  auto at = [&](size_t i) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data() + i, n, wanted.data(), n) == CSTR_EQUAL;
  };
  if (kind == MatchKind::Prefix) {
    if (!at(0)) return false;
    if (end) *end = wanted.size();
    return true;
  }
  // Only the places whose character is the first one's, in either case, are
  // compared: one call of the locale's comparison each, not one a place.
  wchar_t first[3] = {wanted[0], wanted[0], wanted[0]};
  // All three slots already hold the typed character, so a mapping that fails leaves a usable
  // value behind.
  LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, &wanted[0], 1, &first[1], 1);
  LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, &wanted[0], 1, &first[2], 1);
  // The bound keeps the n characters compared at place i inside text, which need not be
  // null-terminated.
  for (size_t i = 0; i + wanted.size() <= text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != first[0] && c != first[1] && c != first[2]) continue;
    if (kind == MatchKind::WordStart && !WordStartsAt(text, i)) continue;
    if (!at(i)) continue;
    if (end) *end = i + wanted.size();
    return true;
  }
  return false;
}

Target FindTarget(const std::vector<Entry>& entries, int highlighted, const std::wstring& prefix, MatchKind kind) {
  Target target;
  int n = static_cast<int>(entries.size());
  if (prefix.empty() || n == 0) return target;
  bool stepping = OneCharacterRepeated(prefix);
  std::wstring wanted = stepping ? prefix.substr(0, 1) : prefix;
  int start = 0;
  // Stepping begins one past the highlight, so the highlighted entry is tried last and a sole
  // match is still found. With 5 entries and 4 highlighted, start is 5 and the modulo below brings
  // it to 0.
  if (highlighted >= 0 && highlighted < n) start = stepping ? highlighted + 1 : highlighted;
  int matches = 0;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    if (!entries[i].selectable || (kind != MatchKind::Prefix && entries[i].start_only)) continue;
    if (!Holds(entries[i].caption, wanted, kind)) continue;
    // The first match in wrapped order is kept, but the loop runs on because unique needs the full
    // count.
    if (target.index < 0) target.index = i;
    ++matches;
  }
  target.unique = matches == 1;
  target.matches = matches;
  return target;
}

const std::wstring& TPrefix::Type(HMENU menu, wchar_t ch, ULONGLONG now) {
  // A gap of exactly kPause still extends: "a" at 5000 and "b" at 6000 give "ab", while "b" at
  // 6001 starts afresh.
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

UINT THeldTyping::MarkerMessage() {
  static const UINT message = RegisterWindowMessageW(L"Pathwick.TypeAhead.PostedKeysRun");
  return message;
}

// Each attempt takes a new serial, so a marker still queued from an earlier call no longer matches
// in MarkerCame.
void THeldTyping::PostMarker(HWND window) {
  // A marker that could not be posted is not awaited: nothing would end the wait.
  awaiting_ = PostMessageW(window, MarkerMessage(), ++serial_, 0) != FALSE;
}

bool THeldTyping::MarkerCame(WPARAM serial) {
  if (!awaiting_ || serial != serial_) return false;
  awaiting_ = false;
  return true;
}

// serial_ is kept, so a marker already under way cannot pass for one posted later.
void THeldTyping::Clear() {
  held_.clear();
  awaiting_ = false;
}

int HighlightedPosition(HMENU menu) {
  // An invalid menu gives a count of -1, so the loop is skipped and the result is -1.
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
  // A separator or a position outside entries has no rank as target, so nothing is posted. Past
  // this line n is at least 1, which the modulo needs.
  if (to_rank < 0 || from_rank == to_rank) return;
  // With nothing highlighted, the first down arrow highlights the first stop
  // and the first up arrow the last.
  int downs = from_rank < 0 ? to_rank + 1 : (to_rank - from_rank + n) % n;
  // From the first of four stops to the last, downs is 3 and ups is (0 - 3 + 4) % 4 = 1, so a
  // single up arrow wraps round.
  int ups = from_rank < 0 ? n - to_rank : (from_rank - to_rank + n) % n;
  HWND popup = PopupWindowOf(menu);
  if (!popup) return;
  UINT key = downs <= ups ? VK_DOWN : VK_UP;
  // Posted keys run only when the menu loop fetches them, so the highlight has not moved yet on
  // return.
  for (int i = std::min(downs, ups); i > 0; --i) PostMessageW(popup, WM_KEYDOWN, key, 1);
}

bool MenuLoopHonoursSelect() {
  // Wine's ntdll exports this function and Windows' does not; the answer is looked up once and
  // kept.
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine;
}

}  // namespace typeahead

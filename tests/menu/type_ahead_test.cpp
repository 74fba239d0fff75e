// Type-ahead in the owner-drawn tray menu: the matching on its own, the
// prefix and its pause, and characters typed into the real menu tracked on a
// fixture folder, a continuation and the Links submenu.
#include "menu_fixture.h"

#include <oleacc.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

#include "menu/TypeAhead.h"
#include "menu/links_fixture.h"

using namespace menutest;
using testsupport::FindOpenPopupMenu;
using testsupport::OpenPopupMenus;
using testsupport::PopupMenuHandle;
using testsupport::TimerScript;

namespace {

struct MatchCase {
  int highlighted;
  std::wstring prefix;
  int index;
  bool unique;
};

TEST(TypeAheadMatch, FindsTheTargetOfAPrefix) {
  const std::vector<typeahead::Entry> entries = {
      {L"Wallpapers"},        // 0
      {L"windows"},           // 1
      {L"winter"},            // 2
      {L"Work"},              // 3
      {L"-", false, true},    // 4
      {L"Empty...", false},   // 5: a disabled placeholder
      {L"", false},           // 6: an unfilled placeholder
      {L"доклад"},            // 7
      {L"Документы"},         // 8
      {L"my docs"},           // 9
      {L"my_files"},          // 10
      {L"2024 report"},       // 11
      {L"(old)"},             // 12
      {L"There is more..."},  // 13
  };
  const std::vector<MatchCase> cases = {
      {-1, L"w", 0, false},  // nothing highlighted: the first
      {0, L"w", 1, false},   // the next after the highlighted one
      {3, L"w", 0, false},   // wrapping round
      {2, L"W", 3, false},   // case
      {0, L"ww", 1, false},  // the same character again steps on
      {1, L"www", 2, false},  {3, L"ww", 0, false},
      {0, L"wi", 1, false},   // a prefix is looked for from the highlighted one on
      {1, L"win", 1, false},  // and stays on it while it matches
      {-1, L"win", 1, false}, {1, L"wint", 2, true},
      {0, L"WO", 3, true},    {-1, L"wx", -1, false},
      {-1, L"e", -1, false},  // placeholders and separators are never targets
      {-1, L"-", -1, false},  {-1, L"x", -1, false},
      {-1, L"", -1, false},   {-1, L"Д", 7, false},  // Cyrillic, either case
      {7, L"д", 8, false},    {-1, L"ДОК", 7, false},
      {-1, L"доку", 8, true}, {-1, L"ДОКЛ", 7, true},
      {-1, L"my", 9, false},  // space, digits and punctuation are characters like any other
      {-1, L"my ", 9, true},  {-1, L"my_", 10, true},
      {-1, L"2", 11, true},   {-1, L"(", 12, true},
      {-1, L"t", 13, true},   {-1, L"there is more...!", -1, false},  // longer than every caption
  };
  for (const MatchCase& c : cases) {
    typeahead::Target t = typeahead::FindTarget(entries, c.highlighted, c.prefix);
    EXPECT_EQ(t.index, c.index) << ui::ToUtf8(c.prefix) << " from " << c.highlighted;
    EXPECT_EQ(t.unique, c.unique) << ui::ToUtf8(c.prefix) << " from " << c.highlighted;
  }
  EXPECT_EQ(typeahead::FindTarget({}, -1, L"w").index, -1);
}

TEST(TypeAheadPrefix, GrowsWithinASecondInOneMenu) {
  typeahead::TPrefix prefix;
  HMENU a = reinterpret_cast<HMENU>(0x10), b = reinterpret_cast<HMENU>(0x20);
  EXPECT_EQ(prefix.Type(a, L'w', 5000), L"w");
  EXPECT_EQ(prefix.Type(a, L'i', 5900), L"wi");
  EXPECT_EQ(prefix.Type(a, L'n', 6900), L"win");  // a second apart still counts
  EXPECT_EQ(prefix.Type(a, L'x', 7901), L"x");    // after a longer pause it starts again
  EXPECT_EQ(prefix.Type(b, L'y', 7950), L"y");    // another menu starts again
  prefix.Reset();
  EXPECT_EQ(prefix.Type(b, L'z', 7960), L"z");
}

// What the open menu showed after the last character.
struct Outcome {
  std::wstring menu;         // the folder whose submenu is innermost; "" for the root, "(closed)"
  std::wstring highlighted;  // the caption highlighted there
  std::wstring ran;          // the caption of the item whose click ran
  size_t popups = 0;         // the menus open
  std::vector<std::wstring> shown;  // the innermost menu's captions
  std::vector<std::wstring> names;  // and the names its items give screen readers
  ui::TMenuItem* item = nullptr;    // the item whose submenu is innermost
};

// The name a screen reader finds in an owner-drawn item's data.
std::wstring AccessibleName(HMENU menu, int index) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE | MIIM_DATA;
  if (!GetMenuItemInfoW(menu, index, TRUE, &mii) || !mii.dwItemData) return L"<none>";
  auto* info = reinterpret_cast<const MSAAMENUINFO*>(mii.dwItemData);
  if (info->dwMSAASignature != static_cast<DWORD>(MSAA_MENU_SIG) || !info->pszWText) return L"<none>";
  return std::wstring(info->pszWText, info->cchWText);
}

void RecordClicks(ui::TMenuItem* item, std::wstring& ran) {
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    if (child->Count() > 0)
      RecordClicks(child, ran);
    else if (!child->IsLine() && child->Enabled())
      child->OnClick = [&ran](ui::TMenuItem* sender) { ran = sender->Caption(); };
  }
}

int Highlighted(HMENU menu) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    if (GetMenuItemInfoW(menu, i, TRUE, &mii) && (mii.fState & MFS_HILITE)) return i;
  }
  return -1;
}

class TypeAhead : public MenuEngineTest {
 protected:
  // A folder of folders and files for every kind of case, as the first item
  // of the tray menu ("Fixture": "f" opens it).
  void MakeFixture() {
    for (const wchar_t* name : {L"Wallpapers", L"windows", L"winter", L"Work"}) {
      dir_.MakeDir(name);
      dir_.MakeFile(std::wstring(name) + L"\\inside");
    }
    for (const wchar_t* name : {L"beta", L"bravo", L"olive", L"orange", L"unique", L"доклад", L"Документы", L"Журнал",
                                L"2023", L"2024", L"(draft)", L"(final)"})
      dir_.MakeFile(name);
    fixture_ = AddFolder(dir_.Path());
    fixture_->SetCaption(L"Fixture");
    E().MakeOwnerDrawn(host_->M->Items());
  }

  // What the open menu shows now, into out (all but ran).
  void Observe(Outcome& out) {
    ui::TMenuItem* root = host_->M->Items();
    out.menu.clear();
    out.highlighted.clear();
    out.shown.clear();
    out.names.clear();
    out.item = nullptr;
    out.popups = 0;
    auto popups = OpenPopupMenus();
    if (popups.empty()) {
      out.menu = L"(closed)";
      return;
    }
    // The innermost popup shows the deepest menu.
    ui::TMenuItem* item = nullptr;
    HMENU menu = nullptr;
    for (HWND popup : popups) {
      HMENU shown = PopupMenuHandle(popup);
      ui::TMenuItem* owner = FindMenuItemByHandle(root, shown);
      if (!owner || owner->Handle() != shown) continue;
      if (!item || MenuItemDepth(owner) > MenuItemDepth(item)) item = owner, menu = shown;
    }
    if (!item) {
      out.menu = L"(not ours)";
      return;
    }
    out.menu = item == root ? L"" : item->Caption();
    out.popups = popups.size();
    out.item = item;
    out.shown = Captions(item);
    for (int i = 0; i < item->Count(); ++i) out.names.push_back(AccessibleName(menu, i));
    int h = Highlighted(menu);
    if (h >= 0 && h < item->Count()) out.highlighted = item->Item(h)->Caption();
  }

  // Opens the tray menu and types keys into it, one character a step;
  // "|" pauses for longer than the prefix lasts.
  Outcome Type(const std::wstring& keys, const std::wstring& screenshot = L"") {
    Outcome out;
    // Items a jump makes have no recorded click yet when they are chosen.
    host_->OnObjectClick = [&out](ui::TMenuItem* sender) { out.ran = sender->Caption(); };
    ui::TMenuItem* root = host_->M->Items();
    std::vector<std::function<bool()>> steps;
    for (wchar_t c : keys) {
      if (c == L'|') {
        for (int i = 0; i < 8; ++i) steps.push_back([] { return true; });
        continue;
      }
      steps.push_back([&, c] {
        RecordClicks(root, out.ran);
        // A typed character, as TranslateMessage makes it from the key.
        if (HWND popup = testsupport::FindOpenPopupMenu()) PostMessageW(popup, WM_CHAR, c, 1);
        return true;
      });
    }
    steps.push_back([&] {
      RecordClicks(root, out.ran);
      Observe(out);
      if (out.menu == L"(closed)") return true;
      if (!screenshot.empty()) EXPECT_FALSE(testsupport::SaveScreenshot(screenshot).empty());
      EndMenu();
      return true;
    });
    TimerScript script(std::move(steps));
    SetForegroundWindow(host_->Handle());
    host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
    // A chosen file closes the menu early: the rest of the steps, and its
    // WM_COMMAND, come afterwards.
    EXPECT_TRUE(testsupport::WaitFor([&] { return script.Done(); }));
    testsupport::WaitPostedHandled();
    host_->OnObjectClick = nullptr;
    return out;
  }

  testsupport::TempDir dir_;
  TShellObjectItem* fixture_ = nullptr;
};

struct TypedCase {
  std::wstring keys;
  Outcome expected;
};

TEST_F(TypeAhead, CharactersTypedIntoTheFolderMenu) {
  MakeFixture();
  const std::vector<TypedCase> cases = {
      {L"f", {L"Fixture", L"Wallpapers"}},  // the root's only "f" opens the folder
      {L"fb", {L"Fixture", L"beta"}},
      {L"fbb", {L"Fixture", L"bravo"}},  // the same letter again steps through its items
      {L"fbbb", {L"Fixture", L"beta"}},  // and round
      {L"fb|b", {L"Fixture", L"bravo"}},
      {L"fb|w", {L"Fixture", L"Wallpapers"}},    // the next "w" after beta, round the end
      {L"fb|win", {L"Fixture", L"windows"}},     // a prefix goes past Wallpapers
      {L"fb|w|z", {L"Fixture", L"Wallpapers"}},  // after a pause "z" is a new start: nothing
      {L"fb|w|o", {L"Fixture", L"olive"}},
      {L"fb|wo", {L"Work", L"inside"}},  // the one item "wo" starts: the folder opens
      {L"fwint", {L"winter", L"inside"}},
      {L"fx", {L"Fixture", L"Wallpapers"}},    // nothing starts with "x"
      {L"fu", {L"(closed)", L"", L"unique"}},  // the one file: it runs
      {L"fДок", {L"Fixture", L"доклад"}},
      {L"fд|д", {L"Fixture", L"Документы"}},
      {L"fдоку", {L"(closed)", L"", L"Документы"}},
      {L"fж", {L"(closed)", L"", L"Журнал"}},
      {L"f(", {L"Fixture", L"(draft)"}},
      {L"f(f", {L"(closed)", L"", L"(final)"}},
      {L"f202", {L"Fixture", L"2023"}},
      {L"f2024", {L"(closed)", L"", L"2024"}},
  };
  for (const TypedCase& c : cases) {
    Outcome got = Type(c.keys, c.keys == L"fb|win" ? L"type-ahead" : L"");
    EXPECT_EQ(got.menu, c.expected.menu) << ui::ToUtf8(c.keys);
    EXPECT_EQ(got.highlighted, c.expected.highlighted) << ui::ToUtf8(c.keys);
    EXPECT_EQ(got.ran, c.expected.ran) << ui::ToUtf8(c.keys);
  }
}

TEST_F(TypeAhead, ContinuationsAreItemsLikeTheOthers) {
  E().Painter().MaxItems = 8;
  MakeFixture();
  // The first fill shows the four folders, two files and "There is more...";
  // the continuation the next six files and one more continuation.
  const std::vector<TypedCase> cases = {
      {L"ft", {L"There is more...", L"2023"}},
      {L"ftb", {L"There is more...", L"beta"}},
      {L"ftbr", {L"(closed)", L"", L"bravo"}},
      {L"ftt", {L"There is more...", L"unique"}},
  };
  for (const TypedCase& c : cases) {
    Outcome got = Type(c.keys);
    EXPECT_EQ(got.menu, c.expected.menu) << ui::ToUtf8(c.keys);
    EXPECT_EQ(got.highlighted, c.expected.highlighted) << ui::ToUtf8(c.keys);
    EXPECT_EQ(got.ran, c.expected.ran) << ui::ToUtf8(c.keys);
  }
}

TEST_F(TypeAhead, LinksSubmenu) {
  for (const wchar_t* name : {L"Notepad", L"Paint", L"Palette"})
    host_->MenuItemLinks->Add(std::make_unique<ui::TMenuItem>(name));
  E().MakeOwnerDrawn(host_->M->Items());
  Outcome got = Type(L"lpa");
  EXPECT_EQ(got.menu, L"Links");
  EXPECT_EQ(got.highlighted, L"Paint");
  got = Type(L"lpal");
  EXPECT_EQ(got.ran, L"Palette");
  EXPECT_EQ(got.menu, L"(closed)");
}

// A folder of 2,000 files shows 28 at a time; what is typed looks through all
// of them.
class BigFolderTypeAhead : public TypeAhead {
 protected:
  // "f1".."f2000", a folder "zulu" and the files "zulu2" and "yak", as the
  // first item of the tray menu ("Fixture"); the file names in the order
  // shown.
  void MakeBigFixture() {
    std::vector<std::wstring> names = {L"yak", L"zulu2"};
    for (int i = 1; i <= 2000; ++i) names.push_back(L"f" + std::to_wstring(i));
    for (const std::wstring& name : names) dir_.MakeFile(name);
    dir_.MakeDir(L"zulu");
    const bool logical = host_->Options.SortLikeExplorer;
    std::stable_sort(names.begin(), names.end(), [logical](const std::wstring& a, const std::wstring& b) {
      return logical ? StrCmpLogicalW(a.c_str(), b.c_str()) < 0 : ui::CompareTextLocale(a, b) < 0;
    });
    files_ = names;
    fixture_ = AddFolder(dir_.Path());
    fixture_->SetCaption(L"Fixture");
    E().MakeOwnerDrawn(host_->M->Items());
  }
  // A portion as a continuation shows it: 28 files from position at, then
  // "There is more..." while more are left.
  std::vector<std::wstring> PortionFrom(size_t at) const {
    std::vector<std::wstring> out;
    for (size_t i = at; i < files_.size() && out.size() < 28; ++i) out.push_back(files_[i]);
    if (at + out.size() < files_.size()) out.push_back(L"There is more...");
    return out;
  }
  size_t Position(const std::wstring& name) const {
    return static_cast<size_t>(std::find(files_.begin(), files_.end(), name) - files_.begin());
  }

  std::vector<std::wstring> files_;
};

TEST_F(BigFolderTypeAhead, APrefixFurtherOnOpensOneContinuationAtItsFirstMatch) {
  MakeBigFixture();
  // The first portion: the folder, then f1, f10, f100, f1000..f1009, ..., f1021.
  const Outcome first = Type(L"f");
  EXPECT_EQ(first.shown.front(), L"zulu");
  EXPECT_EQ(first.shown.size(), 29u);
  EXPECT_EQ(std::find(first.shown.begin(), first.shown.end(), L"f15"), first.shown.end());

  Outcome got = Type(L"ff15", L"type-ahead-jump");
  EXPECT_EQ(got.menu, L"There is more...");
  EXPECT_EQ(got.popups, 3u) << "the root, the folder and one continuation: not the portions in between";
  EXPECT_EQ(got.item, fixture_->Item(fixture_->Count() - 1)) << "opened from the portion's last item";
  EXPECT_EQ(got.highlighted, L"f15");
  EXPECT_EQ(got.shown, PortionFrom(Position(L"f15")));
  EXPECT_EQ(got.names, got.shown) << "its items have their names for screen readers";
  EXPECT_EQ(got.ran, L"");
  // It goes on after its last entry, as continuations do.
  ASSERT_NE(got.item, nullptr);
  ui::TMenuItem* more = got.item->Item(got.item->Count() - 1);
  ASSERT_EQ(more->Caption(), L"There is more...");
  E().FillFolderMenu(more);
  EXPECT_EQ(Captions(more), PortionFrom(Position(L"f15") + 28));

  // Typing on goes on in the continuation the prefix opened.
  got = Type(L"ff150");
  EXPECT_EQ(got.menu, L"There is more...");
  EXPECT_EQ(got.popups, 3u);
  EXPECT_EQ(got.highlighted, L"f150");
  EXPECT_EQ(got.shown, PortionFrom(Position(L"f15")));
  // From a continuation, jumps on and back round to the start of the folder.
  for (const std::wstring& to : {std::wstring(L"f2"), std::wstring(L"f10")}) {
    got = Type(L"ff15|" + to);
    EXPECT_EQ(got.menu, L"There is more...") << ui::ToUtf8(to);
    EXPECT_EQ(got.popups, 4u) << "one more continuation, from the jump's last item";
    EXPECT_EQ(got.highlighted, to);
    EXPECT_EQ(got.shown, PortionFrom(Position(to)));
  }
}

// A jump passes over the portions between; the next opening of the tray
// menu has them back in their chain, so browsing reaches every entry.
TEST_F(BigFolderTypeAhead, ThePortionsAJumpPassedOverAreBackAtTheNextOpening) {
  MakeBigFixture();
  const Outcome first = Type(L"f");
  ASSERT_GE(first.shown.size(), 3u);
  const std::wstring last_shown = first.shown[first.shown.size() - 2];
  ASSERT_EQ(Type(L"ff15").highlighted, L"f15");
  const Outcome again = Type(L"f");
  ASSERT_EQ(again.item, fixture_);
  ASSERT_EQ(again.shown, first.shown);
  ui::TMenuItem* more = fixture_->Item(fixture_->Count() - 1);
  ASSERT_EQ(more->Caption(), L"There is more...");
  E().FillFolderMenu(more);
  EXPECT_EQ(Captions(more), PortionFrom(Position(last_shown) + 1)) << "the next portion, not the jump's";
  // And a jump still works from there.
  EXPECT_EQ(Type(L"ff15").highlighted, L"f15");
}

TEST_F(BigFolderTypeAhead, ExactlyOneCountsTheWholeFolderAndNothingMatchingChangesNothing) {
  MakeBigFixture();
  const std::vector<TypedCase> cases = {
      // On screen only the folder "zulu" starts with "zu", but so does the file zulu2 further on.
      {L"fzu", {L"Fixture", L"zulu"}},
      {L"fzulu", {L"Fixture", L"zulu"}},
      // The one "y" of the folder is further on: chosen at once.
      {L"fy", {L"(closed)", L"", L"yak"}},
      {L"fzulu2", {L"(closed)", L"", L"zulu2"}},
      // Unique on screen and in the folder.
      {L"ff1021", {L"(closed)", L"", L"f1021"}},
  };
  for (const TypedCase& c : cases) {
    Outcome got = Type(c.keys);
    EXPECT_EQ(got.menu, c.expected.menu) << ui::ToUtf8(c.keys);
    EXPECT_EQ(got.highlighted, c.expected.highlighted) << ui::ToUtf8(c.keys);
    EXPECT_EQ(got.ran, c.expected.ran) << ui::ToUtf8(c.keys);
  }
  // Nothing in the whole folder starts with "f1q" or "x": the menu stays as it was.
  for (const std::wstring& keys : {std::wstring(L"ff1"), std::wstring(L"ff10")}) {
    const Outcome before = Type(keys);
    for (const std::wstring& more : {std::wstring(L"q"), std::wstring(L"|x")}) {
      const Outcome after = Type(keys + more);
      EXPECT_EQ(after.popups, before.popups) << ui::ToUtf8(keys + more);
      EXPECT_EQ(after.item, before.item) << ui::ToUtf8(keys + more);
      EXPECT_EQ(after.highlighted, before.highlighted) << ui::ToUtf8(keys + more);
      EXPECT_EQ(after.shown, before.shown) << ui::ToUtf8(keys + more);
      EXPECT_EQ(after.ran, L"");
    }
  }
}

// Once every portion has been shown the engine lets the folder's walk go;
// the items shown hold the whole folder, and type-ahead still reaches it.
TEST_F(BigFolderTypeAhead, AfterEveryPortionHasBeenShown) {
  host_->Options.ShowIcons = false;  // faster, and beside the point
  MakeBigFixture();
  E().FillFolderMenu(fixture_);
  for (ui::TMenuItem* more = fixture_->Item(fixture_->Count() - 1); more->Caption() == L"There is more...";
       more = more->Item(more->Count() - 1))
    E().FillFolderMenu(more);
  ASSERT_EQ(KeptOf(fixture_), nullptr) << "the walk is let go once all is shown";
  Outcome got = Type(L"ff15");
  EXPECT_EQ(got.menu, L"There is more...");
  EXPECT_EQ(got.popups, 3u);
  EXPECT_EQ(got.item, fixture_->Item(fixture_->Count() - 1));
  EXPECT_EQ(got.highlighted, L"f15");
  EXPECT_EQ(got.shown, PortionFrom(Position(L"f15")));
  got = Type(L"fy");
  EXPECT_EQ(got.ran, L"yak") << "the one \"y\" of the whole folder";
}

TEST_F(BigFolderTypeAhead, FollowsTheOrderInForce) {
  host_->Options.SortLikeExplorer = true;
  MakeBigFixture();
  // f1, f2, ..., f27 on screen: f15 is one of them.
  Outcome got = Type(L"ff15");
  EXPECT_EQ(got.menu, L"Fixture");
  EXPECT_EQ(got.popups, 2u);
  EXPECT_EQ(got.highlighted, L"f15");
  // f100 is further on: one continuation from it, in the same order.
  got = Type(L"ff100");
  EXPECT_EQ(got.menu, L"There is more...");
  EXPECT_EQ(got.popups, 3u);
  EXPECT_EQ(got.highlighted, L"f100");
  EXPECT_EQ(got.shown, PortionFrom(Position(L"f100")));
}

// A folder of 5,000 files: a jump finds its match by the walk's order, in
// either order, and asks the shell for a few captions, not for one per entry
// before the match.
class HugeFolderTypeAhead : public BigFolderTypeAhead {
 protected:
  // "g1".."g5000" (made from the Unix side: Wine makes each new name of a
  // folder slower as the folder grows), "xray", "y1".."y40" and a folder
  // "zulu", as the
  // first item of the tray menu ("Fixture"); the file names in the order
  // shown.
  void MakeHugeFixture() {
    const std::wstring unix_dir = testsupport::UnixPathOf(dir_.Path());
    ASSERT_FALSE(unix_dir.empty());
    const std::wstring ready = dir_.Path() + L"\\xray";
    ASSERT_TRUE(
        testsupport::RunUnixProgram(L"/bin/sh -c \"cd '" + unix_dir +
                                        L"' && (seq -f 'g%g' 1 5000; seq -f 'y%g' 1 40) | xargs touch && touch xray\"",
                                    [&] { return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    dir_.MakeDir(L"zulu");
    std::vector<std::wstring> names = {L"xray"};
    for (int i = 1; i <= 5000; ++i) names.push_back(L"g" + std::to_wstring(i));
    for (int i = 1; i <= 40; ++i) names.push_back(L"y" + std::to_wstring(i));
    const bool logical = host_->Options.SortLikeExplorer;
    std::stable_sort(names.begin(), names.end(), [logical](const std::wstring& a, const std::wstring& b) {
      return logical ? StrCmpLogicalW(a.c_str(), b.c_str()) < 0 : ui::CompareTextLocale(a, b) < 0;
    });
    files_ = names;
    fixture_ = AddFolder(dir_.Path());
    fixture_->SetCaption(L"Fixture");
    E().MakeOwnerDrawn(host_->M->Items());
  }
};

struct JumpCase {
  std::wstring keys;
  std::wstring highlighted;  // in the continuation the jump opened
  std::wstring logical;      // the same in the logical order, where it differs
  std::wstring ran;          // or the one match, chosen
};

TEST_F(HugeFolderTypeAhead, JumpsFindTheirMatchInEitherOrderAskingFewCaptions) {
  const std::vector<JumpCase> cases = {
      {L"fg499", L"g499"},  // far into the folder from its first portion ("g4999" alone would be chosen)
      {L"fG499", L"g499"},  // without regard to case
      {L"fg31", L"g31"},
      {L"fy", L"y1"},
      {L"fy|g", L"g1"},  // from there, past "y40", round to the start
      // The first match after the portion: in the logical order "g4" and
      // "g40".."g49" come before "g51", "g400".."g499" after it; "g1000"..
      // after "g499".
      {L"fg51|g4", L"g4", L"g400"},
      {L"fg499|g12", L"g12", L"g1200"},
      {L"fg499|g1", L"g1", L"g1000"},
      {L"fg499|x", L"", L"", L"xray"},  // the one "x": the portion's entries are not counted twice
      {L"fg4999", L"", L"", L"g4999"},  // the one "g4999", chosen from the continuation of "g499"
      {L"fr", L"", L"", L"xray"},       // no name starts with "r", none has a word that does; one holds it
  };
  for (const bool logical : {false, true}) {
    host_->Options.SortLikeExplorer = logical;
    if (!fixture_) {
      MakeHugeFixture();
    } else {
      // The same folder, walked in the other order.
      host_->M->Items()->Delete(fixture_->MenuIndex());
      fixture_ = AddFolder(dir_.Path());
      fixture_->SetCaption(L"Fixture");
      E().MakeOwnerDrawn(host_->M->Items());
      std::stable_sort(files_.begin(), files_.end(), [](const std::wstring& a, const std::wstring& b) {
        return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
      });
    }
    ASSERT_NE(fixture_, nullptr);
    for (const JumpCase& c : cases) {
      const std::string what = ui::ToUtf8(c.keys) + (logical ? " (logical order)" : " (the locale's order)");
      const TKeptListing* kept = KeptOf(fixture_);
      const size_t asked_before = kept ? kept->CaptionsAsked : 0;
      const Outcome got = Type(c.keys);
      kept = KeptOf(fixture_);
      ASSERT_NE(kept, nullptr) << what;
      EXPECT_LE(kept->CaptionsAsked - asked_before, 64u) << what << ": captions asked of the shell";
      EXPECT_EQ(got.ran, c.ran) << what;
      if (!c.ran.empty()) continue;
      EXPECT_EQ(got.menu, L"There is more...") << what;
      const std::wstring& expected = logical && !c.logical.empty() ? c.logical : c.highlighted;
      EXPECT_EQ(got.highlighted, expected) << what;
      EXPECT_EQ(got.shown, PortionFrom(Position(expected))) << what;
    }
  }
}

struct PartCase {
  std::wstring text, wanted;
  bool word_start, anywhere;
};

TEST(TypeAheadMatch, FindsAPartOfANameAtAWordsStartOrAnywhere) {
  const std::vector<PartCase> cases = {
      {L"banana.txt", L"nan", false, true},  // inside a word only
      {L"2026 report.txt", L"report", true, true},
      {L"2026 report.txt", L"REPORT", true, true},  // without regard to case
      {L"2026 report.txt", L"port", false, true},
      {L"my-file", L"file", true, true},  // after punctuation
      {L"my_file", L"file", true, true},
      {L"notes.old", L"old", true, true},
      {L"(draft)", L"draft", true, true},
      {L"[x]y", L"y", true, true},
      {L"v2beta", L"beta", true, true},  // where letters and digits meet
      {L"file10", L"10", true, true},
      {L"file10", L"0", false, true},
      {L"myReport", L"report", true, true},  // a capital after a small letter
      {L"myreport", L"report", false, true},
      {L"Годовой Отчёт", L"отч", true, true},  // any script
      {L"banana", L"bananas", false, false},   // longer than the name
      {L"banana", L"x", false, false},
      {L"banana", L"", false, false},
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(typeahead::Holds(c.text, c.wanted, typeahead::MatchKind::WordStart), c.word_start)
        << ui::ToUtf8(c.text) << " / " << ui::ToUtf8(c.wanted);
    EXPECT_EQ(typeahead::Holds(c.text, c.wanted, typeahead::MatchKind::Anywhere), c.anywhere)
        << ui::ToUtf8(c.text) << " / " << ui::ToUtf8(c.wanted);
  }
  size_t end = 0;
  ASSERT_TRUE(typeahead::Holds(L"a banana", L"an", typeahead::MatchKind::Anywhere, &end));
  EXPECT_EQ(end, 5u) << "the first place found";
  // The menu's own entries, by kind.
  const std::vector<typeahead::Entry> entries = {
      {L"airport"}, {L"my port"}, {L"portal"}, {L"Empty...", false}, {L"There is more...", true, false, true}};
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"port", typeahead::MatchKind::Prefix).index, 2);
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"port", typeahead::MatchKind::WordStart).matches, 2);
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"port", typeahead::MatchKind::Anywhere).matches, 3);
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"pty", typeahead::MatchKind::Anywhere).index, -1)
      << "placeholders are never targets";
  // "There is more..." by its start only.
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"th", typeahead::MatchKind::Prefix).index, 4);
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"more", typeahead::MatchKind::WordStart).index, -1);
  EXPECT_EQ(typeahead::FindTarget(entries, -1, L"ore", typeahead::MatchKind::Anywhere).index, -1);
}

// A folder whose first portion shows seven files: what no name starts with
// is looked for at a word's start, then anywhere, in the whole folder.
class PartOfANameTypeAhead : public TypeAhead {
 protected:
  void MakePartsFixture() {
    for (const wchar_t* name : {L"2026 report", L"airport notes", L"banana", L"cherry", L"date", L"elder", L"fig",
                                L"kiwi nut", L"my port", L"report card", L"tuna", L"zz quill", L"zz quince-jam"})
      dir_.MakeFile(name);
    fixture_ = AddFolder(dir_.Path());
    fixture_->SetCaption(L"Fixture");
    E().MakeOwnerDrawn(host_->M->Items());
  }
};

TEST_F(PartOfANameTypeAhead, WhatNoNameStartsWithIsFoundAtAWordsStartThenAnywhere) {
  E().Painter().MaxItems = 8;
  const std::vector<TypedCase> cases = {
      // A prefix wins over a word's start: "report card" is further on,
      // "2026 report" on screen.
      {L"frep", {L"(closed)", L"", L"report card"}},
      // A word's start wins over anywhere: "my port" is further on,
      // "airport notes" on screen.
      {L"fport", {L"(closed)", L"", L"my port"}},
      {L"fPORT", {L"(closed)", L"", L"my port"}},
      // "n" starts two words, "na" none but is in two names, "nan" in one:
      // chosen at once.
      {L"fn", {L"Fixture", L"airport notes"}},
      {L"fna", {L"Fixture", L"banana"}},
      {L"fnan", {L"(closed)", L"", L"banana"}},
      {L"fno", {L"(closed)", L"", L"airport notes"}},
      // Off screen, after a hyphen.
      {L"fjam", {L"(closed)", L"", L"zz quince-jam"}},
      // Two further on: one continuation opens at the first.
      {L"fqui", {L"There is more...", L"zz quill"}},
      // After a pause "i" is found anywhere: the next entry that holds it.
      {L"fqui|i", {L"There is more...", L"zz quince-jam"}},
      // Nothing anywhere: the menu stays as it was.
      {L"fxq", {L"Fixture", L"2026 report"}},
      {L"fz|xq", {L"There is more...", L"zz quill"}},
  };
  for (const bool logical : {false, true}) {
    host_->Options.SortLikeExplorer = logical;
    if (fixture_) host_->M->Items()->Delete(fixture_->MenuIndex());
    MakePartsFixture();
    for (const TypedCase& c : cases) {
      const std::string what = ui::ToUtf8(c.keys) + (logical ? " (logical order)" : " (the locale's order)");
      Outcome got = Type(c.keys);
      EXPECT_EQ(got.menu, c.expected.menu) << what;
      EXPECT_EQ(got.highlighted, c.expected.highlighted) << what;
      EXPECT_EQ(got.ran, c.expected.ran) << what;
    }
  }
}

// Runs steps inside the menu loop on a timer of this thread, each tick the
// current one until it says it is done, then the next; gives up (closing the
// menus) once limit_ms have passed, a bounded wait for each state.
class StateScript {
 public:
  StateScript(std::vector<std::function<bool()>> steps, ULONGLONG limit_ms = 10000)
      : steps_(std::move(steps)), end_(GetTickCount64() + limit_ms) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 20, &StateScript::OnTimer);
  }
  ~StateScript() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  StateScript(const StateScript&) = delete;
  StateScript& operator=(const StateScript&) = delete;
  bool Done() const { return next_ >= steps_.size() || (gave_up_ && !FindOpenPopupMenu()); }
  bool GaveUp() const { return gave_up_; }
  size_t StepReached() const { return next_; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    StateScript* self = current_;
    if (!self || self->running_) return;
    // Given up: the menus close, a tick at a time, as the menu loop lets them.
    if (self->gave_up_) {
      if (FindOpenPopupMenu()) EndMenu();
      return;
    }
    if (self->Done()) return;
    self->running_ = true;
    if (self->steps_[self->next_]())
      ++self->next_;
    else if (GetTickCount64() > self->end_)
      self->gave_up_ = true;
    self->running_ = false;
  }
  static inline StateScript* current_ = nullptr;
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  ULONGLONG end_;
  UINT_PTR timer_ = 0;
  bool gave_up_ = false, running_ = false;
};

// How the burst of characters reaches the menu loop.
enum class Burst {
  Posted,    // characters already waiting in the queue, ahead of the keys the engine posts
  Keyboard,  // real key presses, all at once (SendInput)
};

// Keys typed right after the one that jumps: the jump opens a continuation
// and a folder in it whose read outlasts its wait ("Reading..." first); what
// was typed meanwhile is typed into it once its entries show, in order.
class HeldTypeAhead : public TypeAhead {
 protected:
  // "a01".."a12", "zulu" and "zx5000" (holding alpha, apple, beta, bravo,
  // kiwi) in the folder, "zulu" and "zx5000" past its first portion.
  void MakeJumpFixture() {
    for (int i = 1; i <= 12; ++i) dir_.MakeDir(Numbered(L"a", i));
    dir_.MakeDir(L"zulu");
    dir_.MakeDir(L"zx5000");
    for (const wchar_t* name : {L"alpha", L"apple", L"beta", L"bravo", L"kiwi"})
      dir_.MakeFile(std::wstring(L"zx5000\\") + name);
    fixture_ = AddFolder(dir_.Path());
    fixture_->SetCaption(L"Fixture");
    E().MakeOwnerDrawn(host_->M->Items());
  }

  static void TypeBurst(const std::wstring& text, Burst burst) {
    if (burst == Burst::Posted) {
      HWND popup = FindOpenPopupMenu();
      for (wchar_t c : text) PostMessageW(popup, WM_CHAR, c, 1);
      return;
    }
    std::vector<INPUT> in;
    for (wchar_t c : text) {
      for (const bool up : {false, true}) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = static_cast<WORD>(towupper(c));
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
      }
    }
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  }

  // Opens the tray menu as the program does, "f" into it; once the folder
  // shows its first portion, the burst, all at once, with every later read
  // outlasting its wait; then waits until done(outcome) or the limit.
  Outcome TypeBurstAfterJump(const std::wstring& text, Burst burst, const std::function<bool(const Outcome&)>& done) {
    Outcome out;
    host_->OnObjectClick = [&out](ui::TMenuItem* sender) { out.ran = sender->Caption(); };
    const DWORD wait_ms = E().FolderReads().WaitMs;
    std::vector<std::function<bool()>> steps = {
        [] {
          HWND root = FindOpenPopupMenu();
          if (root) PostMessageW(root, WM_CHAR, L'f', 1);
          return root != nullptr;
        },
        [&] {
          Observe(out);
          if (out.menu != L"Fixture" || out.highlighted.empty() || E().Filler().Reading(fixture_)) return false;
          E().FolderReads().WaitMs = 0;
          TypeBurst(text, burst);
          return true;
        },
        [&] {
          Observe(out);
          if (!done(out)) return false;
          EndMenu();
          return true;
        },
    };
    StateScript script(std::move(steps));
    SetForegroundWindow(host_->Handle());
    E().TrackTrayMenu(40, 40);
    // A chosen file runs once tracking has ended.
    EXPECT_TRUE(testsupport::WaitFor([&] { return script.Done(); }, 30000));
    testsupport::WaitPostedHandled();
    EXPECT_FALSE(script.GaveUp()) << "at step " << script.StepReached() << " the menu showed \"" << ui::ToUtf8(out.menu)
                                  << "\", \"" << ui::ToUtf8(out.highlighted) << "\" highlighted";
    E().FolderReads().WaitMs = wait_ms;
    host_->OnObjectClick = nullptr;
    return out;
  }
};

struct BurstCase {
  std::wstring typed;        // right after "f" opened the folder
  std::wstring highlighted;  // in zx5000, once its entries show
  std::wstring ran;          // or the file chosen
};

TEST_F(HeldTypeAhead, KeysTypedDuringAJumpAndTheReadItOpensAreTypedInOrder) {
  E().Painter().MaxItems = 8;
  const std::vector<BurstCase> cases = {
      {L"zxk", L"", L"kiwi"},    // "z" jumps, "zx" opens zx5000 from the continuation, "k" chooses there
      {L"zxb", L"beta"},         // from the first entry, highlighted by the opening
      {L"zxbb", L"bravo"},       // the highlight moved by the first "b" is where the second starts
      {L"zxbr", L"", L"bravo"},  // a prefix of two held characters
      {L"zxap", L"", L"apple"},  // past "alpha", which "a" alone highlights
  };
  for (const bool logical : {false, true}) {
    host_->Options.SortLikeExplorer = logical;
    if (fixture_) host_->M->Items()->Delete(fixture_->MenuIndex());
    MakeJumpFixture();
    for (const Burst burst : {Burst::Posted, Burst::Keyboard}) {
      for (const BurstCase& c : cases) {
        const std::string what = ui::ToUtf8(c.typed) + (logical ? ", logical order" : ", the locale's order") +
                                 (burst == Burst::Posted ? ", queued" : ", from the keyboard");
        const Outcome got = TypeBurstAfterJump(c.typed, burst, [&](const Outcome& now) {
          return c.ran.empty() ? now.menu == L"zx5000" && now.highlighted == c.highlighted : !now.ran.empty();
        });
        EXPECT_EQ(got.ran, c.ran) << what;
        if (!c.ran.empty()) continue;
        EXPECT_EQ(got.menu, L"zx5000") << what;
        EXPECT_EQ(got.highlighted, c.highlighted) << what;
        EXPECT_EQ(got.popups, 4u) << what << ": the root, the folder, one continuation and zx5000";
      }
    }
  }
}

// The main form hands WM_MENUCHAR to its engine: "exit" typed into its
// tray menu chooses Exit; a menu that is not the tray menu's keeps the
// default answer.
class TypeAheadForm : public linkstest::LinksFormTest {};

TEST_F(TypeAheadForm, RoutesMenuCharactersToTheEngine) {
  HMENU root = Form()->M->Handle();
  LRESULT chosen = 0;
  for (wchar_t c : std::wstring(L"exit")) {
    LRESULT r = SendMessageW(Form()->Handle(), WM_MENUCHAR, MAKEWPARAM(c, MF_POPUP), reinterpret_cast<LPARAM>(root));
    if (HIWORD(r) == MNC_EXECUTE) {
      chosen = r;
      break;
    }
  }
  EXPECT_EQ(chosen, MAKELRESULT(Form()->MenuItemExit->MenuIndex(), MNC_EXECUTE));
  ui::UniqueMenu other(CreatePopupMenu());
  AppendMenuW(other.get(), MF_STRING, 1, L"exit");
  EXPECT_EQ(
      SendMessageW(Form()->Handle(), WM_MENUCHAR, MAKEWPARAM(L'e', MF_POPUP), reinterpret_cast<LPARAM>(other.get())),
      DefWindowProcW(Form()->Handle(), WM_MENUCHAR, MAKEWPARAM(L'e', MF_POPUP), reinterpret_cast<LPARAM>(other.get())));
}

}  // namespace

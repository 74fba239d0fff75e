// The folder menus' owner in this process, beside a tray menu engine: where
// a folder's menu opens (the pointer at each corner, a taskbar at each edge
// through the taskbar seam), and one menu at a time: a request closes the
// menu open (a folder's or the tray menu), a flood of requests shows the
// last folder once, and a dialog box of the program holds a request until
// it has gone; a folder that never answers holds up nothing.
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/FolderMenus.h"
#include "menu/menu_host.h"
#include "support/helpers.h"
#include "support/hung_folders.h"
#include "ui/Screen.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Runs act once, inside whatever menu loop runs then, when ready() holds;
// looks every 50 ms for up to 10 s.
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> act)
      : ready_(std::move(ready)), act_(std::move(act)), script_(Steps(), 50) {}
  bool Done() const { return done_; }

 private:
  std::vector<std::function<bool()>> Steps() {
    return std::vector<std::function<bool()>>(200, [this] {
      if (!done_ && ready_()) {
        done_ = true;
        act_();
      }
      return !done_;
    });
  }

  std::function<bool()> ready_;
  std::function<void()> act_;
  bool done_ = false;
  TimerScript script_;
};

INT_PTR CALLBACK IdleDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class FolderMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = std::make_unique<menutest::TestMenuHost>();
    tray_->Engine->UpdateMeasures();
    tray_->Engine->CreateOwnerDrawScratch();
    tray_->Engine->BuildRootMenu();
    menus_ = std::make_unique<app::TFolderMenus>(*tray_, tray_->Options, *tray_->Engine, [this] { ++settings_shown_; });
    first_.MakeFile(L"first.txt");
    second_.MakeFile(L"second.txt");
    third_.MakeFile(L"third.txt");
  }
  void TearDown() override {
    menus_.reset();
    tray_.reset();
  }
  // The top level of the folder menu on screen, read from its popup window.
  static std::vector<std::wstring> ShownTopLevel() {
    std::vector<std::wstring> out;
    const std::vector<HWND> open = OpenPopupMenus();
    if (open.empty()) return out;
    HMENU menu = PopupMenuHandle(open.front());
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{sizeof info};
      info.fMask = MIIM_DATA | MIIM_FTYPE;
      if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
      if (info.fType & MFT_SEPARATOR) break;
      // Owner-drawn items name their caption in their accessible name.
      auto* name = reinterpret_cast<const MSAAMENUINFO*>(info.dwItemData);
      if (name && name->dwMSAASignature == MSAA_MENU_SIG && name->pszWText) {
        out.emplace_back(name->pszWText, name->cchWText);
        continue;
      }
      wchar_t text[256] = {};
      GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
      out.emplace_back(text);
    }
    return out;
  }

  std::unique_ptr<menutest::TestMenuHost> tray_;
  std::unique_ptr<app::TFolderMenus> menus_;
  TempDir first_{L"pwfm"}, second_{L"pwfm"}, third_{L"pwfm"};
  int settings_shown_ = 0;
};

// The pointer at each corner, and on a taskbar at each edge: the folder's
// menu wholly inside the work area; from the bar, against it, off it.
TEST_F(FolderMenusTest, OpensInsideTheWorkAreaAndAgainstTheTaskbar) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  const RECT work = ui::WorkAreaAt({0, 0}, ui::MonitorAreas());
  const LONG h = work.bottom - work.top;
  struct Case {
    const char* name;
    std::optional<ui::TaskbarPosition> bar;
    POINT pointer;
  } cases[] = {
      {"top left corner", std::nullopt, {0, 0}},
      {"top right corner", std::nullopt, {cx - 1, 0}},
      {"bottom left corner", std::nullopt, {0, cy - 1}},
      {"bottom right corner", std::nullopt, {cx - 1, cy - 1}},
      {"bar at the bottom",
       ui::TaskbarPosition{{work.left, work.bottom - 40, work.right, work.bottom}, ABE_BOTTOM},
       {work.left + 30, work.bottom - 10}},
      {"bar at the top",
       ui::TaskbarPosition{{work.left, work.top, work.right, work.top + 40}, ABE_TOP},
       {work.right - 20, work.top + 10}},
      {"bar at the left",
       ui::TaskbarPosition{{work.left, work.top, work.left + 60, work.bottom}, ABE_LEFT},
       {work.left + 20, work.bottom - 20}},
      {"bar at the right",
       ui::TaskbarPosition{{work.right - 60, work.top, work.right, work.bottom}, ABE_RIGHT},
       {work.right - 20, work.top + h / 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::TSimulatedTaskbar taskbar(c.bar);
    SetCursorPos(c.pointer.x, c.pointer.y);
    ASSERT_TRUE(WaitFor([&] {
      POINT p{};
      return GetCursorPos(&p) && p.x == c.pointer.x && p.y == c.pointer.y;
    }));
    // The last case's popup gone first: this case's is the one looked at.
    ASSERT_TRUE(WaitFor([] { return OpenPopupMenus().empty(); }));
    const int before = menus_->Shown();
    RECT shown{};
    WhenReady close([&] { return menus_->Shown() > before && !OpenPopupMenus().empty(); },
                    [&] {
                      GetWindowRect(OpenPopupMenus().front(), &shown);
                      EndMenu();
                    });
    menus_->Request(first_.Path());
    ASSERT_TRUE(WaitFor([&] { return close.Done() && !menus_->MenuOpen(); }, 10000));
    ASSERT_LT(shown.left, shown.right) << "the menu showed";
    const RECT area = ui::WorkAreaAt(c.pointer, ui::MonitorAreas());
    EXPECT_TRUE(Inside(shown, area)) << Text(shown) << " in " << Text(area);
    if (!c.bar) continue;
    RECT overlap{};
    EXPECT_FALSE(IntersectRect(&overlap, &shown, &c.bar->rect)) << Text(shown) << " over " << Text(c.bar->rect);
    switch (c.bar->edge) {
      case ABE_BOTTOM: EXPECT_EQ(shown.bottom, c.bar->rect.top) << Text(shown); break;
      case ABE_TOP: EXPECT_EQ(shown.top, c.bar->rect.bottom) << Text(shown); break;
      case ABE_LEFT: EXPECT_EQ(shown.left, c.bar->rect.right) << Text(shown); break;
      case ABE_RIGHT: EXPECT_EQ(shown.right, c.bar->rect.left) << Text(shown); break;
    }
  }
  SetCursorPos(60, 60);
}

// A request while a menu is open closes it and shows its own folder; a
// flood of requests shows one menu, of the last folder asked for.
TEST_F(FolderMenusTest, OneMenuAtATimeTheLatestRequestWins) {
  SetCursorPos(60, 60);
  struct Seen {
    std::vector<std::wstring> entries;
    size_t popups = 0;
  };
  auto open = [] { return !OpenPopupMenus().empty(); };
  auto record = [](Seen& seen) {
    seen.entries = ShownTopLevel();
    seen.popups = OpenPopupMenus().size();
  };

  // The tray menu open: a request closes it and the folder's menu comes.
  {
    Seen seen;
    WhenReady ask(open, [&] { menus_->Request(second_.Path()); });
    WhenReady look([&] { return menus_->MenuOpen() && open(); },
                   [&] {
                     record(seen);
                     EndMenu();
                   });
    tray_->Engine->TrackTrayMenu(60, 60);
    EXPECT_TRUE(ask.Done()) << "the tray menu was open";
    ASSERT_TRUE(WaitFor([&] { return look.Done() && !menus_->MenuOpen(); }, 10000));
    EXPECT_EQ(seen.entries, std::vector<std::wstring>{L"second.txt"});
    EXPECT_EQ(seen.popups, 1u) << "the tray menu has gone";
  }
  // A folder's menu open: the next request replaces it.
  {
    const int before = menus_->Shown();
    Seen seen;
    WhenReady ask([&] { return menus_->MenuOpen() && open(); }, [&] { menus_->Request(third_.Path()); });
    WhenReady look(
        [&] {
          return ask.Done() && menus_->MenuOpen() && open() && ShownTopLevel().size() == 1 &&
                 ShownTopLevel().front() == L"third.txt";
        },
        [&] {
          record(seen);
          EndMenu();
        });
    menus_->Request(first_.Path());
    ASSERT_TRUE(WaitFor([&] { return look.Done() && !menus_->MenuOpen(); }, 10000));
    EXPECT_EQ(seen.popups, 1u);
    EXPECT_EQ(menus_->Shown() - before, 2) << "the first menu, then the one that replaced it";
  }
  // A flood: one menu, the last folder's.
  {
    const int before = menus_->Shown();
    Seen seen;
    WhenReady look([&] { return menus_->MenuOpen() && open(); },
                   [&] {
                     record(seen);
                     EndMenu();
                   });
    for (int i = 0; i < 10; ++i) menus_->Request((i % 2 ? first_ : second_).Path());
    menus_->Request(third_.Path());
    ASSERT_TRUE(WaitFor([&] { return look.Done() && !menus_->MenuOpen(); }, 10000));
    // Whatever was still queued has run by now: a second menu would be open.
    WhenReady closer([&] { return menus_->MenuOpen(); }, [] { EndMenu(); });
    ASSERT_TRUE(WaitPostedHandled());
    EXPECT_EQ(seen.entries, std::vector<std::wstring>{L"third.txt"});
    EXPECT_EQ(menus_->Shown() - before, 1) << "one menu for the flood";
    EXPECT_FALSE(closer.Done()) << "no second menu";
  }
}

// A dialog box of the program on screen: the request waits until it has
// gone, then the menu comes.
TEST_F(FolderMenusTest, ARequestWaitsForADialogBox) {
  SetCursorPos(60, 60);
  struct {
    DLGTEMPLATE dlg;
    WORD menu, cls, title;
  } tmpl{};
  tmpl.dlg.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  tmpl.dlg.cx = 100;
  tmpl.dlg.cy = 40;
  HWND box = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &tmpl.dlg, nullptr, &IdleDialog, 0);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(IsWindowVisible(box));
  const int before = menus_->Shown();
  menus_->Request(first_.Path());
  ASSERT_TRUE(WaitPostedHandled());
  EXPECT_EQ(menus_->Shown(), before) << "no menu over the box";
  EXPECT_TRUE(OpenPopupMenus().empty());
  std::vector<std::wstring> entries;
  WhenReady look([&] { return menus_->MenuOpen() && !OpenPopupMenus().empty(); },
                 [&] {
                   entries = ShownTopLevel();
                   EndMenu();
                 });
  DestroyWindow(box);
  ASSERT_TRUE(WaitFor([&] { return look.Done() && !menus_->MenuOpen(); }, 10000)) << "the menu came once the box went";
  EXPECT_EQ(entries, std::vector<std::wstring>{L"first.txt"});
  EXPECT_EQ(menus_->Shown() - before, 1);
}

// A file made in the folder while its menu is on screen: the menu shows it,
// opened again at the place it was.
TEST_F(FolderMenusTest, TheTopLevelOnScreenFollowsItsFolder) {
  SetCursorPos(60, 60);
  RECT before{}, after{};
  std::vector<std::wstring> entries;
  WhenReady change([&] { return menus_->MenuOpen() && !OpenPopupMenus().empty() && ShownTopLevel().size() == 1; },
                   [&] {
                     GetWindowRect(OpenPopupMenus().front(), &before);
                     first_.MakeFile(L"later.txt");
                   });
  WhenReady look(
      [&] { return change.Done() && menus_->MenuOpen() && !OpenPopupMenus().empty() && ShownTopLevel().size() == 2; },
      [&] {
        entries = ShownTopLevel();
        GetWindowRect(OpenPopupMenus().front(), &after);
        EndMenu();
      });
  menus_->Request(first_.Path());
  ASSERT_TRUE(WaitFor([&] { return look.Done() && !menus_->MenuOpen(); }, 10000)) << "the new file shows";
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"first.txt", L"later.txt"}));
  EXPECT_EQ(after.left, before.left) << Text(after) << " from " << Text(before);
  EXPECT_EQ(after.top, before.top) << Text(after) << " from " << Text(before);
}

}  // namespace

// A folder that never answers (an offline share): asking for its menu holds
// up nothing here, since the folder is resolved on a thread of its own; a
// later request shows its folder's menu, and the hung folder's answer, when
// it comes at last, shows no menu of its own.
TEST_F(FolderMenusTest, AHungFolderHoldsUpNothingAndALaterRequestWins) {
  HungFolders hung;
  ASSERT_EQ(hung.Error(), "");
  ASSERT_TRUE(hung.MakeDir(L"share"));
  ASSERT_TRUE(hung.MakeFile(L"share\\inside.txt"));
  ASSERT_TRUE(hung.Hang(L"share"));
  SetCursorPos(60, 60);
  const int shown = menus_->Shown();
  const int ended = menus_->ResolvesEnded();
  menus_->Request(hung.Served(L"share"));
  // This thread goes on while the folder hangs: its own posted messages come.
  ASSERT_TRUE(WaitPostedHandled());
  ASSERT_TRUE(WaitPostedHandled());
  EXPECT_FALSE(menus_->MenuOpen());
  EXPECT_EQ(menus_->ResolvesEnded(), ended) << "the hung folder's resolve is still waiting";

  std::vector<std::wstring> seen;
  WhenReady look([&] { return menus_->MenuOpen() && !OpenPopupMenus().empty(); },
                 [&] {
                   seen = ShownTopLevel();
                   EndMenu();
                 });
  menus_->Request(first_.Path());
  ASSERT_TRUE(WaitFor([&] { return look.Done() && !menus_->MenuOpen(); }, 10000));
  EXPECT_EQ(seen, std::vector<std::wstring>{L"first.txt"});

  // Released, the hung folder's resolve ends: its answer is dropped.
  WhenReady closer([&] { return menus_->MenuOpen(); }, [] { EndMenu(); });
  ASSERT_TRUE(hung.Release(L"share"));
  ASSERT_TRUE(WaitFor([&] { return menus_->ResolvesEnded() == ended + 2; }, 20000));
  ASSERT_TRUE(WaitPostedHandled());
  EXPECT_FALSE(closer.Done()) << "no menu for the folder asked for first";
  EXPECT_EQ(menus_->Shown() - shown, 1);
}

// The tray menu tracked for real: keyboard input opens a folder's submenu,
// which is filled at that moment (WM_INITMENUPOPUP), owner-drawn, and painted
// with its icons and the selection. Where the menu opens: inside the work
// area wherever the pointer is, and against the taskbar when opened from it.
#include "menu_fixture.h"
#include "ui/Screen.h"

using namespace menutest;
using testsupport::OpenPopupMenus;
using testsupport::PopupMenuHandle;
using testsupport::SendMenuKey;
using testsupport::TimerScript;

class Tracking : public MenuEngineTest {};

TEST_F(Tracking, KeyboardOpensAFolderFilledAtThatMoment) {
  testsupport::TempDir dir;
  for (int i = 1; i <= 3; ++i) dir.MakeDir(Numbered(L"folder", i));
  for (int i = 1; i <= 40; ++i) dir.MakeFile(Numbered(L"file", i, i % 2 ? L".txt" : L".exe"));
  E().Painter().MaxItems = 20;
  TShellObjectItem* f = AddFolder(dir.Path());
  f->SetCaption(L"Fixture");
  GetSysIconIndex(f->ItemIdList.get());
  f->IconIndex = GetSysIconIndex(f->ItemIdList.get());
  f->OpenIconIndex = static_cast<WORD>(GetSysOpenIconIndex(f->ItemIdList.get()));
  E().MakeOwnerDrawn(host_->M->Items());
  ASSERT_EQ(host_->M->Items()->Item(0), f);

  int count_before_open = -1, count_after_open = -1;
  size_t popups_open = 0;
  bool submenu_shown = false;
  ui::TMenuItem* selected_in_submenu = nullptr;
  int highlighted = -1;
  std::wstring shot;
  TimerScript script({
      [&] { SendMenuKey(VK_DOWN); return true; },  // selects the folder item
      [&] {
        count_before_open = f->Count();
        SendMenuKey(VK_RIGHT);  // opens its submenu
        return true;
      },
      [&] {
        SendMenuKey(VK_DOWN);  // first entry of the submenu
        return true;
      },
      [&] {
        SendMenuKey(VK_DOWN);  // second entry
        return true;
      },
      [&] {
        count_after_open = f->Count();
        auto popups = OpenPopupMenus();
        popups_open = popups.size();
        for (HWND p : popups) submenu_shown |= PopupMenuHandle(p) == f->Handle();
        selected_in_submenu = E().SelectedMenuItem();
        for (int i = 0; i < GetMenuItemCount(f->Handle()); ++i)
          if (GetMenuState(f->Handle(), i, MF_BYPOSITION) & MF_HILITE) highlighted = i;
        shot = testsupport::SaveScreenshot(L"menu_open_submenu");
        return true;
      },
      [&] { EndMenu(); return true; },
  });
  SetForegroundWindow(host_->Handle());
  host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
  EXPECT_TRUE(script.Done());

  EXPECT_EQ(count_before_open, 1) << "not filled before it opens";
  EXPECT_EQ(popups_open, 2u);
  EXPECT_TRUE(submenu_shown);
  // 3 folders, then files up to MaxItems - 1 entries, the last a continuation.
  EXPECT_EQ(count_after_open, E().Painter().MaxItems - 1);
  ASSERT_GT(f->Count(), 2);
  EXPECT_EQ(f->Item(0)->Caption(), L"folder001");
  EXPECT_EQ(f->Item(f->Count() - 1)->Caption(), L"There is more...");
  // Owner drawing painted the second entry selected: it names the item.
  ASSERT_GE(highlighted, 1);
  EXPECT_EQ(selected_in_submenu, f->Item(highlighted));
  EXPECT_FALSE(shot.empty());
}

TEST_F(Tracking, ContinuationOpensFromTheMenu) {
  testsupport::TempDir dir;
  for (int i = 1; i <= 30; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
  E().Painter().MaxItems = 10;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().MakeOwnerDrawn(host_->M->Items());
  std::vector<std::wstring> continuation;
  ui::TMenuItem* more = nullptr;
  TimerScript script({
      [&] { SendMenuKey(VK_DOWN); return true; },
      [&] { SendMenuKey(VK_RIGHT); return true; },
      [&] { SendMenuKey(VK_UP); return true; },  // the last entry: "There is more..."
      [&] { SendMenuKey(VK_RIGHT); return true; },
      [&] {
        more = f->Count() ? f->Item(f->Count() - 1) : nullptr;
        if (more) continuation = Captions(more);
        return true;
      },
      [&] { EndMenu(); return true; },
  });
  SetForegroundWindow(host_->Handle());
  host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->Caption(), L"There is more...");
  std::vector<std::wstring> expected;
  for (int i = 9; i <= 16; ++i) expected.push_back(Numbered(L"file", i, L".txt"));
  expected.push_back(L"There is more...");
  EXPECT_EQ(continuation, expected);
}

namespace {

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

class TrackingPlacement : public MenuEngineTest {
 protected:
  // Tracks the tray menu as the program does, with the pointer at the point;
  // returns the rectangle of the menu's window as shown (empty when none
  // showed). Inside the menu, after the reading, `then` runs (by default
  // the menu is closed).
  RECT TrackAt(
      POINT at, std::function<void()> then = [] { EndMenu(); }) {
    SetCursorPos(at.x, at.y);
    RECT shown{};
    TimerScript script({
        [&] {
          if (HWND popup = testsupport::FindOpenPopupMenu()) GetWindowRect(popup, &shown);
          return true;
        },
        [&] {
          then();
          return true;
        },
        [&] {
          EndMenu();  // in case `then` left it open
          return true;
        },
    });
    E().TrackTrayMenu(at.x, at.y);
    testsupport::WaitFor([] { return OpenPopupMenus().empty(); });
    return shown;
  }
  static RECT WorkAreaAt(POINT at) { return ui::WorkAreaAt(at, ui::MonitorAreas()); }
};

// With the pointer at each corner of the screen the menu opens away from the
// corner, its nearest corner at the pointer, wholly inside the work area.
TEST_F(TrackingPlacement, InsideTheWorkAreaWithThePointerAtEachCorner) {
  ui::TSimulatedTaskbar no_taskbar(std::nullopt);
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    POINT pointer;
    bool right, bottom;  // which edges of the menu are at the pointer
  } cases[] = {
      {"top left", {0, 0}, false, false},
      {"top right", {cx - 1, 0}, true, false},
      {"bottom left", {0, cy - 1}, false, true},
      {"bottom right", {cx - 1, cy - 1}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT work = WorkAreaAt(c.pointer);
    const RECT shown = TrackAt(c.pointer);
    ASSERT_LT(shown.left, shown.right) << "the menu showed";
    EXPECT_TRUE(Inside(shown, work)) << Text(shown) << " in " << Text(work);
    const POINT at{std::clamp(c.pointer.x, work.left, work.right - 1), std::clamp(c.pointer.y, work.top, work.bottom - 1)};
    EXPECT_EQ(c.right ? shown.right : shown.left, at.x) << Text(shown);
    EXPECT_EQ(c.bottom ? shown.bottom : shown.top, at.y) << Text(shown);
  }
}

// Opened from a taskbar at each edge the menu lies against the bar, beside
// it, inside the work area; the item chosen in it is still clicked.
TEST_F(TrackingPlacement, FromTheTaskbarAgainstTheBar) {
  const RECT work = WorkAreaAt({0, 0});
  const LONG h = work.bottom - work.top;
  struct Case {
    const char* name;
    ui::TaskbarPosition bar;
    POINT pointer;
  } cases[] = {
      {"bottom",
       {{work.left, work.bottom - 40, work.right, work.bottom}, ABE_BOTTOM},
       {work.right - 20, work.bottom - 10}},
      {"top", {{work.left, work.top, work.right, work.top + 40}, ABE_TOP}, {work.right - 20, work.top + 10}},
      {"left", {{work.left, work.top, work.left + 60, work.bottom}, ABE_LEFT}, {work.left + 20, work.bottom - 20}},
      {"right", {{work.right - 60, work.top, work.right, work.bottom}, ABE_RIGHT}, {work.right - 20, work.top + h / 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::TSimulatedTaskbar taskbar(c.bar);
    bool exit_clicked = false;
    host_->MenuItemExit->OnClick = [&](ui::TMenuItem*) { exit_clicked = true; };
    // The last item (Exit) chosen from the keyboard.
    const RECT shown = TrackAt(c.pointer, [] {
      SendMenuKey(VK_UP);
      SendMenuKey(VK_RETURN);
    });
    ASSERT_LT(shown.left, shown.right) << "the menu showed";
    EXPECT_TRUE(Inside(shown, work)) << Text(shown) << " in " << Text(work);
    RECT overlap{};
    EXPECT_FALSE(IntersectRect(&overlap, &shown, &c.bar.rect)) << Text(shown) << " over the bar " << Text(c.bar.rect);
    switch (c.bar.edge) {
      case ABE_BOTTOM: EXPECT_EQ(shown.bottom, c.bar.rect.top) << Text(shown); break;
      case ABE_TOP: EXPECT_EQ(shown.top, c.bar.rect.bottom) << Text(shown); break;
      case ABE_LEFT: EXPECT_EQ(shown.left, c.bar.rect.right) << Text(shown); break;
      case ABE_RIGHT: EXPECT_EQ(shown.right, c.bar.rect.left) << Text(shown); break;
    }
    EXPECT_TRUE(exit_clicked) << "the choice comes back from tracking";
  }
}

// The tray menu tracked for real: keyboard input opens a folder's submenu,
// which is filled at that moment (WM_INITMENUPOPUP), owner-drawn, and painted
// with its icons and the selection.
#include "menu_fixture.h"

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

// Start-up order: the tray icon and the menu come first, their icons when
// the pointer comes over the tray icon or the menu first opens; the settings
// pages (Links, Options, About with their start-up steps) are built when the
// window is first shown, and a change of the links folder before then touches
// the submenu only.
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "app/SingleInstance.h"
#include "menu/TrayMenu.h"
#include "links/links_fixture.h"
#include "options/Options.h"
#include "settings/AboutPage.h"
#include "settings/LinksPage.h"
#include "settings/OptionsPage.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

using namespace testsupport;
using namespace linkstest;

namespace {

std::vector<std::wstring> Captions(const ui::TMenuItem* item) {
  std::vector<std::wstring> out;
  for (int i = 0; i < item->Count(); ++i) out.push_back(item->Item(i)->Caption());
  return out;
}

// The form right after FormCreate, the application minimised as the loop's
// start leaves it, and no message handled yet.
class StartUpPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    target_ = fixture_.MakeFile(L"target.txt");
    ASSERT_TRUE(WriteLink(LinkPath(L"First.lnk"), LinkFields(target_)));
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    ui::Application().Minimize();
  }
  void TearDown() override {
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    EmptyLinksFolder();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  HWND Form() const { return form_->Handle(); }

  // What the pages show once built, as start-up built them before.
  void ExpectPagesAsAtStartUp() {
    ASSERT_NE(form_->PageControl, nullptr);
    ASSERT_TRUE(form_->LinksPage && form_->OptionsPage && form_->AboutPage);
    EXPECT_EQ(form_->PageControl->ActivePage(), form_->TabSheetLinks);
    ASSERT_EQ(form_->LinksPage->ListView->Count(), 1);
    EXPECT_EQ(form_->LinksPage->ListView->ItemCaption(0), L"First");
    EXPECT_FALSE(form_->OptionsPage->ButtonApply->Enabled()) << "nothing pending";
    EXPECT_EQ(form_->OptionsPage->CheckBoxShowFiles->Checked(), form_->ProgramOptions().ShowFiles);
    EXPECT_NE(form_->AboutPage->ImageAppIcon->Icon(), nullptr);
  }

  ErrorCapture errors_;
  TempDir fixture_;
  std::wstring target_;
  std::unique_ptr<TMainForm> form_;
};

}  // namespace

// The icons of the top level and of the Links submenu: closed, then as
// highlighted.
std::vector<std::pair<int, int>> Icons(const ui::TMenuItem* root, const ui::TMenuItem* links) {
  std::vector<std::pair<int, int>> out;
  for (const ui::TMenuItem* menu : {root, links})
    for (int i = 0; i < menu->Count(); ++i)
      if (auto* item = dynamic_cast<const TTrayItem*>(menu->Item(i)); item && !item->IsLine() && item->IconIndex != -1)
        out.emplace_back(item->IconIndex, static_cast<WORD>(item->OpenIconIndex));
  return out;
}

TEST_F(StartUpPagesTest, TrayIconAndMenuFirstTheirIconsWhenTheyAreNearThePagesWhenShown) {
  EXPECT_TRUE(form_->TrayIcon->Active());
  EXPECT_EQ(Captions(form_->MenuItemLinks), std::vector<std::wstring>{L"First"});
  EXPECT_GT(form_->M->Items()->Count(), 4) << "the root menu is built";
  // Idle moments come and go in this time; the pages must not be made in them.
  PumpMessages(300);
  EXPECT_EQ(form_->PageControl, nullptr);
  EXPECT_EQ(form_->LinksPage, nullptr);
  EXPECT_EQ(form_->OptionsPage, nullptr);
  EXPECT_EQ(form_->AboutPage, nullptr);
  EXPECT_FALSE(IsWindowVisible(Form()));
  // No item has an icon yet.
  ASSERT_TRUE(form_->TrayMenu->IconsPending());
  for (const auto& [closed, highlighted] : Icons(form_->M->Items(), form_->MenuItemLinks))
    EXPECT_EQ(closed, menutext::NoIcon);

  // The pointer comes over the tray icon: every item has the icons a build
  // gives when it asks at once, as every later build does.
  SendMessageW(form_->TrayIcon->HiddenWindow(), TrayCallbackMessage, 0, WM_MOUSEMOVE);
  EXPECT_FALSE(form_->TrayMenu->IconsPending());
  const auto icons = Icons(form_->M->Items(), form_->MenuItemLinks);
  for (const auto& [closed, highlighted] : icons) EXPECT_GE(closed, 0);
  form_->TrayMenu->BuildRootMenu();
  form_->TrayMenu->BuildLinksMenu();
  EXPECT_EQ(Icons(form_->M->Items(), form_->MenuItemLinks), icons);
  EXPECT_EQ(form_->PageControl, nullptr) << "the pages still wait for the window";
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(StartUpPagesTest, TheFirstOpeningOfTheMenuGivesTheIcons) {
  ASSERT_TRUE(form_->TrayMenu->IconsPending());
  // The menu as the tray icon opens it: shown with every item's icon.
  std::vector<std::pair<int, int>> shown;
  bool open = false;
  TimerScript script({
      [&] {
        open = !OpenPopupMenus().empty();
        shown = Icons(form_->M->Items(), form_->MenuItemLinks);
        return true;
      },
      [] {
        EndMenu();
        return true;
      },
  });
  form_->TrayIconMouseUp(form_->TrayIcon, ui::TMouseButton::Left, ui::TShiftState{}, 300, 200);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(open);
  EXPECT_FALSE(form_->TrayMenu->IconsPending());
  ASSERT_FALSE(shown.empty());
  for (const auto& [closed, highlighted] : shown) EXPECT_GE(closed, 0);
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(StartUpPagesTest, ShowingTheWindowBeforeThenBuildsThemOnce) {
  // The Settings item, a hand-over, and the application restored directly.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    if (way > 0) {
      TearDown();
      SetUp();
    }
    ASSERT_EQ(form_->LinksPage, nullptr);
    if (way == 0) {
      SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(form_->MenuItemSettings->Command(), 0), 0);
    } else if (way == 1) {
      SendMessageW(Form(), app::HandOverMessage(), static_cast<WPARAM>(app::Action::Settings), app::kHandOverRun);
    } else {
      ui::Application().Restore();
    }
    EXPECT_TRUE(IsWindowVisible(Form()));
    ExpectPagesAsAtStartUp();
    TLinksPage* page = form_->LinksPage;
    // The idle moment comes in this time, and finds them there: no page is made again.
    PumpMessages(100);
    EXPECT_EQ(form_->LinksPage, page);
    EXPECT_EQ(form_->PageControl->PageCount(), 3);
    EXPECT_TRUE(errors_.Messages().empty());
  }
}

TEST_F(StartUpPagesTest, ALinksChangeBeforeThePagesRebuildsTheSubmenuOnly) {
  ASSERT_TRUE(WriteLink(LinkPath(L"Second.lnk"), LinkFields(target_)));
  form_->LinksFolderChanged();
  EXPECT_EQ(Captions(form_->MenuItemLinks), (std::vector<std::wstring>{L"First", L"Second"}));
  EXPECT_EQ(form_->LinksPage, nullptr);
  form_->EnsurePages();
  ASSERT_NE(form_->LinksPage, nullptr);
  ASSERT_EQ(form_->LinksPage->ListView->Count(), 2) << "the list shows the folder as it is when built";
  // Later changes reach both.
  DeleteFileW(LinkPath(L"First.lnk").c_str());
  form_->LinksFolderChanged();
  EXPECT_EQ(Captions(form_->MenuItemLinks), std::vector<std::wstring>{L"Second"});
  ASSERT_EQ(form_->LinksPage->ListView->Count(), 1);
  EXPECT_EQ(form_->LinksPage->ListView->ItemCaption(0), L"Second");
  EXPECT_TRUE(errors_.Messages().empty());
}

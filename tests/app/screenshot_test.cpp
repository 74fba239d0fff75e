// The screenshots of the settings window, taken of the real main form after
// the real start-up so that they show the window the user sees, with all its
// pages.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options_form_fixture.h"
#include "menu/links_fixture.h"
#include "settings/AboutPage.h"
#include "settings/LinksPage.h"
#include "settings/OptionsPage.h"
#include "settings/options_support.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

using namespace linkstest;
using namespace optionstest;
using namespace testsupport;

namespace {

// The settings window as the screen shows it: a dialog window, not what lay
// under it before it was shown.
void ExpectWindowOnScreen(HWND window, const ScreenPixels& under) {
  EXPECT_TRUE(WaitFor([&] { return ShowsDialogWindow(ScreenRect(window)); }, 5000)) << Described(ScreenRect(window));
  ScreenPixels now(ScreenRect(window));
  EXPECT_GT(now.CountDiffering(under), now.Width() * now.Height() / 4) << "the desktop's pixels, not the window's";
}

TEST_F(OptionsPage, Screenshot) {
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  PutText(L"FontName", L"Tahoma");
  Start();
  const ScreenPixels under(ScreenRect(form_->Handle()));
  form_->Show();
  UserSelectsPage(form_->TabSheetOptions);
  Click(form_->OptionsPage->CheckBoxShowPrinters);
  ExpectWindowOnScreen(form_->Handle(), under);
  EXPECT_FALSE(SaveScreenshot(L"options-page").empty());
}

// Points the program's error log at a temporary folder for the test. The log is set before
// Start(), so start-up already runs with it, and is put back before the base class tears down. The
// folder is a member, so it outlives TearDown() and is removed only after the log has let go of
// its path.
class AboutPage : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ProgramErrorLog() = ui::TErrorLog({log_dir_ / L"Pathwick.log"});
    Start();
  }
  void TearDown() override {
    ProgramErrorLog() = ui::TErrorLog();
    FormTest::TearDown();
  }
  TempDir log_dir_{L"pwabout"};
};

TEST_F(AboutPage, Screenshot) {
  const ScreenPixels under(ScreenRect(form_->Handle()));
  form_->Show();
  UserSelectsPage(form_->TabSheetAbout);
  ExpectWindowOnScreen(form_->Handle(), under);
  EXPECT_FALSE(SaveScreenshot(L"about-page").empty());
}

class LinksPageTest : public LinksFormTest {
 protected:
  ui::TListView* List() const { return Form()->LinksPage->ListView; }
  // The style in force as every control shows it; -1 where they disagree.
  int ShownStyle() const {
    TLinksPage& p = *Form()->LinksPage;
    ui::TSpeedButton* buttons[] = {p.SpeedButtonLargeIcons, p.SpeedButtonSmallIcons, p.SpeedButtonList,
                                   p.SpeedButtonDetails};
    ui::TMenuItem* items[] = {p.MenuItemLargeIcons, p.MenuItemSmallIcons, p.MenuItemList, p.MenuItemDetails};
    int style = List()->ViewStyle();
    for (int i = 0; i < 4; ++i) {
      if (buttons[i]->Down() != (i == style)) return -1;
      if (items[i]->Checked() != (i == style)) return -1;
    }
    return Form()->ProgramOptions().ViewStyle == style ? style : -1;
  }
};

TEST_F(LinksPageTest, ScreenshotInDetailsView) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"),
                        {target, L"/a", fixture_.Path(), static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Folder.lnk"), {fixture_.Path(), L"", L"", 0, SW_SHOWMAXIMIZED}));
  ASSERT_TRUE(WriteLink(LinkPath(L"cmd.lnk"), {L"C:\\windows\\system32\\cmd.exe", L"/k", L"C:\\",
                                               static_cast<WORD>((HOTKEYF_ALT << 8) | VK_NUMPAD7)}));
  // The links watcher's refill passes first: the list shows the three links.
  EXPECT_TRUE(WaitFor([&] { return List()->Count() == 3; }, 5000));
  Form()->LinksPage->FillLinksList();
  ui::Application().Minimize();  // as the message loop starts; "Settings" restores
  ui::Application().Restore();
  ASSERT_TRUE(IsWindowVisible(Form()->Handle()));
  List()->Select(0);
  // The list drawn: rows of text and the links' icons on the window colour.
  HWND list = List()->Handle();
  auto drawn = [&] {
    ScreenPixels p(ScreenRect(list));
    return p.Colours() >= 8 && p.RowsWith(GetSysColor(COLOR_WINDOWTEXT), 2, 24) >= 10 &&
           p.CountNear(GetSysColor(COLOR_WINDOW), 4) > p.Width() * p.Height() / 2;
  };
  EXPECT_TRUE(WaitFor(drawn, 5000)) << Described(ScreenRect(list));
  EXPECT_EQ(ShownStyle(), 3);
  EXPECT_FALSE(SaveScreenshot(L"links_page_details").empty());
  ui::Application().Minimize();
}

}  // namespace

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

TEST_F(OptionsPage, Screenshot) {
  // With this off, the picture shows the dependent boxes and their label disabled.
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  PutText(L"FontName", L"Tahoma");
  Start();
  form_->Show();
  UserSelectsPage(form_->TabSheetOptions);
  Click(form_->OptionsPage->CheckBoxShowPrinters);
  // Painting happens through messages, so they are pumped before the picture is taken.
  PumpMessages(300);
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
  form_->Show();
  UserSelectsPage(form_->TabSheetAbout);
  PumpMessages(300);
  EXPECT_FALSE(SaveScreenshot(L"about-page").empty());
}

class LinksPageTest : public LinksFormTest {
 protected:
  ui::TListView* List() const { return Form()->LinksPage->ListView; }
  // The style in force as every control shows it; -1 where they disagree.
  int ShownStyle() const {
    // The array order must match the ViewStyle() numbers: 0 large icons, 1 small icons, 2 list, 3
    // details. For style 3 only the last button may be down and only the last item checked; a
    // second button down at index 0 already gives -1. The stored option must agree too.
    TLinksPage& p = *Form()->LinksPage;
    ui::TSpeedButton* buttons[] = {p.SpeedButtonLargeIcons, p.SpeedButtonSmallIcons, p.SpeedButtonList,
                                   p.SpeedButtonDetails};
    ui::TMenuItem* items[] = {p.MenuItemLargeIcons, p.MenuItemSmallIcons, p.MenuItemList, p.MenuItemDetails};
    int style = List()->ViewStyle();
    for (int i = 0; i < 4; ++i) {
      if (buttons[i]->Down() != (i == style)) return -1;
      if (items[i]->Checked() != (i == style)) return -1;
    }
    return Options.ViewStyle == style ? style : -1;
  }
};

TEST_F(LinksPageTest, ScreenshotInDetailsView) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  // The hot key word has the modifiers in the high byte and the key in the low one: Shift (1) and
  // F5 (0x74) give 0x0174.
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"),
                        {target, L"/a", fixture_.Path(), static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Folder.lnk"), {fixture_.Path(), L"", L"", 0, SW_SHOWMAXIMIZED}));
  ASSERT_TRUE(WriteLink(LinkPath(L"cmd.lnk"), {L"C:\\windows\\system32\\cmd.exe", L"/k", L"C:\\",
                                               static_cast<WORD>((HOTKEYF_ALT << 8) | VK_NUMPAD7)}));
  PumpMessages(500);  // the links watcher's refill passes first
  // Filled directly, so the three links are listed whatever the watcher has done by now.
  Form()->LinksPage->FillLinksList();
  ui::Application().Minimize();  // as the message loop starts; "Settings" restores
  ui::Application().Restore();
  ASSERT_TRUE(IsWindowVisible(Form()->Handle()));
  List()->Select(0);
  PumpMessages(300);
  // 3 is the details view, in force without the test having chosen it.
  EXPECT_EQ(ShownStyle(), 3);
  EXPECT_FALSE(SaveScreenshot(L"links_page_details").empty());
  ui::Application().Minimize();
}

}  // namespace

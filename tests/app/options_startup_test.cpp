// The Options page on the real main form, where start-up, the tray menu and
// the store meet: the boxes and the measuring font from the store at start-up,
// Apply's effect on the menu, and the options across a restart.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/options_form_fixture.h"
#include "menu/TrayMenu.h"
#include "ui/Screen.h"

using namespace optionstest;
using namespace testsupport;

namespace {

TEST_F(OptionsPage, StartUpTicksTheBoxesFromTheStoreSetsTheDependentsAndDisablesApply) {
  PutText(L"ShowFiles", L"0");
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  PutText(L"ShowPrinters", L"0");
  PutText(L"ShowIcons", L"0");
  Start();
  EXPECT_TRUE(errors_.Messages().empty());
  for (const Box& b : Boxes())
    EXPECT_EQ(b.box->Checked(), form_->ProgramOptions().*b.field) << testing::PrintToString(std::wstring(b.name));
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowFiles->Checked());
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowHiddenFiles->Enabled());
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowHiddenFiles->Checked()) << "disabled, still ticked";
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_FALSE(c->Enabled()) << testing::PrintToString(c->Name);
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowRecycleBin->Checked());
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowPrinters->Checked());
  EXPECT_FALSE(ApplyEnabled());
}

TEST_F(OptionsPage, ApplySetsTheMeasuringFaceAndRecomputesTheItemHeight) {
  PutText(L"FontName", L"Small Fonts");
  Start();
  ASSERT_TRUE(ui::ScreenFontInstalled(L"Small Fonts"));
  ASSERT_TRUE(ui::ScreenFontInstalled(L"Tahoma"));
  EXPECT_EQ(form_->MeasuringCanvas().Font.Name(), L"Small Fonts");
  UserSelectsPage(form_->TabSheetOptions);
  const auto& fonts = ui::ScreenFonts();
  int tahoma = static_cast<int>(std::find(fonts.begin(), fonts.end(), L"Tahoma") - fonts.begin());
  // The user's pick, put where a key press moves from.
  form_->OptionsPage->FontComboBox->SetItemIndex(tahoma - 1);
  UserKeyInFontBox(VK_DOWN);
  ASSERT_EQ(form_->OptionsPage->FontComboBox->SelectedText(), L"Tahoma");
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_EQ(form_->ProgramOptions().FontName, L"Tahoma");
  EXPECT_EQ(GetStored(L"FontName").text, L"Tahoma");
  EXPECT_EQ(form_->MeasuringCanvas().Font.Name(), L"Tahoma");
  EXPECT_EQ(form_->TrayMenu->Painter().ItemHeight, form_->TrayMenu->Painter().ComputeItemHeight());
  EXPECT_EQ(form_->TrayMenu->Painter().MaxItems, form_->TrayMenu->Painter().ComputeMaxItems());
}

TEST_F(OptionsPage, ApplyRebuildsTheRootMenu) {
  Start();
  std::vector<std::wstring> before = RootCaptions();
  Click(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives);
  EXPECT_EQ(RootCaptions(), before) << "nothing changes before Apply";
  Click(form_->OptionsPage->ButtonApply);
  std::vector<std::wstring> after = RootCaptions();
  EXPECT_LT(after.size(), before.size()) << "the other objects are gone";
  // Together with the smaller size this shows that entries were only taken away: no caption is
  // new.
  for (const std::wstring& c : after) EXPECT_NE(std::find(before.begin(), before.end(), c), before.end()) << c;
  EXPECT_EQ(after.back(), L"Exit");
  // And back.
  Click(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives);
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_EQ(RootCaptions(), before);
}

// Start-up builds the tray menu from the stored options, each start from
// its own: a value stored off, then on again, is followed by the next start.
TEST_F(OptionsPage, EachStartBuildsTheTrayMenuFromTheStoredOptions) {
  Start();
  const std::vector<std::wstring> all = RootCaptions();
  Stop();
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  Start();
  const std::vector<std::wstring> fewer = RootCaptions();
  EXPECT_LT(fewer.size(), all.size()) << "the other objects are left out";
  for (const std::wstring& c : fewer) EXPECT_NE(std::find(all.begin(), all.end(), c), all.end()) << c;
  Stop();
  PutText(L"ShowOtherObjectsThanDrives", L"1");
  Start();
  EXPECT_EQ(RootCaptions(), all);
}

// The Desktop's files at the top level: off at first, on after Apply, still
// on after a restart (stored), off again after Apply.
TEST_F(OptionsPage, TheDesktopsFilesJoinTheTopLevelAfterApplyAndStayAcrossARestart) {
  wchar_t desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
  const std::wstring file = std::wstring(desktop) + L"\\pw top level file.txt";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct Cleanup {
    std::wstring file;
    ~Cleanup() { DeleteFileW(file.c_str()); }
  } cleanup{file};
  auto shown = [&] {
    const std::vector<std::wstring> captions = RootCaptions();
    return std::find_if(captions.begin(), captions.end(),
                        [](const std::wstring& c) { return c.rfind(L"pw top level file", 0) == 0; }) != captions.end();
  };

  Start();
  EXPECT_FALSE(shown()) << "off by default";
  UserSelectsPage(form_->TabSheetOptions);
  Click(form_->OptionsPage->CheckBoxShowDesktopFiles);
  EXPECT_FALSE(shown()) << "nothing changes before Apply";
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_TRUE(shown());
  EXPECT_EQ(GetStored(L"ShowDesktopFiles").text, L"1");
  form_->MenuItemExitClick(form_->MenuItemExit);
  Stop();

  Start();
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowDesktopFiles->Checked());
  EXPECT_TRUE(shown()) << "stored, and followed by the next start";
  UserSelectsPage(form_->TabSheetOptions);
  Click(form_->OptionsPage->CheckBoxShowDesktopFiles);
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_FALSE(shown());
}

// Start-up's measuring font: the stored face when installed ("Default" in
// any case counts), else Tahoma; the stored name itself stays.
TEST_F(OptionsPage, TheMeasuringFontAtStartUp) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* measured;
  } cases[] = {
      {L"Courier", L"Courier"},
      {L"No Such Face", L"Tahoma"},
      {L"", L"Tahoma"},
      {L"dEFAULT", L"dEFAULT"},
      {L"tahoma", L"tahoma"},
  };
  for (const Case& c : cases) {
    StoreTest::Reset();
    PutText(L"FontName", c.stored);
    Start();
    EXPECT_EQ(form_->MeasuringCanvas().Font.Name(), c.measured) << testing::PrintToString(std::wstring(c.stored));
    EXPECT_EQ(form_->ProgramOptions().FontName, c.stored);
    Stop();
  }
}

TEST_F(OptionsPage, AWrongTypeAtStartUpIsReportedAndTheProgramGoesOn) {
  const DWORD zero = 0;
  PutText(L"ShowIcons", L"0");
  PutRaw(L"ShowFiles", REG_DWORD, &zero, sizeof zero);
  Start();
  ASSERT_EQ(errors_.Messages(), (std::vector<std::wstring>{L"Invalid data type for 'ShowFiles'"}));
  EXPECT_FALSE(form_->ProgramOptions().ShowIcons) << "loaded before the error";
  EXPECT_TRUE(form_->ProgramOptions().ShowFiles) << "the default";
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowIcons->Checked());
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowFiles->Checked());
  // The rest of start-up ran: in the tray, the root menu before the fixed
  // items, the Links submenu filled.
  EXPECT_EQ(form_->WindowState, ui::TWindowState::Minimized);
  EXPECT_TRUE(form_->TrayIcon->Active());
  EXPECT_GT(form_->M->Items()->Count(), 4);
  EXPECT_GE(form_->MenuItemLinks->Count(), 1);
}

// Apply, end, start again: the same ticks and font.
TEST_F(OptionsPage, OptionsSurviveARestart) {
  Start();
  UserSelectsPage(form_->TabSheetOptions);
  UserKeyInFontBox(VK_DOWN);
  std::wstring face = form_->OptionsPage->FontComboBox->SelectedText();
  ASSERT_FALSE(face.empty());
  ASSERT_NE(face, L"MS Sans Serif");
  Click(form_->OptionsPage->CheckBoxShowFiles);
  Click(form_->OptionsPage->CheckBoxShowControlPanel);
  Click(form_->OptionsPage->ButtonApply);
  std::vector<bool> ticks;
  for (const Box& b : Boxes()) ticks.push_back(b.box->Checked());
  form_->MenuItemExitClick(form_->MenuItemExit);
  Stop();

  // A new form: its record holds the defaults until start-up loads the store.
  Start();
  std::vector<bool> again;
  for (const Box& b : Boxes()) again.push_back(b.box->Checked());
  EXPECT_EQ(again, ticks);
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowFiles->Checked());
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowControlPanel->Checked());
  UserSelectsPage(form_->TabSheetOptions);
  EXPECT_EQ(form_->OptionsPage->FontComboBox->SelectedText(), face);
  EXPECT_FALSE(ApplyEnabled());
}

}  // namespace

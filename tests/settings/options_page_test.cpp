// The Options page of the main form in-process: start-up set-up, the layout,
// the dependent controls, the font box on entering the page, and Apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "options_support.h"
#include "ui/screen.h"

using namespace optionstest;
using namespace testsupport;

namespace {

class OptionsPage : public FormTest {
 protected:
  struct Box {
    ui::TCheckBox* box;
    bool TOptionsType::*field;
    const wchar_t* name;
  };
  std::vector<Box> Boxes() const {
    TMainForm& f = *form_;
    return {
        {f.CheckBoxShowIcons, &TOptionsType::ShowIcons, L"ShowIcons"},
        {f.CheckBoxShowFiles, &TOptionsType::ShowFiles, L"ShowFiles"},
        {f.CheckBoxShowHiddenFiles, &TOptionsType::ShowHiddenFiles, L"ShowHiddenFiles"},
        {f.CheckBoxShowFloppyDrives, &TOptionsType::ShowFloppyDrives, L"ShowFloppyDrives"},
        {f.CheckBoxShowOtherObjectsThanDrives, &TOptionsType::ShowOtherObjectsThanDrives,
         L"ShowOtherObjectsThanDrives"},
        {f.CheckBoxShowRecycleBin, &TOptionsType::ShowRecycleBin, L"ShowRecycleBin"},
        {f.CheckBoxShowNetworkNeighborhood, &TOptionsType::ShowNetworkNeighborhood, L"ShowNetworkNeighborhood"},
        {f.CheckBoxShowControlPanel, &TOptionsType::ShowControlPanel, L"ShowControlPanel"},
        {f.CheckBoxShowPrinters, &TOptionsType::ShowPrinters, L"ShowPrinters"},
        {f.CheckBoxShowRemainingObjects, &TOptionsType::ShowRemainingObjects, L"ShowRemainingObjects"},
    };
  }
  std::vector<ui::TWinControl*> FiveAndLabel() const {
    TMainForm& f = *form_;
    return {f.CheckBoxShowRecycleBin, f.CheckBoxShowNetworkNeighborhood, f.CheckBoxShowControlPanel,
            f.CheckBoxShowPrinters,   f.CheckBoxShowRemainingObjects,    f.LabelIfApplicable};
  }
  // The user clicks a box (the button's own click, as the mouse does).
  static void Click(ui::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }
  bool ApplyEnabled() const { return form_->ButtonApply->Enabled(); }
  std::vector<std::wstring> RootCaptions() const {
    std::vector<std::wstring> captions;
    ui::TMenuItem* root = form_->M->Items();
    for (int i = 0; i < root->Count(); ++i) captions.push_back(root->Item(i)->Caption());
    return captions;
  }
};

TEST_F(OptionsPage, StartUpTicksTheBoxesFromTheStoreSetsTheDependentsAndDisablesApply) {
  PutText(L"ShowFiles", L"0");
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  PutText(L"ShowPrinters", L"0");
  PutText(L"ShowIcons", L"0");
  Start();
  EXPECT_TRUE(errors_.Messages().empty());
  for (const Box& b : Boxes()) EXPECT_EQ(b.box->Checked(), Options.*b.field) << testing::PrintToString(std::wstring(b.name));
  EXPECT_FALSE(form_->CheckBoxShowFiles->Checked());
  EXPECT_FALSE(form_->CheckBoxShowHiddenFiles->Enabled());
  EXPECT_TRUE(form_->CheckBoxShowHiddenFiles->Checked()) << "disabled, still ticked";
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_FALSE(c->Enabled()) << testing::PrintToString(c->Name);
  EXPECT_TRUE(form_->CheckBoxShowRecycleBin->Checked());
  EXPECT_FALSE(form_->CheckBoxShowPrinters->Checked());
  EXPECT_FALSE(ApplyEnabled());
}

TEST_F(OptionsPage, LayoutCaptionsAndTabOrder) {
  Start();
  TMainForm& f = *form_;
  struct Row {
    ui::TWinControl* control;
    ui::TWinControl* parent;
    const wchar_t* caption;  // null: not checked
    int l, t, w, h;          // w, h 0: sized to the text
  } rows[] = {
      {f.GroupBox1, f.TabSheetOptions, nullptr, 3, 5, 221, 242},
      {f.CheckBoxShowIcons, f.GroupBox1, L"Show icons in menu", 8, 17, 158, 17},
      {f.Image1, f.GroupBox1, nullptr, 8, 36, 118, 146},
      {f.Label1, f.GroupBox1, L"Menu item font:", 8, 195, 0, 0},
      {f.FontComboBox, f.GroupBox1, nullptr, 8, 211, 205, 22},
      {f.GroupBox2, f.TabSheetOptions, nullptr, 228, 5, 221, 242},
      {f.CheckBoxShowFiles, f.GroupBox2, L"Show files", 8, 17, 97, 17},
      {f.CheckBoxShowHiddenFiles, f.GroupBox2, L"Show hidden files", 28, 39, 147, 17},
      {f.CheckBoxShowFloppyDrives, f.GroupBox2, L"Show floppy drives", 8, 64, 170, 17},
      {f.CheckBoxShowOtherObjectsThanDrives, f.GroupBox2, L"Show other objects than drives", 8, 89, 210, 17},
      {f.CheckBoxShowRecycleBin, f.GroupBox2, L"Show Recycle Bin", 28, 111, 180, 17},
      {f.CheckBoxShowNetworkNeighborhood, f.GroupBox2, L"Show Network Neighborhood", 28, 133, 190, 17},
      {f.LabelIfApplicable, f.GroupBox2, L"(if applicable)", 121, 152, 0, 0},
      {f.CheckBoxShowControlPanel, f.GroupBox2, L"Show Control Panel", 28, 169, 159, 17},
      {f.CheckBoxShowPrinters, f.GroupBox2, L"Show Printers", 28, 191, 135, 17},
      {f.CheckBoxShowRemainingObjects, f.GroupBox2, L"Show remaining objects", 28, 213, 178, 17},
      {f.ButtonApply, f.TabSheetOptions, L"Apply", 188, 255, 75, 25},
  };
  for (const Row& r : rows) {
    std::string what = testing::PrintToString(r.control->Name);
    EXPECT_EQ(GetParent(r.control->Handle()), r.parent->Handle()) << what;
    if (r.caption) {
      EXPECT_EQ(r.control->Text(), r.caption) << what;
    }
    RECT wr{};
    GetWindowRect(r.control->Handle(), &wr);
    MapWindowPoints(nullptr, r.parent->Handle(), reinterpret_cast<POINT*>(&wr), 2);
    EXPECT_EQ(wr.left, ui::TWinControl::Scale(r.l)) << what;
    EXPECT_EQ(wr.top, ui::TWinControl::Scale(r.t)) << what;
    if (r.w) {
      EXPECT_EQ(wr.right - wr.left, ui::TWinControl::Scale(r.w)) << what;
      EXPECT_EQ(wr.bottom - wr.top, ui::TWinControl::Scale(r.h)) << what;
    }
    // Nothing sticks out of its parent.
    RECT pr{};
    GetClientRect(r.parent->Handle(), &pr);
    EXPECT_LE(wr.right, pr.right) << what;
    EXPECT_LE(wr.bottom, pr.bottom) << what;
  }
  // The group captions.
  std::vector<std::wstring> frames;
  for (ui::TWinControl* g : {static_cast<ui::TWinControl*>(f.GroupBox1), static_cast<ui::TWinControl*>(f.GroupBox2)})
    for (HWND c = GetWindow(g->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if ((GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && ClassName(c) == L"Button")
        frames.push_back(WindowText(c));
  EXPECT_EQ(frames, (std::vector<std::wstring>{L"Appearance", L"Menu Items"}));
  // Tab order inside "Menu Items": the rows of the table.
  std::vector<HWND> order;
  for (HWND c = GetWindow(f.GroupBox2->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) order.push_back(c);
  std::vector<HWND> expected = {
      f.CheckBoxShowFiles->Handle(),        f.CheckBoxShowHiddenFiles->Handle(),
      f.CheckBoxShowFloppyDrives->Handle(), f.CheckBoxShowOtherObjectsThanDrives->Handle(),
      f.CheckBoxShowRecycleBin->Handle(),   f.CheckBoxShowNetworkNeighborhood->Handle(),
      f.CheckBoxShowControlPanel->Handle(), f.CheckBoxShowPrinters->Handle(),
      f.CheckBoxShowRemainingObjects->Handle(),
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(f.FontComboBox->DropDownCount(), 8);
}

TEST_F(OptionsPage, UntickingOtherObjectsDisablesTheFiveAndTheLabelWithoutChangingTheirTicks) {
  Start();
  form_->CheckBoxShowPrinters->SetChecked(false);
  form_->ButtonApply->SetEnabled(false);
  Click(form_->CheckBoxShowOtherObjectsThanDrives);
  EXPECT_FALSE(form_->CheckBoxShowOtherObjectsThanDrives->Checked());
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_FALSE(c->Enabled()) << testing::PrintToString(c->Name);
  EXPECT_TRUE(form_->CheckBoxShowRecycleBin->Checked());
  EXPECT_FALSE(form_->CheckBoxShowPrinters->Checked());
  EXPECT_TRUE(ApplyEnabled());
  // Apply reads the disabled boxes too.
  Click(form_->ButtonApply);
  EXPECT_FALSE(Options.ShowOtherObjectsThanDrives);
  EXPECT_TRUE(Options.ShowRecycleBin);
  EXPECT_FALSE(Options.ShowPrinters);
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"0");
  EXPECT_EQ(GetStored(L"ShowRecycleBin").text, L"1");
  Click(form_->CheckBoxShowOtherObjectsThanDrives);
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_TRUE(c->Enabled()) << testing::PrintToString(c->Name);
}

TEST_F(OptionsPage, ShowFilesEnablesHiddenFilesExactlyWhenTicked) {
  Start();
  Click(form_->CheckBoxShowFiles);
  EXPECT_FALSE(form_->CheckBoxShowHiddenFiles->Enabled());
  EXPECT_TRUE(form_->CheckBoxShowHiddenFiles->Checked());
  Click(form_->CheckBoxShowFiles);
  EXPECT_TRUE(form_->CheckBoxShowHiddenFiles->Enabled());
}

// Every box: a click enables Apply (also when toggled back), Apply copies the
// tick into its field, writes "0"/"1" and disables Apply again.
TEST_F(OptionsPage, EachBoxEnablesApplyAndApplyStoresItsTick) {
  for (const wchar_t* name : kBoolNames) PutText(name, L"7");
  Start();
  for (const Box& b : Boxes()) {
    std::string what = testing::PrintToString(std::wstring(b.name));
    ASSERT_FALSE(ApplyEnabled()) << what;
    bool before = b.box->Checked();
    Click(b.box);
    EXPECT_EQ(b.box->Checked(), !before) << what;
    EXPECT_TRUE(ApplyEnabled()) << what;
    EXPECT_EQ(Options.*b.field, before) << what << ": nothing changes before Apply";
    Click(b.box);
    EXPECT_TRUE(ApplyEnabled()) << what << ": toggled back, Apply stays enabled";
    Click(b.box);
    Click(form_->ButtonApply);
    EXPECT_FALSE(ApplyEnabled()) << what;
    EXPECT_EQ(Options.*b.field, !before) << what;
    EXPECT_EQ(GetStored(b.name).text, before ? L"0" : L"1") << what;
  }
  // Every Apply rewrote all twelve, the untouched ones as "1", never "7".
  EXPECT_EQ(ValueCount(), 12u);
  for (const wchar_t* name : kBoolNames) EXPECT_EQ(GetStored(name).type, static_cast<DWORD>(REG_SZ));
}

TEST_F(OptionsPage, EnteringThePageSelectsTheStoredFontWithoutCountingAsAChange) {
  PutText(L"FontName", L"Tahoma");
  Start();
  EXPECT_EQ(form_->FontComboBox->ItemIndex(), -1) << "nothing selected before the page is entered";
  UserSelectsPage(form_->TabSheetOptions);
  EXPECT_EQ(form_->FontComboBox->SelectedText(), L"Tahoma");
  EXPECT_FALSE(ApplyEnabled());
  // The user picks another face: Apply enabled.
  UserKeyInFontBox(VK_DOWN);
  std::wstring picked = form_->FontComboBox->SelectedText();
  EXPECT_NE(picked, L"Tahoma");
  EXPECT_TRUE(ApplyEnabled());
  Click(form_->CheckBoxShowPrinters);
  // Away and back: the stored font again, the unapplied tick and Apply stay.
  UserSelectsPage(form_->TabSheetAbout);
  EXPECT_EQ(form_->FontComboBox->SelectedText(), picked) << "leaving the page changes nothing";
  UserSelectsPage(form_->TabSheetOptions);
  EXPECT_EQ(form_->FontComboBox->SelectedText(), L"Tahoma");
  EXPECT_FALSE(form_->CheckBoxShowPrinters->Checked());
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_TRUE(Options.ShowPrinters);
}

TEST_F(OptionsPage, AStoredFontThatIsNotInstalledLeavesNoSelectionAndApplyStoresEmpty) {
  // Also a case-different name: the page compares exactly.
  for (const wchar_t* stored : {L"No Such Face", L"tahoma"}) {
    StoreTest::Reset();
    PutText(L"FontName", stored);
    Start();
    UserSelectsPage(form_->TabSheetOptions);
    EXPECT_EQ(form_->FontComboBox->ItemIndex(), -1) << testing::PrintToString(std::wstring(stored));
    Click(form_->CheckBoxShowIcons);
    Click(form_->ButtonApply);
    EXPECT_EQ(Options.FontName, L"");
    Stored s = GetStored(L"FontName");
    EXPECT_TRUE(s.exists);
    EXPECT_EQ(s.text, L"");
    EXPECT_EQ(form_->MeasuringCanvas().Font.Name(), L"") << "Apply makes no installed check";
    Stop();
  }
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
  form_->FontComboBox->SetItemIndex(tahoma - 1);
  UserKeyInFontBox(VK_DOWN);
  ASSERT_EQ(form_->FontComboBox->SelectedText(), L"Tahoma");
  Click(form_->ButtonApply);
  EXPECT_EQ(Options.FontName, L"Tahoma");
  EXPECT_EQ(GetStored(L"FontName").text, L"Tahoma");
  EXPECT_EQ(form_->MeasuringCanvas().Font.Name(), L"Tahoma");
  EXPECT_EQ(form_->TrayMenu->ItemHeight, form_->TrayMenu->ComputeItemHeight());
  EXPECT_EQ(form_->TrayMenu->MaxItems, form_->TrayMenu->ComputeMaxItems());
}

TEST_F(OptionsPage, ApplyRebuildsTheRootMenu) {
  Start();
  std::vector<std::wstring> before = RootCaptions();
  Click(form_->CheckBoxShowOtherObjectsThanDrives);
  EXPECT_EQ(RootCaptions(), before) << "nothing changes before Apply";
  Click(form_->ButtonApply);
  std::vector<std::wstring> after = RootCaptions();
  EXPECT_LT(after.size(), before.size()) << "the other objects are gone";
  for (const std::wstring& c : after) EXPECT_NE(std::find(before.begin(), before.end(), c), before.end()) << c;
  EXPECT_EQ(after.back(), L"Exit");
  // And back.
  Click(form_->CheckBoxShowOtherObjectsThanDrives);
  Click(form_->ButtonApply);
  EXPECT_EQ(RootCaptions(), before);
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
    EXPECT_EQ(Options.FontName, c.stored);
    Stop();
  }
}

TEST_F(OptionsPage, AWrongTypeAtStartUpIsReportedAndTheProgramGoesOn) {
  const DWORD zero = 0;
  PutText(L"ShowIcons", L"0");
  PutRaw(L"ShowFiles", REG_DWORD, &zero, sizeof zero);
  Start();
  ASSERT_EQ(errors_.Messages(), (std::vector<std::wstring>{L"Invalid data type for 'ShowFiles'"}));
  EXPECT_FALSE(Options.ShowIcons) << "loaded before the error";
  EXPECT_TRUE(Options.ShowFiles) << "the default";
  EXPECT_FALSE(form_->CheckBoxShowIcons->Checked());
  EXPECT_TRUE(form_->CheckBoxShowFiles->Checked());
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
  std::wstring face = form_->FontComboBox->SelectedText();
  ASSERT_FALSE(face.empty());
  ASSERT_NE(face, L"MS Sans Serif");
  Click(form_->CheckBoxShowFiles);
  Click(form_->CheckBoxShowControlPanel);
  Click(form_->ButtonApply);
  std::vector<bool> ticks;
  for (const Box& b : Boxes()) ticks.push_back(b.box->Checked());
  form_->MenuItemExitClick(form_->MenuItemExit);
  Stop();

  Options = TOptionsType{};
  Start();
  std::vector<bool> again;
  for (const Box& b : Boxes()) again.push_back(b.box->Checked());
  EXPECT_EQ(again, ticks);
  EXPECT_FALSE(form_->CheckBoxShowFiles->Checked());
  EXPECT_FALSE(form_->CheckBoxShowControlPanel->Checked());
  UserSelectsPage(form_->TabSheetOptions);
  EXPECT_EQ(form_->FontComboBox->SelectedText(), face);
  EXPECT_FALSE(ApplyEnabled());
}

TEST_F(OptionsPage, Screenshot) {
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  PutText(L"FontName", L"Tahoma");
  Start();
  form_->Show();
  UserSelectsPage(form_->TabSheetOptions);
  Click(form_->CheckBoxShowPrinters);
  PumpMessages(300);
  EXPECT_FALSE(SaveScreenshot(L"options-page").empty());
}

}  // namespace

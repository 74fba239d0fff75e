// The Options page of the main form in-process: start-up set-up, the layout,
// the dependent controls, the font box on entering the page, and Apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/Procs.h"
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
        {f.OptionsPage->CheckBoxShowIcons, &TOptionsType::ShowIcons, L"ShowIcons"},
        {f.OptionsPage->CheckBoxShowFiles, &TOptionsType::ShowFiles, L"ShowFiles"},
        {f.OptionsPage->CheckBoxShowHiddenFiles, &TOptionsType::ShowHiddenFiles, L"ShowHiddenFiles"},
        {f.OptionsPage->CheckBoxShowFloppyDrives, &TOptionsType::ShowFloppyDrives, L"ShowFloppyDrives"},
        {f.OptionsPage->CheckBoxShowOtherObjectsThanDrives, &TOptionsType::ShowOtherObjectsThanDrives,
         L"ShowOtherObjectsThanDrives"},
        {f.OptionsPage->CheckBoxShowRecycleBin, &TOptionsType::ShowRecycleBin, L"ShowRecycleBin"},
        {f.OptionsPage->CheckBoxShowNetworkNeighborhood, &TOptionsType::ShowNetworkNeighborhood, L"ShowNetworkNeighborhood"},
        {f.OptionsPage->CheckBoxShowControlPanel, &TOptionsType::ShowControlPanel, L"ShowControlPanel"},
        {f.OptionsPage->CheckBoxShowPrinters, &TOptionsType::ShowPrinters, L"ShowPrinters"},
        {f.OptionsPage->CheckBoxShowRemainingObjects, &TOptionsType::ShowRemainingObjects, L"ShowRemainingObjects"},
    };
  }
  std::vector<ui::TWinControl*> FiveAndLabel() const {
    TMainForm& f = *form_;
    return {f.OptionsPage->CheckBoxShowRecycleBin, f.OptionsPage->CheckBoxShowNetworkNeighborhood, f.OptionsPage->CheckBoxShowControlPanel,
            f.OptionsPage->CheckBoxShowPrinters,   f.OptionsPage->CheckBoxShowRemainingObjects,    f.OptionsPage->LabelIfApplicable};
  }
  // The user clicks a box (the button's own click, as the mouse does).
  static void Click(ui::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }
  bool ApplyEnabled() const { return form_->OptionsPage->ButtonApply->Enabled(); }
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
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowFiles->Checked());
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowHiddenFiles->Enabled());
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowHiddenFiles->Checked()) << "disabled, still ticked";
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_FALSE(c->Enabled()) << testing::PrintToString(c->Name);
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowRecycleBin->Checked());
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowPrinters->Checked());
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
      {f.OptionsPage->GroupBox1, f.TabSheetOptions, nullptr, 3, 5, 221, 242},
      {f.OptionsPage->CheckBoxShowIcons, f.OptionsPage->GroupBox1, L"Show icons in menu", 8, 17, 158, 17},
      {f.OptionsPage->Image1, f.OptionsPage->GroupBox1, nullptr, 8, 36, 118, 146},
      {f.OptionsPage->Label1, f.OptionsPage->GroupBox1, L"Menu item font:", 8, 195, 0, 0},
      {f.OptionsPage->FontComboBox, f.OptionsPage->GroupBox1, nullptr, 8, 211, 205, 22},
      {f.OptionsPage->GroupBox2, f.TabSheetOptions, nullptr, 228, 5, 221, 242},
      {f.OptionsPage->CheckBoxShowFiles, f.OptionsPage->GroupBox2, L"Show files", 8, 17, 97, 17},
      {f.OptionsPage->CheckBoxShowHiddenFiles, f.OptionsPage->GroupBox2, L"Show hidden files", 28, 39, 147, 17},
      {f.OptionsPage->CheckBoxShowFloppyDrives, f.OptionsPage->GroupBox2, L"Show floppy drives", 8, 64, 170, 17},
      {f.OptionsPage->CheckBoxShowOtherObjectsThanDrives, f.OptionsPage->GroupBox2, L"Show other objects than drives", 8, 89, 210, 17},
      {f.OptionsPage->CheckBoxShowRecycleBin, f.OptionsPage->GroupBox2, L"Show Recycle Bin", 28, 111, 180, 17},
      {f.OptionsPage->CheckBoxShowNetworkNeighborhood, f.OptionsPage->GroupBox2, L"Show Network Neighborhood", 28, 133, 190, 17},
      {f.OptionsPage->LabelIfApplicable, f.OptionsPage->GroupBox2, L"(if applicable)", 121, 152, 0, 0},
      {f.OptionsPage->CheckBoxShowControlPanel, f.OptionsPage->GroupBox2, L"Show Control Panel", 28, 169, 159, 17},
      {f.OptionsPage->CheckBoxShowPrinters, f.OptionsPage->GroupBox2, L"Show Printers", 28, 191, 135, 17},
      {f.OptionsPage->CheckBoxShowRemainingObjects, f.OptionsPage->GroupBox2, L"Show remaining objects", 28, 213, 178, 17},
      {f.OptionsPage->ButtonApply, f.TabSheetOptions, L"Apply", 188, 255, 75, 25},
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
  for (ui::TWinControl* g : {static_cast<ui::TWinControl*>(f.OptionsPage->GroupBox1), static_cast<ui::TWinControl*>(f.OptionsPage->GroupBox2)})
    for (HWND c = GetWindow(g->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if ((GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && ClassName(c) == L"Button")
        frames.push_back(WindowText(c));
  EXPECT_EQ(frames, (std::vector<std::wstring>{L"Appearance", L"Menu Items"}));
  // Tab order inside "Menu Items": the rows of the table.
  std::vector<HWND> order;
  for (HWND c = GetWindow(f.OptionsPage->GroupBox2->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) order.push_back(c);
  std::vector<HWND> expected = {
      f.OptionsPage->CheckBoxShowFiles->Handle(),        f.OptionsPage->CheckBoxShowHiddenFiles->Handle(),
      f.OptionsPage->CheckBoxShowFloppyDrives->Handle(), f.OptionsPage->CheckBoxShowOtherObjectsThanDrives->Handle(),
      f.OptionsPage->CheckBoxShowRecycleBin->Handle(),   f.OptionsPage->CheckBoxShowNetworkNeighborhood->Handle(),
      f.OptionsPage->CheckBoxShowControlPanel->Handle(), f.OptionsPage->CheckBoxShowPrinters->Handle(),
      f.OptionsPage->CheckBoxShowRemainingObjects->Handle(),
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(f.OptionsPage->FontComboBox->DropDownCount(), 8);
}

TEST_F(OptionsPage, UntickingOtherObjectsDisablesTheFiveAndTheLabelWithoutChangingTheirTicks) {
  Start();
  form_->OptionsPage->CheckBoxShowPrinters->SetChecked(false);
  form_->OptionsPage->ButtonApply->SetEnabled(false);
  Click(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives);
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives->Checked());
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_FALSE(c->Enabled()) << testing::PrintToString(c->Name);
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowRecycleBin->Checked());
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowPrinters->Checked());
  EXPECT_TRUE(ApplyEnabled());
  // Apply reads the disabled boxes too.
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_FALSE(Options.ShowOtherObjectsThanDrives);
  EXPECT_TRUE(Options.ShowRecycleBin);
  EXPECT_FALSE(Options.ShowPrinters);
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"0");
  EXPECT_EQ(GetStored(L"ShowRecycleBin").text, L"1");
  Click(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives);
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_TRUE(c->Enabled()) << testing::PrintToString(c->Name);
}

TEST_F(OptionsPage, ShowFilesEnablesHiddenFilesExactlyWhenTicked) {
  Start();
  Click(form_->OptionsPage->CheckBoxShowFiles);
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowHiddenFiles->Enabled());
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowHiddenFiles->Checked());
  Click(form_->OptionsPage->CheckBoxShowFiles);
  EXPECT_TRUE(form_->OptionsPage->CheckBoxShowHiddenFiles->Enabled());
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
    Click(form_->OptionsPage->ButtonApply);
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
  EXPECT_EQ(form_->OptionsPage->FontComboBox->ItemIndex(), -1) << "nothing selected before the page is entered";
  UserSelectsPage(form_->TabSheetOptions);
  EXPECT_EQ(form_->OptionsPage->FontComboBox->SelectedText(), L"Tahoma");
  EXPECT_FALSE(ApplyEnabled());
  // The user picks another face: Apply enabled.
  UserKeyInFontBox(VK_DOWN);
  std::wstring picked = form_->OptionsPage->FontComboBox->SelectedText();
  EXPECT_NE(picked, L"Tahoma");
  EXPECT_TRUE(ApplyEnabled());
  Click(form_->OptionsPage->CheckBoxShowPrinters);
  // Away and back: the stored font again, the unapplied tick and Apply stay.
  UserSelectsPage(form_->TabSheetAbout);
  EXPECT_EQ(form_->OptionsPage->FontComboBox->SelectedText(), picked) << "leaving the page changes nothing";
  UserSelectsPage(form_->TabSheetOptions);
  EXPECT_EQ(form_->OptionsPage->FontComboBox->SelectedText(), L"Tahoma");
  EXPECT_FALSE(form_->OptionsPage->CheckBoxShowPrinters->Checked());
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
    EXPECT_EQ(form_->OptionsPage->FontComboBox->ItemIndex(), -1) << testing::PrintToString(std::wstring(stored));
    Click(form_->OptionsPage->CheckBoxShowIcons);
    Click(form_->OptionsPage->ButtonApply);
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
  form_->OptionsPage->FontComboBox->SetItemIndex(tahoma - 1);
  UserKeyInFontBox(VK_DOWN);
  ASSERT_EQ(form_->OptionsPage->FontComboBox->SelectedText(), L"Tahoma");
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_EQ(Options.FontName, L"Tahoma");
  EXPECT_EQ(GetStored(L"FontName").text, L"Tahoma");
  EXPECT_EQ(form_->MeasuringCanvas().Font.Name(), L"Tahoma");
  EXPECT_EQ(ItemHeight, ComputeItemHeight());
  EXPECT_EQ(MaxItems, ComputeMaxItems());
}

TEST_F(OptionsPage, ApplyRebuildsTheRootMenu) {
  Start();
  std::vector<std::wstring> before = RootCaptions();
  Click(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives);
  EXPECT_EQ(RootCaptions(), before) << "nothing changes before Apply";
  Click(form_->OptionsPage->ButtonApply);
  std::vector<std::wstring> after = RootCaptions();
  EXPECT_LT(after.size(), before.size()) << "the other objects are gone";
  for (const std::wstring& c : after) EXPECT_NE(std::find(before.begin(), before.end(), c), before.end()) << c;
  EXPECT_EQ(after.back(), L"Exit");
  // And back.
  Click(form_->OptionsPage->CheckBoxShowOtherObjectsThanDrives);
  Click(form_->OptionsPage->ButtonApply);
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

  Options = TOptionsType{};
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

TEST_F(OptionsPage, Screenshot) {
  PutText(L"ShowOtherObjectsThanDrives", L"0");
  PutText(L"FontName", L"Tahoma");
  Start();
  form_->Show();
  UserSelectsPage(form_->TabSheetOptions);
  Click(form_->OptionsPage->CheckBoxShowPrinters);
  PumpMessages(300);
  EXPECT_FALSE(SaveScreenshot(L"options-page").empty());
}

}  // namespace

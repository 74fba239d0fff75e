// The Options page on a test host: the layout, the dependent controls, the
// font box on entering the page, Apply into the record and the store, and
// what Apply asks of its host.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/FontComboBox.h"
#include "settings/OptionsPage.h"
#include "settings/options_support.h"
#include "settings/page_host.h"
#include "ui/Errors.h"
#include "ui/Registry.h"

using namespace optionstest;
using namespace pagetest;
using namespace testsupport;

namespace {

// The page as start-up leaves it: the options loaded, the boxes set from
// them, nothing pending.
class OptionsPage : public StoreTest {
 protected:
  void TearDown() override {
    Stop();
    StoreTest::TearDown();
  }
  // in_force: the hot key the host has in force at start-up; unset, the
  // stored one.
  void Start(std::optional<WORD> in_force = std::nullopt) {
    host_ = std::make_unique<TestPageHost>();
    host_->in_force = in_force;
    page_ = new TOptionsPage(&host_->Window, host_->Pages, host_->SheetOptions, *host_);
    host_->Pages->OnChange = [this](ui::TComponent* s) { page_->PageControlChange(s); };
    try {
      LoadOptions(host_->record);
    } catch (const ui::Error& e) {
      ui::Application().HandleException(e);
    }
    page_->SetOptionsPageFromOptions();
    page_->ButtonApply->SetEnabled(false);
  }
  void Stop() {
    page_ = nullptr;
    host_.reset();
  }
  struct Box {
    ui::TCheckBox* box;
    bool TOptionsType::*field;
    const wchar_t* name;
  };
  std::vector<Box> Boxes() const {
    TOptionsPage& f = *page_;
    return {
        {f.CheckBoxShowIcons, &TOptionsType::ShowIcons, L"ShowIcons"},
        {f.CheckBoxShowFiles, &TOptionsType::ShowFiles, L"ShowFiles"},
        {f.CheckBoxShowHiddenFiles, &TOptionsType::ShowHiddenFiles, L"ShowHiddenFiles"},
        {f.CheckBoxShowDesktopFiles, &TOptionsType::ShowDesktopFiles, L"ShowDesktopFiles"},
        {f.CheckBoxShowFloppyDrives, &TOptionsType::ShowFloppyDrives, L"ShowFloppyDrives"},
        {f.CheckBoxShowOtherObjectsThanDrives, &TOptionsType::ShowOtherObjectsThanDrives,
         L"ShowOtherObjectsThanDrives"},
        {f.CheckBoxShowRecycleBin, &TOptionsType::ShowRecycleBin, L"ShowRecycleBin"},
        {f.CheckBoxShowNetworkNeighborhood, &TOptionsType::ShowNetworkNeighborhood, L"ShowNetworkNeighborhood"},
        {f.CheckBoxShowControlPanel, &TOptionsType::ShowControlPanel, L"ShowControlPanel"},
        {f.CheckBoxShowPrinters, &TOptionsType::ShowPrinters, L"ShowPrinters"},
        {f.CheckBoxShowRemainingObjects, &TOptionsType::ShowRemainingObjects, L"ShowRemainingObjects"},
        {f.CheckBoxSortLikeExplorer, &TOptionsType::SortLikeExplorer, L"SortLikeExplorer"},
    };
  }
  std::vector<ui::TWinControl*> FiveAndLabel() const {
    TOptionsPage& f = *page_;
    return {f.CheckBoxShowRecycleBin, f.CheckBoxShowNetworkNeighborhood, f.CheckBoxShowControlPanel,
            f.CheckBoxShowPrinters,   f.CheckBoxShowRemainingObjects,    f.LabelIfApplicable};
  }
  // The user clicks a box (the button's own click, as the mouse does).
  static void Click(ui::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }
  bool ApplyEnabled() const { return page_->ButtonApply->Enabled(); }
  // The note on the hot key is shown with its page (the host's window itself
  // is never shown).
  bool NoteShown() const {
    return (GetWindowLongW(page_->LabelHotKeyNotInForce->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  // The user clicks a tab of the host's page control.
  void UserSelectsPage(ui::TTabSheet* page) {
    ui::TPageControl* pc = host_->Pages;
    for (int i = 0; i < pc->PageCount(); ++i) {
      if (pc->Page(i) != page) continue;
      RECT r{};
      SendMessageW(pc->Handle(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      SendMessageW(pc->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(pc->Handle(), WM_LBUTTONUP, 0, at);
    }
    ASSERT_EQ(pc->ActivePage(), page);
  }
  // The user presses a key in the closed font box.
  void UserKeyInFontBox(UINT vk) { SendMessageW(page_->FontComboBox->Handle(), WM_KEYDOWN, vk, 0); }

  testsupport::ErrorCapture errors_;
  std::unique_ptr<TestPageHost> host_;
  TOptionsPage* page_ = nullptr;  // owned by the host's window
};

TEST_F(OptionsPage, LayoutCaptionsAndTabOrder) {
  Start();
  TOptionsPage& f = *page_;
  struct Row {
    ui::TWinControl* control;
    ui::TWinControl* parent;
    const wchar_t* caption;  // null: not checked
    int l, t, w, h;          // w, h 0: sized to the text
  } rows[] = {
      {f.GroupBoxAppearance, host_->SheetOptions, nullptr, 3, 5, 221, 242},
      {f.CheckBoxShowIcons, f.GroupBoxAppearance, L"Show icons in menu", 8, 17, 158, 17},
      {f.ImageSampleMenu, f.GroupBoxAppearance, nullptr, 8, 36, 118, 146},
      {f.LabelMenuHotKey, f.GroupBoxAppearance, L"Open the menu with", 134, 36, 79, 28},
      {f.HotKeyMenu, f.GroupBoxAppearance, nullptr, 134, 66, 79, 21},
      {f.CheckBoxSortLikeExplorer, f.GroupBoxAppearance, L"Sort numbers in names by value (as Explorer)", 134, 96, 79,
       70},
      {f.LabelMenuItemFont, f.GroupBoxAppearance, L"Menu item font:", 8, 195, 0, 0},
      {f.FontComboBox, f.GroupBoxAppearance, nullptr, 8, 211, 205, 22},
      {f.GroupBoxMenuItems, host_->SheetOptions, nullptr, 228, 5, 221, 242},
      {f.CheckBoxShowFiles, f.GroupBoxMenuItems, L"Show files", 8, 17, 97, 17},
      {f.CheckBoxShowHiddenFiles, f.GroupBoxMenuItems, L"Show hidden files", 28, 37, 147, 17},
      {f.CheckBoxShowDesktopFiles, f.GroupBoxMenuItems, L"Show the Desktop's files at the top level", 8, 57, 210, 28},
      {f.CheckBoxShowFloppyDrives, f.GroupBoxMenuItems, L"Show floppy drives", 8, 87, 170, 17},
      {f.CheckBoxShowOtherObjectsThanDrives, f.GroupBoxMenuItems, L"Show other objects than drives", 8, 107, 210, 17},
      {f.CheckBoxShowRecycleBin, f.GroupBoxMenuItems, L"Show Recycle Bin", 28, 127, 180, 17},
      {f.CheckBoxShowNetworkNeighborhood, f.GroupBoxMenuItems, L"Show Network Neighborhood", 28, 147, 190, 17},
      {f.LabelIfApplicable, f.GroupBoxMenuItems, L"(if applicable)", 121, 165, 0, 0},
      {f.CheckBoxShowControlPanel, f.GroupBoxMenuItems, L"Show Control Panel", 28, 180, 159, 17},
      {f.CheckBoxShowPrinters, f.GroupBoxMenuItems, L"Show Printers", 28, 200, 135, 17},
      {f.CheckBoxShowRemainingObjects, f.GroupBoxMenuItems, L"Show remaining objects", 28, 220, 178, 17},
      {f.CheckBoxStartAtSignIn, host_->SheetOptions, L"Start Pathwick when I sign in", 11, 259, 200, 17},
      {f.LabelHotKeyNotInForce, host_->SheetOptions, L"Taken by another program; not in force", 219, 255, 149, 26},
      {f.ButtonApply, host_->SheetOptions, L"Apply", 374, 255, 75, 25},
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
  // The bottom row: left to right with no overlap, under both groups.
  std::vector<ui::TWinControl*> row = {f.CheckBoxStartAtSignIn, f.ButtonApply};
  RECT groups{};
  GetWindowRect(f.GroupBoxAppearance->Handle(), &groups);
  for (size_t i = 0; i < row.size(); ++i) {
    RECT r{};
    GetWindowRect(row[i]->Handle(), &r);
    EXPECT_GE(r.top, groups.bottom) << testing::PrintToString(row[i]->Name);
    if (i + 1 == row.size()) break;
    RECT next{};
    GetWindowRect(row[i + 1]->Handle(), &next);
    EXPECT_LT(r.right, next.left) << testing::PrintToString(row[i]->Name);
  }
  EXPECT_EQ(ClassName(f.HotKeyMenu->Handle()), HOTKEY_CLASSW);
  // Tab order on the sheet: the groups, then the row.
  std::vector<HWND> sheet_order;
  for (HWND c = GetWindow(host_->SheetOptions->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) sheet_order.push_back(c);
  EXPECT_EQ(sheet_order, (std::vector<HWND>{f.CheckBoxStartAtSignIn->Handle(), f.ButtonApply->Handle()}));
  // The two lines of the hot key's label fit above it, and both clear the sample.
  {
    RECT label{}, box{}, image{};
    GetWindowRect(f.LabelMenuHotKey->Handle(), &label);
    GetWindowRect(f.HotKeyMenu->Handle(), &box);
    GetWindowRect(f.ImageSampleMenu->Handle(), &image);
    EXPECT_LT(label.bottom, box.top);
    EXPECT_GT(label.left, image.right);
    ui::WindowDC dc(f.LabelMenuHotKey->Handle());
    auto* label_font = reinterpret_cast<HFONT>(SendMessageW(f.LabelMenuHotKey->Handle(), WM_GETFONT, 0, 0));
    ui::SelectScope font(dc.get(), label_font);
    RECT text{0, 0, label.right - label.left, 0};
    DrawTextW(dc.get(), L"Open the menu with", -1, &text, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(text.bottom, label.bottom - label.top) << "the label's text is not cut";
  }
  // The sorting box wraps its caption on lines of its own beside the sample,
  // under the hot key, and shows all of it.
  {
    RECT box{}, hot_key{}, image{}, font_label{};
    HWND sort = f.CheckBoxSortLikeExplorer->Handle();
    GetWindowRect(sort, &box);
    GetWindowRect(f.HotKeyMenu->Handle(), &hot_key);
    GetWindowRect(f.ImageSampleMenu->Handle(), &image);
    GetWindowRect(f.LabelMenuItemFont->Handle(), &font_label);
    EXPECT_GT(box.top, hot_key.bottom);
    EXPECT_GT(box.left, image.right);
    EXPECT_LT(box.bottom, font_label.top);
    EXPECT_TRUE(GetWindowLongW(sort, GWL_STYLE) & BS_MULTILINE);
    ui::WindowDC dc(sort);
    ui::SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(sort, WM_GETFONT, 0, 0)));
    const int check = GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and its gap
    RECT text{0, 0, box.right - box.left - check, 0};
    DrawTextW(dc.get(), L"Sort numbers in names by value (as Explorer)", -1, &text, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(text.bottom, box.bottom - box.top) << "the caption is not cut";
    EXPECT_LE(text.right, box.right - box.left - check) << "no word wider than the line";
  }
  // The rows of "Menu Items": one under the other with no overlap, inside
  // the group's frame, each caption in full on the lines it has.
  {
    std::vector<ui::TWinControl*> rows = {
        f.CheckBoxShowFiles,          f.CheckBoxShowHiddenFiles,         f.CheckBoxShowDesktopFiles,
        f.CheckBoxShowFloppyDrives,   f.CheckBoxShowOtherObjectsThanDrives, f.CheckBoxShowRecycleBin,
        f.CheckBoxShowNetworkNeighborhood, f.LabelIfApplicable,          f.CheckBoxShowControlPanel,
        f.CheckBoxShowPrinters,       f.CheckBoxShowRemainingObjects,
    };
    RECT group{};
    GetWindowRect(f.GroupBoxMenuItems->Handle(), &group);
    const int frame = GetSystemMetrics(SM_CYEDGE);
    RECT above{};
    for (ui::TWinControl* c : rows) {
      std::string what = testing::PrintToString(c->Name);
      HWND h = c->Handle();
      RECT r{};
      GetWindowRect(h, &r);
      if (c != rows.front()) {
        EXPECT_GE(r.top, above.bottom) << what;
      }
      EXPECT_LE(r.bottom, group.bottom - frame) << what << ": inside the frame";
      above = r;
      if (c == f.LabelIfApplicable) continue;
      ui::WindowDC dc(h);
      ui::SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
      const int check = GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and its gap
      RECT text{0, 0, r.right - r.left - check, 0};
      const std::wstring caption = c->Text();
      DrawTextW(dc.get(), caption.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK);
      EXPECT_LE(text.right, r.right - r.left - check) << what << ": the caption is not cut";
      EXPECT_LE(text.bottom, r.bottom - r.top) << what;
    }
  }
  // The note on the hot key: in the bottom row, between the sign-in box and
  // Apply, clear of both and of the groups, and all of its text shown.
  {
    RECT note{}, groups{}, both{};
    HWND label = f.LabelHotKeyNotInForce->Handle();
    GetWindowRect(label, &note);
    GetWindowRect(f.GroupBoxAppearance->Handle(), &groups);
    EXPECT_GE(note.top, groups.bottom);
    for (ui::TWinControl* other : std::vector<ui::TWinControl*>{f.CheckBoxStartAtSignIn, f.ButtonApply,
                                                                f.GroupBoxAppearance, f.GroupBoxMenuItems}) {
      RECT r{};
      GetWindowRect(other->Handle(), &r);
      EXPECT_FALSE(IntersectRect(&both, &note, &r)) << testing::PrintToString(other->Name);
    }
    ui::WindowDC dc(label);
    ui::SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT text{0, 0, note.right - note.left, 0};
    DrawTextW(dc.get(), L"Taken by another program; not in force", -1, &text, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(text.bottom, note.bottom - note.top) << "the note is not cut";
    EXPECT_LE(text.right, note.right - note.left) << "no word wider than the line";
  }
  // Tab order inside "Appearance": the icons box, the hot key, the sorting box, the font.
  std::vector<HWND> appearance;
  for (HWND c = GetWindow(f.GroupBoxAppearance->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) appearance.push_back(c);
  ASSERT_GE(appearance.size(), 3u);
  EXPECT_EQ(appearance[0], f.CheckBoxShowIcons->Handle());
  EXPECT_EQ(appearance[1], f.HotKeyMenu->Handle());
  EXPECT_EQ(appearance[2], f.CheckBoxSortLikeExplorer->Handle());
  // The group captions.
  std::vector<std::wstring> frames;
  for (ui::TWinControl* g :
       {static_cast<ui::TWinControl*>(f.GroupBoxAppearance), static_cast<ui::TWinControl*>(f.GroupBoxMenuItems)})
    for (HWND c = GetWindow(g->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if ((GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && ClassName(c) == L"Button")
        frames.push_back(WindowText(c));
  EXPECT_EQ(frames, (std::vector<std::wstring>{L"Appearance", L"Menu Items"}));
  // Tab order inside "Menu Items": the rows of the table.
  std::vector<HWND> order;
  for (HWND c = GetWindow(f.GroupBoxMenuItems->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) order.push_back(c);
  std::vector<HWND> expected = {
      f.CheckBoxShowFiles->Handle(),
      f.CheckBoxShowHiddenFiles->Handle(),
      f.CheckBoxShowDesktopFiles->Handle(),
      f.CheckBoxShowFloppyDrives->Handle(),
      f.CheckBoxShowOtherObjectsThanDrives->Handle(),
      f.CheckBoxShowRecycleBin->Handle(),
      f.CheckBoxShowNetworkNeighborhood->Handle(),
      f.CheckBoxShowControlPanel->Handle(),
      f.CheckBoxShowPrinters->Handle(),
      f.CheckBoxShowRemainingObjects->Handle(),
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(f.FontComboBox->DropDownCount(), 8);
}

TEST_F(OptionsPage, UntickingOtherObjectsDisablesTheFiveAndTheLabelWithoutChangingTheirTicks) {
  Start();
  page_->CheckBoxShowPrinters->SetChecked(false);
  page_->ButtonApply->SetEnabled(false);
  Click(page_->CheckBoxShowOtherObjectsThanDrives);
  EXPECT_FALSE(page_->CheckBoxShowOtherObjectsThanDrives->Checked());
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_FALSE(c->Enabled()) << testing::PrintToString(c->Name);
  EXPECT_TRUE(page_->CheckBoxShowRecycleBin->Checked());
  EXPECT_FALSE(page_->CheckBoxShowPrinters->Checked());
  EXPECT_TRUE(ApplyEnabled());
  // Apply reads the disabled boxes too.
  Click(page_->ButtonApply);
  EXPECT_FALSE(host_->record.ShowOtherObjectsThanDrives);
  EXPECT_TRUE(host_->record.ShowRecycleBin);
  EXPECT_FALSE(host_->record.ShowPrinters);
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"0");
  EXPECT_EQ(GetStored(L"ShowRecycleBin").text, L"1");
  Click(page_->CheckBoxShowOtherObjectsThanDrives);
  for (ui::TWinControl* c : FiveAndLabel()) EXPECT_TRUE(c->Enabled()) << testing::PrintToString(c->Name);
}

TEST_F(OptionsPage, ShowFilesEnablesHiddenFilesExactlyWhenTicked) {
  Start();
  Click(page_->CheckBoxShowFiles);
  EXPECT_FALSE(page_->CheckBoxShowHiddenFiles->Enabled());
  EXPECT_TRUE(page_->CheckBoxShowHiddenFiles->Checked());
  Click(page_->CheckBoxShowFiles);
  EXPECT_TRUE(page_->CheckBoxShowHiddenFiles->Enabled());
}

// Every box: a click enables Apply (also when toggled back), Apply copies the
// tick into its field, writes "0"/"1" and disables Apply again.
TEST_F(OptionsPage, EachBoxEnablesApplyAndApplyStoresItsTick) {
  for (const wchar_t* name : kBoolNames) PutText(name, L"7");
  PutText(L"SortLikeExplorer", L"7");
  PutText(L"ShowDesktopFiles", L"7");
  Start();
  for (const Box& b : Boxes()) {
    std::string what = testing::PrintToString(std::wstring(b.name));
    ASSERT_FALSE(ApplyEnabled()) << what;
    bool before = b.box->Checked();
    Click(b.box);
    EXPECT_EQ(b.box->Checked(), !before) << what;
    EXPECT_TRUE(ApplyEnabled()) << what;
    EXPECT_EQ(host_->record.*b.field, before) << what << ": nothing changes before Apply";
    Click(b.box);
    EXPECT_TRUE(ApplyEnabled()) << what << ": toggled back, Apply stays enabled";
    Click(b.box);
    Click(page_->ButtonApply);
    EXPECT_FALSE(ApplyEnabled()) << what;
    EXPECT_EQ(host_->record.*b.field, !before) << what;
    EXPECT_EQ(GetStored(b.name).text, before ? L"0" : L"1") << what;
  }
  // Every Apply rewrote all fifteen, the untouched ones as "1", never "7".
  EXPECT_EQ(ValueCount(), 15u);
  for (const wchar_t* name : kBoolNames) EXPECT_EQ(GetStored(name).type, static_cast<DWORD>(REG_SZ));
}

// The page reads and writes the options through its host: a host with a
// record of its own has the boxes from that record, Apply writes and stores
// that record, and the program's record is left alone.
TEST_F(OptionsPage, ThePageShowsAndAppliesTheHostsRecord) {
  TOptionsType mine;
  mine.ShowIcons = false;
  mine.ShowPrinters = false;
  mine.SortLikeExplorer = true;
  host_ = std::make_unique<TestPageHost>();
  host_->options = &mine;
  page_ = new TOptionsPage(&host_->Window, host_->Pages, host_->SheetOptions, *host_);
  page_->SetOptionsPageFromOptions();
  page_->ButtonApply->SetEnabled(false);
  EXPECT_FALSE(page_->CheckBoxShowIcons->Checked());
  EXPECT_FALSE(page_->CheckBoxShowPrinters->Checked());
  EXPECT_TRUE(page_->CheckBoxSortLikeExplorer->Checked());
  EXPECT_TRUE(page_->CheckBoxShowFiles->Checked());

  Click(page_->CheckBoxShowPrinters);
  Click(page_->ButtonApply);
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_TRUE(mine.ShowPrinters);
  EXPECT_FALSE(mine.ShowIcons);
  EXPECT_TRUE(mine.SortLikeExplorer);
  EXPECT_EQ(GetStored(L"ShowIcons").text, L"0") << "the host's record is stored";
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"1");
  EXPECT_EQ(GetStored(L"SortLikeExplorer").text, L"1");
  EXPECT_TRUE(host_->record.ShowIcons) << "the program's record is not the page's";
  EXPECT_FALSE(host_->record.SortLikeExplorer);
  EXPECT_EQ(host_->options_applied, 1);
}

TEST_F(OptionsPage, EnteringThePageSelectsTheStoredFontWithoutCountingAsAChange) {
  PutText(L"FontName", L"Tahoma");
  Start();
  EXPECT_EQ(page_->FontComboBox->ItemIndex(), -1) << "nothing selected before the page is entered";
  UserSelectsPage(host_->SheetOptions);
  EXPECT_EQ(page_->FontComboBox->SelectedText(), L"Tahoma");
  EXPECT_FALSE(ApplyEnabled());
  // The user picks another face: Apply enabled.
  UserKeyInFontBox(VK_DOWN);
  std::wstring picked = page_->FontComboBox->SelectedText();
  EXPECT_NE(picked, L"Tahoma");
  EXPECT_TRUE(ApplyEnabled());
  Click(page_->CheckBoxShowPrinters);
  // Away and back: the stored font again, the unapplied tick and Apply stay.
  UserSelectsPage(host_->SheetAbout);
  EXPECT_EQ(page_->FontComboBox->SelectedText(), picked) << "leaving the page changes nothing";
  UserSelectsPage(host_->SheetOptions);
  EXPECT_EQ(page_->FontComboBox->SelectedText(), L"Tahoma");
  EXPECT_FALSE(page_->CheckBoxShowPrinters->Checked());
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_TRUE(host_->record.ShowPrinters);
}

TEST_F(OptionsPage, AStoredFontThatIsNotInstalledLeavesNoSelectionAndApplyStoresEmpty) {
  // Also a case-different name: the page compares exactly.
  for (const wchar_t* stored : {L"No Such Face", L"tahoma"}) {
    StoreTest::Reset();
    PutText(L"FontName", stored);
    Start();
    UserSelectsPage(host_->SheetOptions);
    EXPECT_EQ(page_->FontComboBox->ItemIndex(), -1) << testing::PrintToString(std::wstring(stored));
    Click(page_->CheckBoxShowIcons);
    Click(page_->ButtonApply);
    EXPECT_EQ(host_->record.FontName, L"");
    Stored s = GetStored(L"FontName");
    EXPECT_TRUE(s.exists);
    EXPECT_EQ(s.text, L"");
    EXPECT_EQ(host_->MeasuringCanvas().Font.Name(), L"") << "Apply makes no installed check";
    Stop();
  }
}

// Apply tells the host in this order: the new face is on the canvas when the
// menu is remeasured, and the menu is rebuilt only once the options are
// stored. A store that fails rebuilds nothing and leaves Apply enabled.
TEST_F(OptionsPage, ApplyAsksTheHostToRemeasureThenRebuild) {
  PutText(L"FontName", L"Courier");
  Start();
  EXPECT_TRUE(host_->calls.empty()) << "start-up asks nothing";
  UserSelectsPage(host_->SheetOptions);
  ASSERT_EQ(page_->FontComboBox->SelectedText(), L"Courier");
  Click(page_->CheckBoxShowPrinters);
  Click(page_->ButtonApply);
  EXPECT_EQ(host_->calls, (std::vector<std::wstring>{L"MeasuringFontChanged Courier", L"SetMenuHotKey 0",
                                                     L"OptionsApplied"}));
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"0");
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_TRUE(errors_.Messages().empty());

  host_->calls.clear();
  OptionsStoreLocation().SectionWriteAccess = KEY_QUERY_VALUE;
  Click(page_->CheckBoxShowPrinters);
  Click(page_->ButtonApply);
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{L"Failed to set data for 'ShowIcons'"});
  EXPECT_EQ(host_->calls, (std::vector<std::wstring>{L"MeasuringFontChanged Courier", L"SetMenuHotKey 0"}));
  EXPECT_EQ(host_->options_applied, 1);
  EXPECT_EQ(host_->measuring_font_changes, 2);
  EXPECT_TRUE(ApplyEnabled()) << "still pending";
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"0");
}

// The user presses Ctrl and a key in the hot key box, as the keyboard sends them.
void UserTypesHotKey(ui::THotKey* box, UINT vk) {
  SetFocus(box->Handle());
  SendMessageW(box->Handle(), WM_KEYDOWN, VK_CONTROL, 0);
  SendMessageW(box->Handle(), WM_KEYDOWN, vk, 0);
  SendMessageW(box->Handle(), WM_KEYUP, vk, 0xC0000001);
  SendMessageW(box->Handle(), WM_KEYUP, VK_CONTROL, 0xC0000001);
}

const WORD kCtrlJ = MAKEWORD('J', HOTKEYF_CONTROL);
const WORD kCtrlAltP = MAKEWORD('P', HOTKEYF_CONTROL | HOTKEYF_ALT);

// The box shows the stored key; a key the user types enables Apply, goes to
// the host before the store, and is stored as the control's word.
TEST_F(OptionsPage, TheHotKeyBoxShowsTheStoredKeyAndApplyHandsTheNewOneToTheHostThenStoresIt) {
  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltP));
  Start();
  EXPECT_EQ(page_->HotKeyMenu->HotKey(), kCtrlAltP);
  EXPECT_FALSE(ApplyEnabled());
  UserTypesHotKey(page_->HotKeyMenu, 'J');
  EXPECT_EQ(page_->HotKeyMenu->HotKey(), kCtrlJ);
  EXPECT_TRUE(ApplyEnabled()) << "a new key is a change";
  EXPECT_EQ(host_->record.MenuHotKey, kCtrlAltP) << "nothing changes before Apply";
  Click(page_->ButtonApply);
  EXPECT_EQ(host_->calls, (std::vector<std::wstring>{L"MeasuringFontChanged ", L"SetMenuHotKey " +
                                                                                   std::to_wstring(kCtrlJ),
                                                     L"OptionsApplied"}));
  EXPECT_EQ(host_->record.MenuHotKey, kCtrlJ);
  EXPECT_EQ(GetStored(L"MenuHotKey").text, std::to_wstring(kCtrlJ));
  EXPECT_FALSE(ApplyEnabled());
  // Cleared from code (as none): stored as empty text.
  page_->HotKeyMenu->SetHotKey(0);
  Click(page_->CheckBoxShowIcons);
  Click(page_->ButtonApply);
  EXPECT_EQ(GetStored(L"MenuHotKey").text, L"");
  EXPECT_EQ(host_->record.MenuHotKey, 0);
}

// A refused key: the host's text reaches the user, the key before stays in
// the record and the store, the rest is applied, and the key stays pending.
TEST_F(OptionsPage, ARefusedHotKeyIsReportedAndTheOldOneStaysStored) {
  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltP));
  Start();
  host_->refuse_with = L"Ctrl+J is taken by another program.";
  UserTypesHotKey(page_->HotKeyMenu, 'J');
  Click(page_->CheckBoxShowPrinters);
  Click(page_->ButtonApply);
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{L"Ctrl+J is taken by another program."});
  EXPECT_EQ(host_->record.MenuHotKey, kCtrlAltP);
  EXPECT_EQ(GetStored(L"MenuHotKey").text, std::to_wstring(kCtrlAltP));
  EXPECT_FALSE(host_->record.ShowPrinters) << "the other options are applied";
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"0");
  EXPECT_EQ(host_->options_applied, 1);
  EXPECT_EQ(page_->HotKeyMenu->HotKey(), kCtrlJ) << "the refused key stays in the box";
  EXPECT_TRUE(ApplyEnabled()) << "still pending";
}

// A stored key the host does not have in force (another program held it at
// start-up) is shown with the note beside it, until an Apply registers a key;
// a refused Apply shows the note again, for the refused key. A key in force,
// and no key at all, show no note.
TEST_F(OptionsPage, AHotKeyNotInForceIsShownWithTheNoteUntilApplyRegistersOne) {
  const WORD kCtrlK = MAKEWORD('K', HOTKEYF_CONTROL);
  const struct {
    const char* name;
    WORD stored;
    std::optional<WORD> in_force;
    bool note;
  } starts[] = {
      {"stored, held elsewhere", kCtrlAltP, WORD{0}, true},
      {"stored, in force", kCtrlAltP, std::nullopt, false},
      {"none stored", 0, WORD{0}, false},
  };
  for (const auto& c : starts) {
    SCOPED_TRACE(c.name);
    StoreTest::Reset();
    if (c.stored) PutText(L"MenuHotKey", std::to_wstring(c.stored));
    Start(c.in_force);
    EXPECT_EQ(page_->HotKeyMenu->HotKey(), c.stored) << "the box shows the stored key";
    EXPECT_EQ(NoteShown(), c.note);
    EXPECT_EQ(page_->LabelHotKeyNotInForce->Text(), L"Taken by another program; not in force");
    EXPECT_FALSE(ApplyEnabled()) << "the note is no change";
    Stop();
  }

  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltP));
  Start(WORD{0});
  ASSERT_TRUE(NoteShown());
  // An Apply of something else, the key still held: refused again, the note stays.
  host_->refuse_with = L"Ctrl+Alt+P is taken by another program.";
  Click(page_->CheckBoxShowPrinters);
  Click(page_->ButtonApply);
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{L"Ctrl+Alt+P is taken by another program."});
  EXPECT_TRUE(NoteShown());
  // A free key: registered, the note goes.
  host_->refuse_with.clear();
  UserTypesHotKey(page_->HotKeyMenu, 'J');
  Click(page_->ButtonApply);
  EXPECT_EQ(host_->MenuHotKeyInForce(), kCtrlJ);
  EXPECT_FALSE(NoteShown());
  EXPECT_EQ(host_->record.MenuHotKey, kCtrlJ);
  // A refused key: the note for it, while the one before stays in force.
  host_->refuse_with = L"Ctrl+K is taken by another program.";
  UserTypesHotKey(page_->HotKeyMenu, 'K');
  Click(page_->ButtonApply);
  EXPECT_TRUE(NoteShown());
  EXPECT_EQ(page_->HotKeyMenu->HotKey(), kCtrlK);
  EXPECT_EQ(host_->MenuHotKeyInForce(), kCtrlJ);
  EXPECT_EQ(errors_.Messages().size(), 2u);
  // Once free, Apply takes it and the note goes again.
  host_->refuse_with.clear();
  Click(page_->ButtonApply);
  EXPECT_FALSE(NoteShown());
  EXPECT_EQ(host_->record.MenuHotKey, kCtrlK);
  EXPECT_FALSE(ApplyEnabled());
}

// Starting at sign-in, through the user's real Run key: the box reads it when
// the page is filled, Apply writes the quoted path or removes the value, and
// the program's own key never holds it.
class StartAtSignIn : public OptionsPage {
 protected:
  static constexpr const wchar_t* kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  void SetUp() override {
    OptionsPage::SetUp();
    RemoveRunValue();
  }
  void TearDown() override {
    OptionsPage::TearDown();
    RemoveRunValue();
    RunKeyLocation() = TRunKeyLocation{};
  }
  static void RemoveRunValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRun, L"Pathwick"); }
  static void PutRunValue(const std::wstring& text) {
    ui::TRegistryKey run = ui::TRegistryKey::Create(HKEY_CURRENT_USER, kRun, KEY_SET_VALUE);
    ASSERT_TRUE(run);
    ASSERT_EQ(run.WriteString(L"Pathwick", text), ERROR_SUCCESS);
  }
  static Stored RunValue() {
    Stored s;
    ui::TRegistryKey run = ui::TRegistryKey::Open(HKEY_CURRENT_USER, kRun, KEY_QUERY_VALUE);
    ui::TRegistryKey::Value v = run.Read(L"Pathwick");
    s.exists = v.exists;
    s.type = v.type;
    s.text = v.text;
    return s;
  }
  static std::wstring QuotedSelf() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return L"\"" + std::wstring(exe) + L"\"";
  }
};

TEST_F(StartAtSignIn, TheBoxFollowsTheRunKeyAndApplyWritesOrRemovesTheQuotedPath) {
  Start();
  EXPECT_FALSE(page_->CheckBoxStartAtSignIn->Checked()) << "no value: not ticked";
  Click(page_->CheckBoxStartAtSignIn);
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_FALSE(RunValue().exists) << "nothing before Apply";
  Click(page_->ButtonApply);
  Stored run = RunValue();
  ASSERT_TRUE(run.exists);
  EXPECT_EQ(run.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(run.text, QuotedSelf());
  EXPECT_FALSE(GetStored(L"Pathwick").exists);
  EXPECT_FALSE(GetStored(L"StartAtSignIn").exists);
  EXPECT_EQ(ValueCount(), 15u);
  EXPECT_TRUE(StartsAtSignIn());
  Stop();

  // Filled again from the Run key; a value someone else wrote counts too.
  PutRunValue(L"C:\\Elsewhere\\Pathwick.exe");
  Start();
  EXPECT_TRUE(page_->CheckBoxStartAtSignIn->Checked());
  EXPECT_FALSE(ApplyEnabled());
  Click(page_->CheckBoxStartAtSignIn);
  Click(page_->ButtonApply);
  EXPECT_FALSE(RunValue().exists);
  EXPECT_FALSE(StartsAtSignIn());
  EXPECT_TRUE(errors_.Messages().empty());
  // Unticked again with no value there: no error.
  Click(page_->CheckBoxShowIcons);
  Click(page_->ButtonApply);
  EXPECT_FALSE(RunValue().exists);
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(StartAtSignIn, ARunKeyThatTakesNoValueIsReportedWithTheReason) {
  // A volatile key takes no lasting children, so no Run key can be made
  // below it.
  const wchar_t parent[] = L"Software\\PathwickTests\\VolatileRun";
  RegDeleteTreeW(HKEY_CURRENT_USER, parent);
  // Made lasting first: created with the volatile key, it would be volatile
  // too and take no lasting keys of other tests below it.
  ASSERT_TRUE(ui::TRegistryKey::Create(HKEY_CURRENT_USER, L"Software\\PathwickTests", KEY_READ));
  ASSERT_TRUE(ui::TRegistryKey::Create(HKEY_CURRENT_USER, parent, KEY_READ, nullptr, REG_OPTION_VOLATILE));
  RunKeyLocation().Key = std::wstring(parent) + L"\\Run";
  Start();
  Click(page_->CheckBoxStartAtSignIn);
  Click(page_->ButtonApply);
  ASSERT_EQ(errors_.Messages().size(), 1u);
  EXPECT_EQ(errors_.Messages()[0].rfind(L"Failed to set data for 'Pathwick': ", 0), 0u)
      << testing::PrintToString(errors_.Messages()[0]);
  EXPECT_GT(errors_.Messages()[0].size(), std::wstring(L"Failed to set data for 'Pathwick': ").size())
      << "with the system's reason";
  EXPECT_TRUE(ApplyEnabled()) << "still pending";
  EXPECT_EQ(GetStored(L"ShowIcons").text, L"1") << "the options are stored all the same";
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\PathwickTests\\VolatileRun");
}

}  // namespace

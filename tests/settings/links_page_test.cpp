// The Links page: layout, the fill from the links folder with the real
// shell's link readers, the view styles kept in step both ways, selection,
// renaming (and the names refused), the right-click menus, a screenshot.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "options/options_fixture.h"
#include "settings/LinksPage.h"
#include "settings/OptionsPage.h"
#include "settings/page_host.h"
#include "settings/watcher_fixture.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

using namespace linkstest;
using namespace pagetest;
using namespace testsupport;

namespace {

// What the Links tests read of a page, wherever it was built.
class LinksPageReading {
 protected:
  virtual ~LinksPageReading() = default;
  virtual TLinksPage* Page() const = 0;
  // The record the page reads and writes: its host's.
  virtual TOptionsType& PageOptions() const = 0;
  ui::TListView* List() const { return Page()->ListView; }
  std::vector<std::wstring> Captions() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < List()->Count(); ++i) out.push_back(List()->ItemCaption(i));
    return out;
  }
  int Row(const std::wstring& caption) const {
    for (int i = 0; i < List()->Count(); ++i)
      if (List()->ItemCaption(i) == caption) return i;
    return -1;
  }
  // The user's edit of a caption: select, start editing, type, press Enter.
  void EditCaption(int row, const std::wstring& text) {
    List()->Select(row);
    HWND edit = List()->EditCaption(row);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, text.c_str());
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitPostedHandled()) << "what the end of the edit posted";
  }
  std::vector<ui::TSpeedButton*> StyleButtons() const {
    return {Page()->SpeedButtonLargeIcons, Page()->SpeedButtonSmallIcons, Page()->SpeedButtonList,
            Page()->SpeedButtonDetails};
  }
  std::vector<ui::TMenuItem*> StyleItems() const {
    return {Page()->MenuItemLargeIcons, Page()->MenuItemSmallIcons, Page()->MenuItemList, Page()->MenuItemDetails};
  }
  // The style in force as every control shows it; -1 where they disagree.
  int ShownStyle() const {
    int style = List()->ViewStyle();
    for (int i = 0; i < 4; ++i) {
      if (StyleButtons()[i]->Down() != (i == style)) return -1;
      if (StyleItems()[i]->Checked() != (i == style)) return -1;
    }
    return PageOptions().ViewStyle == style ? style : -1;
  }
};

// The Links page on a test host as start-up leaves it (its set-up, the first
// fill, the drop target), on an empty links folder.
class LinksPageTest : public ::testing::Test, public LinksPageReading {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    host_ = std::make_unique<TestPageHost>();
    page_ = new TLinksPage(&host_->Window, host_->SheetLinks, *host_);
    host_->Window.Popup = page_->PopupMenuListView;
    page_->SetUpLinksPage();
    page_->FillLinksList();
    page_->CreateFileDrag();
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
  }
  void TearDown() override {
    page_ = nullptr;
    host_.reset();
    EmptyLinksFolder();
  }
  TLinksPage* Page() const override { return page_; }
  TOptionsType& PageOptions() const override { return *host_->options; }

  ErrorCapture errors_;
  TempDir fixture_{L"pwlinks"};
  std::unique_ptr<TestPageHost> host_;
  TLinksPage* page_ = nullptr;  // owned by the host's window
};

TEST_F(LinksPageTest, LayoutOfThePage) {
  EXPECT_EQ(Page()->StaticTextHowTo->Text(),
            L"Drag items from the explorer or the desktop to create links. Right-click for options. Click a selected "
            L"link to rename it.");
  const wchar_t* hints[] = {L"Properties", L"Large Icons", L"Small Icons", L"List", L"Details"};
  ui::TSpeedButton* buttons[] = {Page()->SpeedButtonProperties, Page()->SpeedButtonLargeIcons,
                                 Page()->SpeedButtonSmallIcons, Page()->SpeedButtonList, Page()->SpeedButtonDetails};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(buttons[i]->Hint(), hints[i]);
    EXPECT_EQ(buttons[i]->Left(), i == 0 ? 321 : 321 + 26 * i);
  }
  EXPECT_FALSE(Page()->SpeedButtonProperties->Enabled());
  EXPECT_TRUE(Page()->SpeedButtonDetails->Down());

  std::vector<std::wstring> columns;
  for (int c = 0; c < List()->ColumnCount(); ++c) columns.push_back(List()->ColumnCaption(c));
  EXPECT_EQ(columns,
            (std::vector<std::wstring>{L"Link", L"Target", L"Arguments", L"Start in", L"Shortcut key", L"Run"}));
  LONG_PTR style = GetWindowLongPtrW(List()->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & LVS_EDITLABELS);
  EXPECT_TRUE(style & LVS_SINGLESEL);
  EXPECT_TRUE(style & LVS_SHAREIMAGELISTS) << "the system image lists are never destroyed";
  EXPECT_EQ(List()->SmallImages(), host_->SmallImages());
  EXPECT_EQ(List()->LargeImages(), host_->LargeImages());

  ASSERT_EQ(Page()->PopupMenuListView->Items()->Count(), 2);
  EXPECT_EQ(Page()->MenuItemView->Caption(), L"View");
  EXPECT_EQ(Page()->PopupMenuListView->Items()->Item(1)->Caption(), L"Make a taskbar menu\u2026");
  std::vector<std::wstring> views;
  for (ui::TMenuItem* item : StyleItems()) views.push_back(item->Caption());
  EXPECT_EQ(views, (std::vector<std::wstring>{L"Large Icons", L"Small Icons", L"List", L"Details"}));
  EXPECT_EQ(ShownStyle(), 3);
}

// Fitted to their headers, the columns of an empty list show their whole
// captions, with the header's margin on both sides (about 6 pixels each).
TEST_F(LinksPageTest, ColumnsOfAnEmptyListShowTheirWholeCaptions) {
  EmptyLinksFolder();
  Page()->FillLinksList();
  ASSERT_EQ(List()->Count(), 0);
  HWND header = reinterpret_cast<HWND>(SendMessageW(List()->Handle(), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  HDC dc = GetDC(header);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
  for (int c = 0; c < List()->ColumnCount(); ++c) {
    std::wstring caption = List()->ColumnCaption(c);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    EXPECT_GE(List()->ColumnWidth(c), text.cx + ui::TWinControl::Scale(12)) << ui::ToUtf8(caption);
  }
  SelectObject(dc, old);
  ReleaseDC(header, dc);
}

TEST_F(LinksPageTest, FillListsOrdinaryLinksSortedWithTheirProperties) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"b.lnk"),
                        {target, L"  --flag  ", fixture_.Path(), static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)}));
  ASSERT_TRUE(WriteLink(LinkPath(L"A.lnk"), {target, L"", L"", static_cast<WORD>((HOTKEYF_ALT << 8) | VK_NUMPAD7)}));
  ASSERT_TRUE(WriteLink(LinkPath(L"c.LNK"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"hidden.lnk"), {target}));
  SetFileAttributesW(LinkPath(L"hidden.lnk").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(WriteLink(LinkPath(L".dotted.lnk"), {target}));
  WriteBytes(LinkPath(L"corrupt.lnk"), "not a shortcut");
  WriteBytes(LinkPath(L"empty.lnk"), "");
  CreateDirectoryW(LinkPath(L"Folder.lnk").c_str(), nullptr);

  Page()->FillLinksList();
  // A hidden link is a link of the folder as any other (the Links submenu
  // lists it too); a name starting with a dot and a folder are not.
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"b", L"c", L"corrupt", L"empty", L"hidden"}));
  auto row = [&](const std::wstring& caption) {
    std::vector<std::wstring> values;
    int r = Row(caption);
    for (int k = 0; k < 5; ++k) values.push_back(List()->SubItem(r, k));
    return values;
  };
  EXPECT_EQ(row(L"A"), (std::vector<std::wstring>{target, L"", L"", L"Alt+7", L"Normal window"}));
  EXPECT_EQ(row(L"b"), (std::vector<std::wstring>{target, L"--flag", fixture_.Path(), L"Shift+F5", L"Normal window"}));
  EXPECT_EQ(row(L"c")[3], L"");
  // Unreadable files keep their rows, with what the readers give.
  for (const wchar_t* broken : {L"corrupt", L"empty"}) {
    auto values = row(broken);
    EXPECT_EQ(values[0], L"") << ui::ToUtf8(broken);
    EXPECT_EQ(values[3], L"") << ui::ToUtf8(broken);
  }
  for (int i = 0; i < List()->Count(); ++i) EXPECT_GE(List()->ItemImage(i), 0);
  EXPECT_TRUE(errors_.Messages().empty());
  // Columns fit their headers; the last one fills the rest.
  for (int c = 0; c < 6; ++c) EXPECT_GT(List()->ColumnWidth(c), 0) << c;

  // A refill replaces everything and drops the selection.
  List()->Select(Row(L"b"));
  EXPECT_TRUE(Page()->SpeedButtonProperties->Enabled());
  DeleteFileW(LinkPath(L"b.lnk").c_str());
  Page()->FillLinksList();
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"c", L"corrupt", L"empty", L"hidden"}));
  EXPECT_EQ(List()->Selected(), -1);
  EXPECT_FALSE(Page()->SpeedButtonProperties->Enabled()) << "nothing selected after a refill";
}

// Internet shortcuts are rows of the page beside the shortcuts, sorted with
// them and captioned without ".url": the address is their target, and one
// without an address has an empty target and still a row (choosing it says
// why, as in the Links submenu).
TEST_F(LinksPageTest, InternetShortcutsAreRowsWithTheirAddressAsTarget) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"b.lnk"), {target}));
  WriteBytes(LinkPath(L"a page.url"), "[InternetShortcut]\r\nURL=https://example.invalid/a\r\n");
  WriteBytes(LinkPath(L"C.URL"), "[InternetShortcut]\r\nIconIndex=0\r\n");
  Page()->FillLinksList();
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"a page", L"b", L"C"}));
  EXPECT_EQ(List()->SubItem(Row(L"a page"), 0), L"https://example.invalid/a");
  EXPECT_EQ(List()->SubItem(Row(L"b"), 0), target);
  EXPECT_EQ(List()->SubItem(Row(L"C"), 0), L"");
  for (int i = 0; i < List()->Count(); ++i) EXPECT_GE(List()->ItemImage(i), 0);
  EXPECT_TRUE(errors_.Messages().empty());
}

// The refill fits the columns on the rows that hold their widest texts: the
// widths are those the list view's own fit over every row gives, in the views
// where the columns count, with the widest texts in rows of their own, in a
// list long enough for a scroll bar; and a refill without the widest row
// narrows its column again.
TEST_F(LinksPageTest, ColumnsFitAsTheListViewsOwnFitOverEveryRow) {
  std::wstring target = fixture_.MakeFile(L"t.txt");
  std::wstring long_target = fixture_.MakeFile(L"a target whose name is longer than any other text here.txt");
  auto fields = [&](int i) -> LinkFields {
    if (i == 13) return {long_target};
    if (i == 17) return {target, L"--an argument list much wider than the others --and more"};
    if (i == 21) return {target, L"", L"C:\\a start-in folder wider than the others\\and deeper still"};
    return {target, L"-n", L"C:\\x"};
  };
  auto name = [](int i) {
    return i == 7 ? std::wstring(L"Link 07 with the longest name of them all") : L"Link " + std::to_wstring(10 + i);
  };
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(WriteLink(LinkPath(name(i) + L".lnk"), fields(i)));
  auto widths = [&] {
    std::vector<int> out;
    for (int c = 0; c < List()->ColumnCount(); ++c) out.push_back(List()->ColumnWidth(c));
    return out;
  };
  auto own_fit = [&] {
    for (int c = 0; c < List()->ColumnCount(); ++c) List()->SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
    return widths();
  };
  for (int style : {ui::TListView::vsReport, ui::TListView::vsList}) {
    SCOPED_TRACE(style);
    Page()->SetViewStyle(style);
    Page()->FillLinksList();
    ASSERT_EQ(List()->Count(), 40);
    std::vector<int> filled = widths();
    EXPECT_EQ(filled, own_fit());
    if (style != ui::TListView::vsReport) continue;
    for (int i : {7, 13, 17, 21}) DeleteFileW(LinkPath(name(i) + L".lnk").c_str());
    Page()->FillLinksList();
    std::vector<int> narrower = widths();
    for (int c = 0; c < 4; ++c) EXPECT_LT(narrower[c], filled[c]) << c;
    EXPECT_EQ(narrower, own_fit());
    for (int i : {7, 13, 17, 21}) ASSERT_TRUE(WriteLink(LinkPath(name(i) + L".lnk"), fields(i)));
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

// Each row shows its target's icon as the shell gives it for that target
// alone, whatever the rows before it were: by type for ordinary files and
// folders (missing targets too), from the file for the types that carry their
// own, and a link's own type icon when the link gives no target.
TEST_F(LinksPageTest, RowIconsAreThoseOfEachTarget) {
  struct Case {
    const wchar_t* link;
    std::wstring target;
    DWORD attributes;  // for the shell's answer by type; 0 for the file's own
  };
  const std::wstring folder = fixture_.MakeDir(L"a folder.txt");
  const Case cases[] = {
      {L"t1.lnk", fixture_.MakeFile(L"one.txt"), FILE_ATTRIBUTE_NORMAL},
      {L"t2.lnk", fixture_.MakeFile(L"two.TXT"), FILE_ATTRIBUTE_NORMAL},
      {L"t3.lnk", fixture_.MakeFile(L"three.ini"), FILE_ATTRIBUTE_NORMAL},
      {L"t4.lnk", fixture_.MakeFile(L"noext"), FILE_ATTRIBUTE_NORMAL},
      {L"t5.lnk", folder, FILE_ATTRIBUTE_DIRECTORY},
      {L"t6.lnk", fixture_.Path() + L"\\gone.bat", FILE_ATTRIBUTE_NORMAL},
      {L"t7.lnk", fixture_.MakeFile(L"tool.exe"), 0},
      {L"t8.lnk", fixture_.MakeFile(L"four.txt"), FILE_ATTRIBUTE_NORMAL},
  };
  for (const Case& c : cases) ASSERT_TRUE(WriteLink(LinkPath(c.link), {c.target})) << ui::ToUtf8(c.link);
  WriteBytes(LinkPath(L"t9.lnk"), "not a shortcut");
  Page()->FillLinksList();
  ASSERT_EQ(List()->Count(), 9);
  auto expected = [](const std::wstring& name, DWORD attributes) {
    SHFILEINFOW sfi{};
    if (attributes)
      SHGetFileInfoW(name.c_str(), attributes, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    else
      SHGetFileInfoW(name.c_str(), 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX);
    return sfi.iIcon;
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(ui::ToUtf8(cases[i].link));
    int r = Row(std::wstring(cases[i].link).substr(0, 2));
    ASSERT_GE(r, 0);
    EXPECT_EQ(List()->SubItem(r, 0), cases[i].target);
    EXPECT_EQ(List()->ItemImage(r), expected(cases[i].target, cases[i].attributes));
  }
  EXPECT_EQ(List()->ItemImage(Row(L"t9")), expected(LinkPath(L"t9.lnk"), FILE_ATTRIBUTE_NORMAL));
  EXPECT_NE(List()->ItemImage(Row(L"t5")), List()->ItemImage(Row(L"t1"))) << "a folder named like a text file";
}

// Only 1, 3 and 7 have texts. Wine writes the show command but its link
// object reads back 1 for any value: there the row shows what the reader
// gives, and the byte in the file shows the value was written.
TEST_F(LinksPageTest, RunTextsOfTheShowCommands) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  struct Case {
    int show;
    std::wstring text;
  } cases[] = {{1, L"Normal window"}, {2, L""}, {3, L"Maximized"}, {7, L"Minimized"}};
  for (const Case& c : cases)
    ASSERT_TRUE(WriteLink(LinkPath(L"show" + std::to_wstring(c.show) + L".lnk"), {target, L"", L"", 0, c.show}));
  Page()->FillLinksList();
  for (const Case& c : cases) {
    std::wstring file = LinkPath(L"show" + std::to_wstring(c.show) + L".lnk");
    int r = Row(L"show" + std::to_wstring(c.show));
    ASSERT_GE(r, 0);
    // ShellLinkHeader: the show command is the 32-bit value at offset 0x3C.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BYTE header[0x4C] = {};
    DWORD got = 0;
    ReadFile(h, header, sizeof header, &got, nullptr);
    CloseHandle(h);
    ASSERT_EQ(got, sizeof header);
    EXPECT_EQ(header[0x3C], c.show) << "written";
    int read_back = GetShortcutShowCmd(file);
    if (read_back == c.show)
      EXPECT_EQ(List()->SubItem(r, 4), c.text) << c.show;
    else  // Wine's reader
      EXPECT_EQ(List()->SubItem(r, 4), L"Normal window") << c.show << " read back as " << read_back;
  }
}

TEST_F(LinksPageTest, ViewStyleFollowsTheMenuAndTheButtonsBothWays) {
  struct Case {
    const char* how;
    int style;
    std::function<void()> act;
  } cases[] = {
      {"View > List", 2, [&] { Page()->MenuItemList->Click(); }},
      {"Details button", 3, [&] { SendMessageW(Page()->SpeedButtonDetails->Handle(), BM_CLICK, 0, 0); }},
      {"Large Icons button", 0, [&] { SendMessageW(Page()->SpeedButtonLargeIcons->Handle(), BM_CLICK, 0, 0); }},
      {"View > Small Icons", 1, [&] { Page()->MenuItemSmallIcons->Click(); }},
      {"List button", 2, [&] { SendMessageW(Page()->SpeedButtonList->Handle(), BM_CLICK, 0, 0); }},
      {"View > Large Icons", 0, [&] { Page()->MenuItemLargeIcons->Click(); }},
      {"View > Details through WM_COMMAND", 3,
       [&] { SendMessageW(host_->Window.Handle(), WM_COMMAND, Page()->MenuItemDetails->Command(), 0); }},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(List()->ViewStyle(), c.style) << c.how;
    EXPECT_EQ(ShownStyle(), c.style) << c.how;
  }
}

TEST_F(LinksPageTest, StartUpTakesTheStoredStyle) {
  for (int style : {0, 1, 2, 3}) {
    host_->record.ViewStyle = static_cast<uint8_t>(style);
    Page()->SetUpLinksPage();
    EXPECT_EQ(ShownStyle(), style) << style;
  }
  // A stored value outside 0 to 3 presses nothing new: the list keeps its
  // style and the controls keep showing it.
  host_->record.ViewStyle = 9;
  Page()->SetUpLinksPage();
  EXPECT_EQ(List()->ViewStyle(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(StyleButtons()[i]->Down()) << i;
}

// The page takes its options from its host: the start style and the order of
// the rows from the host's record, and a chosen style goes into that record,
// not into the program's.
TEST_F(LinksPageTest, TheHostsRecordGivesStyleAndOrderAndTakesTheChosenStyle) {
  std::wstring target = fixture_.MakeFile(L"t.txt");
  for (const wchar_t* name : {L"file10.lnk", L"file9.lnk"}) ASSERT_TRUE(WriteLink(LinkPath(name), {target}));
  TOptionsType mine;
  mine.ViewStyle = 1;
  mine.SortLikeExplorer = true;
  host_->options = &mine;
  Page()->SetUpLinksPage();
  Page()->FillLinksList();
  EXPECT_EQ(List()->ViewStyle(), 1);
  EXPECT_TRUE(StyleButtons()[1]->Down());
  EXPECT_TRUE(StyleItems()[1]->Checked());
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"file9", L"file10"})) << "numbers by value";
  mine.SortLikeExplorer = false;
  Page()->FillLinksList();
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"file10", L"file9"})) << "the locale's order";
  Page()->MenuItemListClick(Page()->MenuItemList);
  EXPECT_EQ(mine.ViewStyle, 2);
  EXPECT_EQ(host_->record.ViewStyle, 3) << "the program's record is not the page's";
  host_->options = &host_->record;
}

// The folder shown lists its subfolders first, then its links, each in the
// order in force; a folder named like a link file is neither.
TEST_F(LinksPageTest, SubfoldersComeFirstEachInTheOrderInForce) {
  std::wstring target = fixture_.MakeFile(L"t.txt");
  for (const wchar_t* name : {L"file10.lnk", L"file9.lnk"}) ASSERT_TRUE(WriteLink(LinkPath(name), {target}));
  for (const wchar_t* dir : {L"dir10", L"dir9", L"Shelf.lnk"})
    ASSERT_TRUE(CreateDirectoryW(LinkPath(dir).c_str(), nullptr));
  const struct {
    bool by_value;
    std::vector<std::wstring> rows;
  } orders[] = {
      {false, {L"dir10", L"dir9", L"file10", L"file9"}},
      {true, {L"dir9", L"dir10", L"file9", L"file10"}},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.by_value);
    host_->record.SortLikeExplorer = o.by_value;
    Page()->FillLinksList();
    EXPECT_EQ(Captions(), o.rows);
    EXPECT_EQ(Page()->StaticTextFolder->Text(), L"Links");
  }
}

TEST_F(LinksPageTest, PropertiesButtonFollowsTheSelection) {
  ASSERT_TRUE(WriteLink(LinkPath(L"one.lnk"), {fixture_.MakeFile(L"t.txt")}));
  Page()->FillLinksList();
  ASSERT_EQ(List()->Count(), 1);
  EXPECT_FALSE(Page()->SpeedButtonProperties->Enabled());
  List()->Select(0);
  EXPECT_TRUE(Page()->SpeedButtonProperties->Enabled());
  EXPECT_EQ(Page()->SelectedLinkPath(), LinkPath(L"one.lnk"));
  List()->Select(-1);
  EXPECT_FALSE(Page()->SpeedButtonProperties->Enabled());
  // Without a selection the actions do nothing.
  Page()->ListViewDblClick(List());
  Page()->SpeedButtonPropertiesClick(Page()->SpeedButtonProperties);
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(LinksPageTest, RenameToEditorKeepsTheTarget) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"), {target, L"-x"}));
  Page()->FillLinksList();
  EditCaption(Row(L"Notepad"), L"Editor");
  EXPECT_TRUE(FileExists(LinkPath(L"Editor.lnk")));
  EXPECT_FALSE(FileExists(LinkPath(L"Notepad.lnk")));
  EXPECT_EQ(GetShortcutTarget(LinkPath(L"Editor.lnk")), target);
  EXPECT_EQ(GetShortcutArguments(LinkPath(L"Editor.lnk")), L"-x");
  EXPECT_EQ(List()->ItemCaption(0), L"Editor");
  EXPECT_TRUE(errors_.Messages().empty());
}

// A typed name becomes part of a path: names that could leave the links
// folder, name a device, or give a file the lists leave out are refused, the
// caption goes back to the old name, and the user is told why.
TEST_F(LinksPageTest, RefusedNamesLeaveTheFileAndTheCaptionAndSayWhy) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Keep.lnk"), {target}));
  const std::string original = FileBytes(LinkPath(L"Keep.lnk"));
  Page()->FillLinksList();
  const std::wstring kCharacter = L"The name contains a character that is not allowed: \\ / : * ? \" < > |";
  const std::wstring kControl = L"The name contains a control character, which is not allowed.";
  const std::wstring kEnd = L"A link name cannot end with a dot or a space.";
  auto device = [](const std::wstring& n) {
    return L"\"" + n + L"\" is the name of a device on Windows and cannot name a link.";
  };
  const struct {
    std::wstring name, message;
  } refused[] = {
      {L"", L"A link needs a name."},
      {L"..\\outside", kCharacter},
      {L"a\\b", kCharacter},
      {L"a/b", kCharacter},
      {L"c:d", kCharacter},
      {L"star*", kCharacter},
      {L"what?", kCharacter},
      {L"\"q\"", kCharacter},
      {L"<a>", kCharacter},
      {L"a|b", kCharacter},
      {L"tab\tx", kControl},
      {L"line\nx", kControl},
      {L"dot.", kEnd},
      {L"space ", kEnd},
      {L"CON", device(L"CON")},
      {L"nul", device(L"nul")},
      {L"Com1", device(L"Com1")},
      {L"LPT9", device(L"LPT9")},
      {L"aux.txt", device(L"aux.txt")},
      {L"PRN .x", device(L"PRN .x")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(ui::ToUtf8(c.name));
    EXPECT_FALSE(IsAcceptableLinkName(c.name));
    size_t before = errors_.Messages().size();
    EditCaption(0, c.name);
    EXPECT_EQ(List()->ItemCaption(0), L"Keep");
    EXPECT_EQ(FileBytes(LinkPath(L"Keep.lnk")), original);
    // Wine's list view reports an emptied caption as a cancelled edit: the
    // page never hears of it there, and the caption stays all the same.
    if (c.name.empty() && errors_.Messages().size() == before) continue;
    ASSERT_EQ(errors_.Messages().size(), before + 1) << "one message per refusal";
    EXPECT_EQ(errors_.Messages().back(), c.message);
  }
  EXPECT_FALSE(FileExists(GetLinksDir() + L"\\..\\outside.lnk"));
  EXPECT_FALSE(FileExists(LinkPath(L".lnk")));
  EXPECT_EQ(watchtest::FolderLinks(GetLinksDir()), std::vector<std::wstring>{L"Keep"});
  for (const wchar_t* fine : {L"Editor", L"My link v2.0", L"COM10", L"CONSOLE", L"Ærø", L"a.b"})
    EXPECT_TRUE(IsAcceptableLinkName(fine)) << ui::ToUtf8(fine);
  // The same name again renames nothing and asks nothing; a good name after
  // the refusals renames the row's own file.
  size_t before = errors_.Messages().size();
  EditCaption(0, L"Keep");
  EditCaption(0, L"Kept");
  EXPECT_EQ(errors_.Messages().size(), before);
  EXPECT_EQ(List()->ItemCaption(0), L"Kept");
  EXPECT_EQ(FileBytes(LinkPath(L"Kept.lnk")), original);
  EXPECT_FALSE(FileExists(LinkPath(L"Keep.lnk")));
}

// A rename the file system refuses leaves the caption, says why, and the
// row goes on standing for its own file: the next rename of it renames that
// file, not the one whose name was typed.
TEST_F(LinksPageTest, ARefusedRenameLeavesTheRowOnItsOwnFile) {
  std::wstring target_a = fixture_.MakeFile(L"a.txt"), target_b = fixture_.MakeFile(L"b.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"a.lnk"), {target_a}));
  ASSERT_TRUE(WriteLink(LinkPath(L"b.lnk"), {target_b, L"-b"}));
  const std::string bytes_a = FileBytes(LinkPath(L"a.lnk")), bytes_b = FileBytes(LinkPath(L"b.lnk"));
  ASSERT_NE(bytes_a, bytes_b);
  // What the writes posted is handled first (the page has no watcher here:
  // the test fills it).
  EXPECT_TRUE(WaitPostedHandled());
  struct Hold {       // what makes the file system refuse, undone by the destructor
    std::function<void()> undo;
    ~Hold() {
      if (undo) undo();
    }
  };
  const struct {
    const char* what;
    std::wstring typed;
    std::function<std::function<void()>()> refuse;  // sets the refusal up, gives its undo
    std::wstring message;                           // the exact text; empty: any text naming the link
  } cases[] = {
      {"a taken name", L"b", [] { return std::function<void()>(); }, L"A link named \"b\" already exists."},
      {"a taken name in another case", L"B", [] { return std::function<void()>(); },
       L"A link named \"B\" already exists."},
      {"the file held open without sharing", L"held",
       [] {
         HANDLE h = CreateFileW(LinkPath(L"a.lnk").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         return std::function<void()>([h] { CloseHandle(h); });
       },
       L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page()->FillLinksList();
    ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"a", L"b"}));
    size_t before = errors_.Messages().size();
    {
      Hold hold{c.refuse()};
      EditCaption(Row(L"a"), c.typed);
    }
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"a", L"b"})) << "the caption reverts";
    ASSERT_EQ(errors_.Messages().size(), before + 1);
    if (!c.message.empty())
      EXPECT_EQ(errors_.Messages().back(), c.message);
    else
      EXPECT_EQ(errors_.Messages().back().rfind(L"The link \"a\" could not be renamed. ", 0), 0u)
          << ui::ToUtf8(errors_.Messages().back());
    EXPECT_EQ(FileBytes(LinkPath(L"a.lnk")), bytes_a);
    EXPECT_EQ(FileBytes(LinkPath(L"b.lnk")), bytes_b);
  }
  // The row "a" still acts on a.lnk: its next rename moves a.lnk.
  EditCaption(Row(L"a"), L"zz");
  std::vector<std::wstring> shown = Captions();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"b", L"zz"})) << "as renamed, or as the watcher's refill sorts it";
  EXPECT_EQ(FileBytes(LinkPath(L"zz.lnk")), bytes_a);
  EXPECT_EQ(FileBytes(LinkPath(L"b.lnk")), bytes_b);
  EXPECT_FALSE(FileExists(LinkPath(L"a.lnk")));
  EXPECT_EQ(errors_.Messages().size(), 3u);
  // The actions of the page (Properties, double click, context menu) take
  // the file from the row, whatever its caption shows.
  EXPECT_TRUE(WaitPostedHandled());
  Page()->FillLinksList();
  List()->Select(Row(L"zz"));
  List()->SetItemCaption(Row(L"zz"), L"b");
  EXPECT_EQ(Page()->SelectedLinkPath(), LinkPath(L"zz.lnk"));
  // A change of case only is a rename of the same file.
  Page()->FillLinksList();
  EditCaption(Row(L"zz"), L"ZZ");
  EXPECT_EQ(errors_.Messages().size(), 3u) << ui::ToUtf8(errors_.Messages().back());
  EXPECT_EQ(watchtest::FolderLinks(GetLinksDir()), (std::vector<std::wstring>{L"b", L"ZZ"}));
  EXPECT_EQ(FileBytes(LinkPath(L"ZZ.lnk")), bytes_a);
}

// What a read-only links folder does to a rename depends on the system:
// Windows keeps renames in a read-only folder possible, and Wine run by
// root does too. Either way the row follows the file exactly.
TEST_F(LinksPageTest, ARenameInAReadOnlyFolderShowsWhatTheFileSystemDid) {
  std::wstring target = fixture_.MakeFile(L"a.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"a.lnk"), {target}));
  const std::string bytes = FileBytes(LinkPath(L"a.lnk"));
  EXPECT_TRUE(WaitPostedHandled());
  Page()->FillLinksList();
  const std::wstring dir = GetLinksDir();
  DWORD attributes = GetFileAttributesW(dir.c_str());
  ASSERT_TRUE(SetFileAttributesW(dir.c_str(), attributes | FILE_ATTRIBUTE_READONLY));
  EditCaption(0, L"renamed");
  SetFileAttributesW(dir.c_str(), attributes);
  bool renamed = FileExists(LinkPath(L"renamed.lnk"));
  RecordProperty("renamed_in_read_only_folder", renamed ? "yes" : "no");
  EXPECT_EQ(List()->ItemCaption(0), renamed ? L"renamed" : L"a");
  EXPECT_EQ(FileBytes(LinkPath(renamed ? L"renamed.lnk" : L"a.lnk")), bytes);
  EXPECT_EQ(errors_.Messages().size(), renamed ? 0u : 1u);
  EXPECT_EQ(watchtest::FolderLinks(dir), std::vector<std::wstring>{renamed ? L"renamed" : L"a"});
}

// Links named like devices sit beside the good one: the fill answers at
// once, lists them all (the device ones with empty values), refuses to hand
// them to the shell with a message, and renames them to a usable name.
TEST_F(LinksPageTest, DeviceNamedLinksAreListedEmptyAndNeverOpened) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Good.lnk"), {target, L"-g"}));
  const std::string bytes = FileBytes(LinkPath(L"Good.lnk"));
  const std::wstring devices[] = {L"COM1.lnk", L"lpt9.LNK", L"con.lnk", L"nul.lnk", L"Aux.txt.lnk"};
  for (const auto& d : devices) ASSERT_TRUE(CopyUnderDeviceName(LinkPath(L"Good.lnk"), LinkPath(d))) << ui::ToUtf8(d);
  EXPECT_TRUE(WaitPostedHandled());
  DWORD start = GetTickCount();
  Page()->FillLinksList();
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Aux.txt", L"COM1", L"con", L"Good", L"lpt9", L"nul"}));
  for (int row = 0; row < List()->Count(); ++row) {
    SCOPED_TRACE(ui::ToUtf8(List()->ItemCaption(row)));
    bool good = List()->ItemCaption(row) == L"Good";
    EXPECT_EQ(List()->SubItem(row, 0), good ? target : L"");
    EXPECT_EQ(List()->SubItem(row, 1), good ? L"-g" : L"");
  }
  // Open, Properties and the context menu would hand the file to the shell.
  List()->Select(Row(L"COM1"));
  Page()->ListViewDblClick(List());
  Page()->SpeedButtonPropertiesClick(Page()->SpeedButtonProperties);
  Page()->ListViewMouseUp(List(), ui::TMouseButton::Right, 0, List()->ItemRect(Row(L"COM1")).left + 3,
                          List()->ItemRect(Row(L"COM1")).top + 3);
  const std::wstring refusal =
      L"The link \"COM1\" cannot be opened: its file name is the name of a device on Windows. Rename the link first.";
  EXPECT_EQ(errors_.Messages(), (std::vector<std::wstring>(3, refusal)));
  // Renaming it to a usable name moves the file itself.
  EditCaption(Row(L"COM1"), L"Serial");
  EXPECT_EQ(errors_.Messages().size(), 3u);
  EXPECT_EQ(FileBytes(LinkPath(L"Serial.lnk")), bytes);
  EXPECT_EQ(GetShortcutArguments(LinkPath(L"Serial.lnk")), L"-g");
  EXPECT_EQ(GetFileAttributesW(VerbatimPath(LinkPath(L"COM1.lnk")).c_str()), INVALID_FILE_ATTRIBUTES);
}

// The right-click menus on the real main form: a link's menu is owned by it.
class LinksPageMenusTest : public LinksFormTest, public LinksPageReading {
 protected:
  TLinksPage* Page() const override { return Form()->LinksPage; }
  TOptionsType& PageOptions() const override { return Form()->ProgramOptions(); }
  // A right-button press and release on the list at a client point; returns
  // the menu that opened (read, then closed).
  std::vector<MenuLine> RightClickAt(POINT pt) {
    std::vector<MenuLine> lines;
    TimerScript script({[&] {
                          if (HMENU menu = InnermostOpenMenu()) lines = ReadMenu(menu);
                          if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
                          return true;
                        },
                        [] {
                          if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
                          return true;
                        }});
    LPARAM at = MAKELPARAM(pt.x, pt.y);
    // The list view follows the press in a loop of its own until the release
    // arrives in the queue: post the release first.
    PostMessageW(List()->Handle(), WM_RBUTTONUP, 0, at);
    SendMessageW(List()->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    // Read and closed, and what the menu's end posted handled.
    EXPECT_TRUE(WaitFor([&] { return script.Done() && !FindOpenPopupMenu(); })) << script.StepsRun();
    EXPECT_TRUE(WaitPostedHandled());
    return lines;
  }
};

TEST_F(LinksPageMenusTest, RightClickOnEmptySpaceShowsTheViewMenu) {
  auto lines = RightClickAt({200, 200});
  EXPECT_EQ(Texts(lines), (std::vector<std::wstring>{L"View", L"Make a taskbar menu\u2026"}));
}

// The view menu is shown as every other popup of the program is: the
// application window hears of its end.
TEST_F(LinksPageMenusTest, TheViewMenuIsFollowedByTheAfterPopupMessage) {
  MSG msg;
  while (PeekMessageW(&msg, ui::Application().Handle(), ui::kAfterPopupMessage, ui::kAfterPopupMessage, PM_REMOVE)) {
  }
  auto* app = ui::TWinControl::FromHandle(ui::Application().Handle());
  ASSERT_NE(app, nullptr);
  int after = 0;
  auto hook = app->AddMessageHook(ui::kAfterPopupMessage, [&](ui::TMessage&) { return ++after, false; });
  auto lines = RightClickAt({200, 200});
  EXPECT_EQ(Texts(lines), (std::vector<std::wstring>{L"View", L"Make a taskbar menu\u2026"}));
  EXPECT_EQ(after, 1);
}

// A folder has no link menu: a right-click on its row shows the View menu
// (and the folder's "Make a taskbar menu…").
TEST_F(LinksPageMenusTest, RightClickOnAFolderShowsTheViewMenu) {
  ASSERT_TRUE(CreateDirectoryW(LinkPath(L"Work").c_str(), nullptr));
  Page()->FillLinksList();
  int row = Row(L"Work");
  ASSERT_GE(row, 0);
  RECT r = List()->ItemRect(row);
  auto lines = RightClickAt({r.left + 3, (r.top + r.bottom) / 2});
  EXPECT_EQ(Texts(lines), (std::vector<std::wstring>{L"View", L"Make a taskbar menu\u2026"}));
}

TEST_F(LinksPageMenusTest, RightClickOnALinkShowsItsLinkMenu) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  watchtest::RefillCounter refills(*Form());
  ASSERT_TRUE(WriteLink(LinkPath(L"First.lnk"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Second.lnk"), {target, L"two"}));
  // The links watcher's refill of the writes has run: none is left to drop
  // the selection while the menu is open.
  EXPECT_TRUE(refills.WaitPast(0));
  Page()->FillLinksList();
  RECT r = List()->ItemRect(Row(L"Second"));
  POINT at{r.left + 3, (r.top + r.bottom) / 2};
  ASSERT_EQ(List()->ItemAt(at.x, at.y), Row(L"Second"));
  auto lines = RightClickAt(at);
  EXPECT_EQ(List()->Selected(), Row(L"Second")) << "the press selected the link";
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0].text, L"Second properties :");
  EXPECT_EQ(lines[3].text, L"Arguments:\ttwo");
}

}  // namespace

// Numbers in link names sort by value with "Sort numbers in names by value"
// on, on the Links page and in the Links submenu alike, from the start and
// from the moment Apply on the Options page turns it on or off.
namespace {

class LinksOrderTest : public LinksFormTest, public LinksPageReading {
 protected:
  // Apply stores the options: the store goes back to absent afterwards.
  void TearDown() override {
    LinksFormTest::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, optionstest::kPathwick);
  }
  TLinksPage* Page() const override { return Form()->LinksPage; }
  TOptionsType& PageOptions() const override { return Form()->ProgramOptions(); }
  std::vector<std::wstring> MenuCaptions() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < Form()->MenuItemLinks->Count(); ++i) out.push_back(Form()->MenuItemLinks->Item(i)->Caption());
    return out;
  }
  void ApplySortLikeExplorer(bool on) {
    TOptionsPage* options = Form()->OptionsPage;
    if (options->CheckBoxSortLikeExplorer->Checked() != on)
      SendMessageW(options->CheckBoxSortLikeExplorer->Handle(), BM_CLICK, 0, 0);
    SendMessageW(options->ButtonApply->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitPostedHandled());
  }
};

TEST_F(LinksOrderTest, NumbersByValueWithTheOptionOnThePageAndInTheSubmenu) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  for (const wchar_t* name : {L"file10.lnk", L"file2.lnk", L"File3.lnk", L"file1.lnk", L"file02.lnk"})
    ASSERT_TRUE(WriteLink(LinkPath(name), {target}));
  const std::vector<std::wstring> by_locale = {L"file02", L"file1", L"file10", L"file2", L"File3"};
  const std::vector<std::wstring> by_value = {L"file1", L"file02", L"file2", L"File3", L"file10"};
  Form()->LinksPage->FillLinksList();
  Form()->TrayMenu->BuildLinksMenu();
  EXPECT_EQ(Captions(), by_locale) << "the option is off by default: the order as before";
  EXPECT_EQ(MenuCaptions(), by_locale);

  ApplySortLikeExplorer(true);
  EXPECT_TRUE(Form()->ProgramOptions().SortLikeExplorer);
  EXPECT_EQ(Captions(), by_value);
  EXPECT_EQ(MenuCaptions(), by_value);
  // A later fill (a change of the folder) keeps the order in force.
  ASSERT_TRUE(WriteLink(LinkPath(L"file9.lnk"), {target}));
  Form()->LinksPage->FillLinksList();
  Form()->TrayMenu->BuildLinksMenu();
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"file1", L"file02", L"file2", L"File3", L"file9", L"file10"}));
  EXPECT_EQ(MenuCaptions(), Captions());

  ApplySortLikeExplorer(false);
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"file02", L"file1", L"file10", L"file2", L"File3", L"file9"}));
  EXPECT_EQ(MenuCaptions(), Captions());
  EXPECT_TRUE(errors_.Messages().empty());
}

}  // namespace

// The Links page: layout, the fill from the links folder with the real
// shell's link readers, the view styles kept in step both ways, selection,
// renaming (and the names refused), the right-click menus, a screenshot.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "menu/ContextMenus.h"
#include "menu/links_fixture.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/listview.h"
#include "ui/menu.h"

using namespace linkstest;
using namespace testsupport;

namespace {

class LinksPageTest : public LinksFormTest {
 protected:
  ui::TListView* List() const { return Form()->ListView; }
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
    PumpMessages(30);
  }
  std::vector<ui::TSpeedButton*> StyleButtons() const {
    return {Form()->SpeedButtonLargeIcons, Form()->SpeedButtonSmallIcons, Form()->SpeedButtonList,
            Form()->SpeedButtonDetails};
  }
  std::vector<ui::TMenuItem*> StyleItems() const {
    return {Form()->MenuItemLargeIcons, Form()->MenuItemSmallIcons, Form()->MenuItemList, Form()->MenuItemDetails};
  }
  // The style in force as every control shows it; -1 where they disagree.
  int ShownStyle() const {
    int style = List()->ViewStyle();
    for (int i = 0; i < 4; ++i) {
      if (StyleButtons()[i]->Down() != (i == style)) return -1;
      if (StyleItems()[i]->Checked() != (i == style)) return -1;
    }
    return Options.ViewStyle == style ? style : -1;
  }
};

TEST_F(LinksPageTest, LayoutOfThePage) {
  EXPECT_EQ(Form()->StaticText1->Text(),
            L"Drag items from the explorer or the desktop to create links. Right-click for options. Click a selected "
            L"link to rename it.");
  const wchar_t* hints[] = {L"Properties", L"Large Icons", L"Small Icons", L"List", L"Details"};
  ui::TSpeedButton* buttons[] = {Form()->SpeedButtonProperties, Form()->SpeedButtonLargeIcons,
                                 Form()->SpeedButtonSmallIcons, Form()->SpeedButtonList, Form()->SpeedButtonDetails};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(buttons[i]->Hint(), hints[i]);
    EXPECT_EQ(buttons[i]->Left(), i == 0 ? 321 : 321 + 26 * i);
  }
  EXPECT_FALSE(Form()->SpeedButtonProperties->Enabled());
  EXPECT_TRUE(Form()->SpeedButtonDetails->Down());

  std::vector<std::wstring> columns;
  for (int c = 0; c < List()->ColumnCount(); ++c) columns.push_back(List()->ColumnCaption(c));
  EXPECT_EQ(columns, (std::vector<std::wstring>{L"Link", L"Target", L"Arguments", L"Start in", L"Shortcut key", L"Run"}));
  LONG_PTR style = GetWindowLongPtrW(List()->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & LVS_EDITLABELS);
  EXPECT_TRUE(style & LVS_SINGLESEL);
  EXPECT_TRUE(style & LVS_SHAREIMAGELISTS) << "the system image lists are never destroyed";
  EXPECT_EQ(List()->SmallImages(), Form()->ImageList);
  EXPECT_EQ(List()->LargeImages(), Form()->ImageListLarge);

  ASSERT_EQ(Form()->PopupMenuListView->Items()->Count(), 1);
  EXPECT_EQ(Form()->MenuItemView->Caption(), L"View");
  std::vector<std::wstring> views;
  for (ui::TMenuItem* item : StyleItems()) views.push_back(item->Caption());
  EXPECT_EQ(views, (std::vector<std::wstring>{L"Large Icons", L"Small Icons", L"List", L"Details"}));
  EXPECT_EQ(ShownStyle(), 3);
  ASSERT_NE(Form()->DummyLabel, nullptr);
  EXPECT_EQ(Form()->DummyLabel->Text(), L"DummyLabel");
}

// Fitted to their headers, the columns of an empty list show their whole
// captions, with the header's margin on both sides (about 6 pixels each).
TEST_F(LinksPageTest, ColumnsOfAnEmptyListShowTheirWholeCaptions) {
  EmptyLinksFolder();
  Form()->FillLinksList();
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

  Form()->FillLinksList();
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"b", L"c", L"corrupt", L"empty"}));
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
  EXPECT_TRUE(Form()->SpeedButtonProperties->Enabled());
  DeleteFileW(LinkPath(L"b.lnk").c_str());
  Form()->FillLinksList();
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"A", L"c", L"corrupt", L"empty"}));
  EXPECT_EQ(List()->Selected(), -1);
  EXPECT_FALSE(Form()->SpeedButtonProperties->Enabled()) << "nothing selected after a refill";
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
  Form()->FillLinksList();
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
      {"View > List", 2, [&] { Form()->MenuItemList->Click(); }},
      {"Details button", 3, [&] { SendMessageW(Form()->SpeedButtonDetails->Handle(), BM_CLICK, 0, 0); }},
      {"Large Icons button", 0, [&] { SendMessageW(Form()->SpeedButtonLargeIcons->Handle(), BM_CLICK, 0, 0); }},
      {"View > Small Icons", 1, [&] { Form()->MenuItemSmallIcons->Click(); }},
      {"List button", 2, [&] { SendMessageW(Form()->SpeedButtonList->Handle(), BM_CLICK, 0, 0); }},
      {"View > Large Icons", 0, [&] { Form()->MenuItemLargeIcons->Click(); }},
      {"View > Details through WM_COMMAND", 3,
       [&] { SendMessageW(Form()->Handle(), WM_COMMAND, Form()->MenuItemDetails->Command(), 0); }},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(List()->ViewStyle(), c.style) << c.how;
    EXPECT_EQ(ShownStyle(), c.style) << c.how;
  }
}

TEST_F(LinksPageTest, StartUpTakesTheStoredStyle) {
  for (int style : {0, 1, 2, 3}) {
    Options.ViewStyle = static_cast<uint8_t>(style);
    Form()->SetUpLinksPage();
    EXPECT_EQ(ShownStyle(), style) << style;
  }
  // A stored value outside 0 to 3 presses nothing new: the list keeps its
  // style and the controls keep showing it.
  Options.ViewStyle = 9;
  Form()->SetUpLinksPage();
  EXPECT_EQ(List()->ViewStyle(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(StyleButtons()[i]->Down()) << i;
}

TEST_F(LinksPageTest, PropertiesButtonFollowsTheSelection) {
  ASSERT_TRUE(WriteLink(LinkPath(L"one.lnk"), {fixture_.MakeFile(L"t.txt")}));
  Form()->FillLinksList();
  ASSERT_EQ(List()->Count(), 1);
  EXPECT_FALSE(Form()->SpeedButtonProperties->Enabled());
  List()->Select(0);
  EXPECT_TRUE(Form()->SpeedButtonProperties->Enabled());
  EXPECT_EQ(Form()->SelectedLinkPath(), LinkPath(L"one.lnk"));
  List()->Select(-1);
  EXPECT_FALSE(Form()->SpeedButtonProperties->Enabled());
  // Without a selection the actions do nothing.
  Form()->ListViewDblClick(List());
  Form()->SpeedButtonPropertiesClick(Form()->SpeedButtonProperties);
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(LinksPageTest, RenameToEditorKeepsTheTarget) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"), {target, L"-x"}));
  Form()->FillLinksList();
  EditCaption(Row(L"Notepad"), L"Editor");
  EXPECT_TRUE(FileExists(LinkPath(L"Editor.lnk")));
  EXPECT_FALSE(FileExists(LinkPath(L"Notepad.lnk")));
  EXPECT_EQ(GetShortcutTarget(LinkPath(L"Editor.lnk")), target);
  EXPECT_EQ(GetShortcutArguments(LinkPath(L"Editor.lnk")), L"-x");
  EXPECT_EQ(List()->ItemCaption(0), L"Editor");
  EXPECT_TRUE(errors_.Messages().empty());
}

// A typed name becomes part of a path: names that could leave the links
// folder, name a device, or give a file the lists leave out are refused,
// and the caption goes back to the old name.
TEST_F(LinksPageTest, RefusedNamesLeaveTheFileAndTheCaption) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Keep.lnk"), {target}));
  Form()->FillLinksList();
  const std::wstring refused[] = {L"",       L"..\\outside", L"a\\b",  L"a/b",   L"c:d",    L"star*",
                                  L"what?",  L"\"q\"",       L"<a>",   L"a|b",   L"tab\tx", L"line\nx",
                                  L"dot.",   L"space ",      L"CON",   L"nul",   L"Com1",   L"LPT9",
                                  L"aux.txt", L"PRN "};
  for (const std::wstring& name : refused) {
    EXPECT_FALSE(IsAcceptableLinkName(name)) << ui::ToUtf8(name);
    EditCaption(0, name);
    EXPECT_EQ(List()->ItemCaption(0), L"Keep") << ui::ToUtf8(name);
    EXPECT_TRUE(FileExists(LinkPath(L"Keep.lnk"))) << ui::ToUtf8(name);
  }
  EXPECT_FALSE(FileExists(GetLinksDir() + L"\\..\\outside.lnk"));
  EXPECT_FALSE(FileExists(LinkPath(L".lnk")));
  for (const wchar_t* fine : {L"Editor", L"My link v2.0", L"COM10", L"CONSOLE", L"Ærø", L"a.b"})
    EXPECT_TRUE(IsAcceptableLinkName(fine)) << ui::ToUtf8(fine);
  // The same name again renames nothing and asks nothing.
  EditCaption(0, L"Keep");
  EXPECT_TRUE(FileExists(LinkPath(L"Keep.lnk")));
  EXPECT_TRUE(errors_.Messages().empty());
}

class LinksPageMenusTest : public LinksPageTest {
 protected:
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
    PumpMessages(400);
    return lines;
  }
};

TEST_F(LinksPageMenusTest, RightClickOnEmptySpaceShowsTheViewMenu) {
  auto lines = RightClickAt({200, 200});
  EXPECT_EQ(Texts(lines), std::vector<std::wstring>{L"View"});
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
  EXPECT_EQ(Texts(lines), std::vector<std::wstring>{L"View"});
  EXPECT_EQ(after, 1);
}

TEST_F(LinksPageMenusTest, RightClickOnALinkShowsItsLinkMenu) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"First.lnk"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Second.lnk"), {target, L"two"}));
  PumpMessages(500);  // let the links watcher's refill pass, which would drop the selection
  Form()->FillLinksList();
  RECT r = List()->ItemRect(Row(L"Second"));
  POINT at{r.left + 3, (r.top + r.bottom) / 2};
  ASSERT_EQ(List()->ItemAt(at.x, at.y), Row(L"Second"));
  auto lines = RightClickAt(at);
  EXPECT_EQ(List()->Selected(), Row(L"Second")) << "the press selected the link";
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0].text, L"Second properties :");
  EXPECT_EQ(lines[3].text, L"Arguments:\ttwo");
}

TEST_F(LinksPageTest, ScreenshotInDetailsView) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"), {target, L"/a", fixture_.Path(),
                                                   static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Folder.lnk"), {fixture_.Path(), L"", L"", 0, SW_SHOWMAXIMIZED}));
  ASSERT_TRUE(WriteLink(LinkPath(L"cmd.lnk"), {L"C:\\windows\\system32\\cmd.exe", L"/k", L"C:\\",
                                               static_cast<WORD>((HOTKEYF_ALT << 8) | VK_NUMPAD7)}));
  PumpMessages(500);  // the links watcher's refill passes first
  Form()->FillLinksList();
  ui::Application().Minimize();  // as the message loop starts; "Settings" restores
  ui::Application().Restore();
  ASSERT_TRUE(IsWindowVisible(Form()->Handle()));
  List()->Select(0);
  PumpMessages(300);
  EXPECT_EQ(ShownStyle(), 3);
  EXPECT_FALSE(SaveScreenshot(L"links_page_details").empty());
  ui::Application().Minimize();
}

}  // namespace

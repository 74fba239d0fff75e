// The Links page on a links folder with subfolders, on the real main form
// with its links watcher: one folder shown at a time, its subfolders first;
// down by a double click or Enter on a folder, up by the Up button or
// Backspace, never above the links folder; drops and renames in the folder
// shown; the folder shown kept across the watcher's refills, and the nearest
// folder above it shown once it is gone.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "links/LinkIcons.h"
#include "settings/LinksPage.h"
#include "settings/filedrag_support.h"
#include "settings/watcher_fixture.h"
#include "shell/ShellRoutines.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

using namespace testsupport;
using namespace watchtest;

namespace {

std::vector<std::wstring> V(std::initializer_list<std::wstring> names) { return names; }

// The names in a folder as the file system spells them, sorted: files only,
// or folders only.
std::vector<std::wstring> Entries(const std::wstring& dir, bool folders) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (fd.cFileName[0] == L'.') continue;
    if (((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.emplace_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// The main form on a links tree two levels deep:
//   Links\  Alpha\ (Tools\ (Hammer.lnk), Saw.lnk, Wrench.LNK), Beta\, b.lnk, Top.lnk
// written with the watcher stopped, then listed once and watched from then on.
class LinksPageFoldersTest : public WatcherFormTest {
 protected:
  void SetUp() override {
    WatcherFormTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(form_->Watcher->StopLinksWatcher());
    alpha_ = links_ + L"\\Alpha";
    tools_ = alpha_ + L"\\Tools";
    for (const std::wstring& dir : {alpha_, tools_, links_ + L"\\Beta"})
      ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr)) << ui::ToUtf8(dir);
    hammer_ = fixture_.MakeFile(L"hammer.txt");
    saw_ = fixture_.MakeFile(L"saw.txt");
    wrench_ = fixture_.MakeFile(L"wrench.txt");
    top_ = fixture_.MakeFile(L"top.txt");
    ASSERT_TRUE(WriteLink(tools_ + L"\\Hammer.lnk", hammer_));
    ASSERT_TRUE(WriteLink(alpha_ + L"\\Saw.lnk", saw_));
    ASSERT_TRUE(WriteLink(alpha_ + L"\\Wrench.LNK", wrench_));
    ASSERT_TRUE(WriteLink(Link(L"b"), top_));
    ASSERT_TRUE(WriteLink(Link(L"Top"), top_));
    page_ = form_->LinksPage;
    page_->FillLinksList();
    form_->Watcher->StartLinksWatcher();
    ASSERT_NE(form_->Watcher->LinksWatcher(), nullptr);
  }

  ui::TListView* List() const { return page_->ListView; }
  int Row(const std::wstring& caption) const {
    for (int i = 0; i < List()->Count(); ++i)
      if (List()->ItemCaption(i) == caption) return i;
    return -1;
  }
  std::wstring SelectedCaption() const {
    int row = List()->Selected();
    return row < 0 ? L"<none>" : List()->ItemCaption(row);
  }
  std::wstring FolderLine() const { return page_->StaticTextFolder->Text(); }
  // The mouse on a row's caption: one click, or a double click. (The list
  // view follows a press in a loop of its own until the release arrives in
  // the queue: each release is posted before its press is sent.)
  void Click(int row, bool twice) {
    ASSERT_GE(row, 0);
    RECT r = List()->ItemRect(row);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    HWND list = List()->Handle();
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (twice) {
      PostMessageW(list, WM_LBUTTONUP, 0, at);
      SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    }
    EXPECT_TRUE(WaitPostedHandled()) << "the releases";
  }
  // A key pressed and released on the list.
  void Key(WORD vk) {
    HWND list = List()->Handle();
    SendMessageW(list, WM_KEYDOWN, vk, 1);
    SendMessageW(list, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    EXPECT_TRUE(WaitPostedHandled());
  }
  void DoubleClick(const std::wstring& caption) { Click(Row(caption), true); }
  void ClickThenEnter(const std::wstring& caption) {
    Click(Row(caption), false);
    EXPECT_EQ(SelectedCaption(), caption);
    Key(VK_RETURN);
  }
  // The user's edit of a caption: select, start editing, type, press Enter.
  void EditCaption(const std::wstring& caption, const std::wstring& text) {
    int row = Row(caption);
    ASSERT_GE(row, 0) << ui::ToUtf8(caption);
    List()->Select(row);
    HWND edit = List()->EditCaption(row);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, text.c_str());
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitPostedHandled()) << "what the end of the edit posted";
  }
  // The page shows folder (its line) with exactly these rows, in order.
  bool Shows(const std::wstring& line, const std::vector<std::wstring>& rows) const {
    return FolderLine() == line && Page() == rows;
  }
  void ShowTools() {
    DoubleClick(L"Alpha");
    DoubleClick(L"Tools");
    ASSERT_EQ(FolderLine(), L"Links\\Alpha\\Tools");
  }
  // Up to the links folder, as the user would go.
  void ShowTop() {
    for (int up = 0; up < 8 && FolderLine() != L"Links"; ++up) Key(VK_BACK);
    ASSERT_EQ(FolderLine(), L"Links");
  }

  TLinksPage* page_ = nullptr;
  std::wstring alpha_, tools_, hammer_, saw_, wrench_, top_;
};

// The top folder's subfolders come first, with the folder icon and no link
// values, then its links with theirs; a double click on a folder and Enter
// on a folder go down, Backspace and the Up button go up, the folder just
// left selected, and nothing goes above the links folder.
TEST_F(LinksPageFoldersTest, TheUserWalksTheTreeDownAndUpAgain) {
  ASSERT_TRUE(Shows(L"Links", V({L"Alpha", L"Beta", L"b", L"Top"}))) << ui::ToUtf8(FolderLine()) << Show(Page());
  EXPECT_EQ(page_->ShownFolder(), links_);
  EXPECT_FALSE(page_->SpeedButtonUp->Enabled());
  TLinkIcons icons;
  const int folder_icon = icons.FolderIcon(alpha_, false);
  ASSERT_GE(folder_icon, 0);
  for (const wchar_t* folder : {L"Alpha", L"Beta"}) {
    SCOPED_TRACE(ui::ToUtf8(folder));
    EXPECT_EQ(List()->ItemImage(Row(folder)), folder_icon);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(List()->SubItem(Row(folder), k), L"") << k;
  }
  EXPECT_EQ(PageTarget(L"Top"), top_);
  EXPECT_NE(List()->ItemImage(Row(L"Top")), folder_icon);
  // A folder's row has no link properties to show.
  List()->Select(Row(L"Alpha"));
  EXPECT_FALSE(page_->SpeedButtonProperties->Enabled());
  EXPECT_EQ(page_->SelectedLinkPath(), L"");
  List()->Select(Row(L"Top"));
  EXPECT_TRUE(page_->SpeedButtonProperties->Enabled());

  const struct Step {
    const char* what;
    std::function<void()> act;
    std::wstring line, folder;  // the line above the list; the folder shown
    std::vector<std::wstring> rows;
    std::wstring selected;
  } steps[] = {
      {"double click on Alpha", [&] { DoubleClick(L"Alpha"); }, L"Links\\Alpha", alpha_,
       V({L"Tools", L"Saw", L"Wrench"}), L"<none>"},
      {"Enter on Tools", [&] { ClickThenEnter(L"Tools"); }, L"Links\\Alpha\\Tools", tools_, V({L"Hammer"}), L"<none>"},
      {"Backspace", [&] { Key(VK_BACK); }, L"Links\\Alpha", alpha_, V({L"Tools", L"Saw", L"Wrench"}), L"Tools"},
      {"the Up button", [&] { SendMessageW(page_->SpeedButtonUp->Handle(), BM_CLICK, 0, 0); }, L"Links", links_,
       V({L"Alpha", L"Beta", L"b", L"Top"}), L"Alpha"},
      {"Backspace at the top", [&] { Key(VK_BACK); }, L"Links", links_, V({L"Alpha", L"Beta", L"b", L"Top"}), L"Alpha"},
      {"Enter on the empty Beta", [&] { ClickThenEnter(L"Beta"); }, L"Links\\Beta", links_ + L"\\Beta", V({}),
       L"<none>"},
      {"Backspace from Beta", [&] { Key(VK_BACK); }, L"Links", links_, V({L"Alpha", L"Beta", L"b", L"Top"}), L"Beta"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(FolderLine(), s.line);
    EXPECT_EQ(page_->ShownFolder(), s.folder);
    EXPECT_EQ(Page(), s.rows) << Show(Page());
    EXPECT_EQ(SelectedCaption(), s.selected);
    EXPECT_EQ(page_->SpeedButtonUp->Enabled(), s.folder != links_);
    if (s.folder == alpha_) {
      EXPECT_EQ(PageTarget(L"Saw"), saw_);
      EXPECT_EQ(PageTarget(L"Wrench"), wrench_);
    } else if (s.folder == tools_) {
      EXPECT_EQ(PageTarget(L"Hammer"), hammer_);
    }
  }
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
}

// A double click on a link of a subfolder still opens it: the page hands
// the subfolder's own file to the shell (a link to a missing target says so
// by the target's name).
TEST_F(LinksPageFoldersTest, ALinkOfASubfolderIsActedOnAsItsOwnFile) {
  const std::wstring gone = fixture_ / L"gone.exe";
  ASSERT_TRUE(WriteLink(tools_ + L"\\Lost.lnk", gone));
  ShowTools();  // Lost comes with the watcher's refill
  ASSERT_TRUE(WaitFor([&] { return Shows(L"Links\\Alpha\\Tools", V({L"Hammer", L"Lost"})); })) << Show(Page());
  List()->Select(Row(L"Lost"));
  EXPECT_EQ(page_->SelectedLinkPath(), tools_ + L"\\Lost.lnk");
  DoubleClick(L"Lost");
  ASSERT_EQ(errors_.Messages().size(), 1u);
  EXPECT_NE(errors_.Messages()[0].find(gone), std::wstring::npos) << ui::ToUtf8(errors_.Messages()[0]);
  EXPECT_EQ(FolderLine(), L"Links\\Alpha\\Tools") << "a link is opened, not entered";
}

// Files dropped on the list while a subfolder is shown become links in that
// subfolder and nowhere else, by the drop's rules: a taken name gets a free
// one, a link of the folder dropped back gets no copy, a device's name none.
TEST_F(LinksPageFoldersTest, ADropGoesIntoTheFolderShownAndNowhereElse) {
  ShowTools();
  const std::wstring report = fixture_.MakeFile(L"Docs\\Report.txt", "r");
  const std::wstring serial = fixture_ / L"Docs\\COM1.txt";
  const struct {
    const char* what;
    std::vector<std::wstring> dropped;
    std::vector<std::wstring> tools;  // the files of Tools afterwards
    std::wstring message;             // what the drop told, if anything
  } drops[] = {
      {"a file", {report}, V({L"Hammer.lnk", L"Report.lnk"}), L""},
      {"the same file again", {report}, V({L"Hammer.lnk", L"Report (2).lnk", L"Report.lnk"}), L""},
      {"a link of the folder shown",
       {tools_ + L"\\Hammer.lnk"},
       V({L"Hammer.lnk", L"Report (2).lnk", L"Report.lnk"}),
       L""},
      {"a device's name",
       {serial},
       V({L"Hammer.lnk", L"Report (2).lnk", L"Report.lnk"}),
       L"No link was made for \"COM1.txt\": a link of that name would be the name of a device on Windows."},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.what);
    size_t before = errors_.Messages().size();
    DropFiles(List()->Handle(), d.dropped);
    EXPECT_EQ(Entries(tools_, false), d.tools);
    if (d.message.empty()) {
      EXPECT_EQ(errors_.Messages().size(), before);
    } else {
      ASSERT_EQ(errors_.Messages().size(), before + 1);
      EXPECT_EQ(errors_.Messages().back(), d.message);
    }
  }
  EXPECT_EQ(GetShortcutTarget(tools_ + L"\\Report.lnk"), report);
  EXPECT_EQ(GetShortcutTarget(tools_ + L"\\Report (2).lnk"), report);
  EXPECT_EQ(GetShortcutTarget(tools_ + L"\\Hammer.lnk"), hammer_) << "untouched";
  // Nothing anywhere else in the tree.
  EXPECT_EQ(Entries(links_, false), V({L"Top.lnk", L"b.lnk"}));
  EXPECT_EQ(Entries(alpha_, false), V({L"Saw.lnk", L"Wrench.LNK"}));
  EXPECT_TRUE(Entries(links_ + L"\\Beta", false).empty());
  // The watcher's refills keep the page in the folder it showed.
  EXPECT_TRUE(WaitFor([&] {
    return Shows(L"Links\\Alpha\\Tools", V({L"Hammer", L"Report (2)", L"Report"}));
  })) << ui::ToUtf8(FolderLine())
      << Show(Page());
}

// The folder shown gone from outside the program, deleted or renamed: after
// the watcher's refill the page shows the nearest folder above it that is
// still there.
TEST_F(LinksPageFoldersTest, TheFolderShownGoneTheRefillShowsTheNearestFolderAbove) {
  const struct {
    const char* what;
    std::function<void()> show;    // the folder shown before
    std::function<bool()> remove;  // from outside
    std::wstring line;
    std::vector<std::wstring> rows;
  } cases[] = {
      {"Tools deleted", [&] { ShowTools(); }, [&] { return RemoveTree(tools_); }, L"Links\\Alpha",
       V({L"Saw", L"Wrench"})},
      {"Alpha renamed while Alpha is shown", [&] { DoubleClick(L"Alpha"); },
       [&] { return MoveFileW(alpha_.c_str(), (links_ + L"\\Gamma").c_str()) != FALSE; }, L"Links",
       V({L"Beta", L"Gamma", L"b", L"Top"})},
      {"Beta deleted while Beta\\Deep is shown",
       [&] {
         RefillCounter made(*form_);
         ASSERT_TRUE(CreateDirectoryW((links_ + L"\\Beta\\Deep").c_str(), nullptr));
         ASSERT_TRUE(made.WaitPast(0)) << "the refill that lists Deep";
         ASSERT_TRUE(WriteLink(links_ + L"\\Beta\\Deep\\Nail.lnk", hammer_));
         DoubleClick(L"Beta");
         DoubleClick(L"Deep");
         ASSERT_TRUE(WaitFor([&] { return Shows(L"Links\\Beta\\Deep", V({L"Nail"})); })) << Show(Page());
       },
       [&] { return RemoveTree(links_ + L"\\Beta"); }, L"Links", V({L"Gamma", L"b", L"Top"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowTop();
    c.show();
    RefillCounter refills(*form_);
    // A listing of the folder at this moment (the program's, or the
    // watcher's arming) may hold it for a moment: the removal is retried.
    ASSERT_TRUE(WaitFor(c.remove));
    EXPECT_TRUE(refills.WaitPast(0)) << "the watcher's refill";
    EXPECT_TRUE(WaitFor([&] { return Shows(c.line, c.rows); })) << ui::ToUtf8(FolderLine()) << Show(Page());
    EXPECT_EQ(page_->SpeedButtonUp->Enabled(), c.line != L"Links");
  }
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
}

// A rename in a subfolder renames the file there and keeps its own
// extension as spelt ("Wrench.LNK" becomes "Spanner.LNK"); a folder's row is
// not renamed in place, and says so.
TEST_F(LinksPageFoldersTest, ARenameInASubfolderKeepsTheExtensionAndAFolderIsNotRenamed) {
  DoubleClick(L"Alpha");
  ASSERT_EQ(FolderLine(), L"Links\\Alpha");
  EditCaption(L"Wrench", L"Spanner");
  EXPECT_EQ(Entries(alpha_, false), V({L"Saw.lnk", L"Spanner.LNK"}));
  EXPECT_EQ(GetShortcutTarget(alpha_ + L"\\Spanner.LNK"), wrench_);
  EXPECT_EQ(Entries(links_, false), V({L"Top.lnk", L"b.lnk"})) << "nothing in the links folder";
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
  // A taken name in the folder shown is refused; the same name at the top
  // is not taken here.
  EditCaption(L"Saw", L"Spanner");
  ASSERT_EQ(errors_.Messages().size(), 1u);
  EXPECT_EQ(errors_.Messages().back(), L"A link named \"Spanner\" already exists.");
  EditCaption(L"Saw", L"Top");
  EXPECT_EQ(errors_.Messages().size(), 1u);
  EXPECT_EQ(Entries(alpha_, false), V({L"Spanner.LNK", L"Top.lnk"}));
  EXPECT_EQ(GetShortcutTarget(Link(L"Top")), top_) << "the top folder's Top is untouched";

  EditCaption(L"Tools", L"Kit");
  ASSERT_EQ(errors_.Messages().size(), 2u);
  EXPECT_EQ(errors_.Messages().back(), L"Folders are renamed and deleted in Explorer.");
  EXPECT_EQ(Entries(alpha_, true), V({L"Tools"}));
  EXPECT_TRUE(WaitFor([&] { return Shows(L"Links\\Alpha", V({L"Tools", L"Spanner", L"Top"})); })) << Show(Page());
}

// The watcher's refill after a change in the folder shown keeps the page
// there and the selected row selected (a screenshot of the page in it).
TEST_F(LinksPageFoldersTest, ARefillKeepsTheFolderShownAndTheSelection) {
  DoubleClick(L"Alpha");
  Click(Row(L"Saw"), false);
  ASSERT_EQ(SelectedCaption(), L"Saw");
  ASSERT_TRUE(WriteLink(alpha_ + L"\\Anvil.lnk", hammer_));
  EXPECT_TRUE(WaitFor([&] {
    return Shows(L"Links\\Alpha", V({L"Tools", L"Anvil", L"Saw", L"Wrench"}));
  })) << Show(Page());
  EXPECT_EQ(SelectedCaption(), L"Saw");
  EXPECT_EQ(page_->SelectedLinkPath(), alpha_ + L"\\Saw.lnk");
  EXPECT_TRUE(page_->SpeedButtonProperties->Enabled());
  // A change elsewhere in the tree refills too, in the same folder.
  RefillCounter refills(*form_);
  ASSERT_TRUE(WriteLink(Link(L"Elsewhere"), top_));
  EXPECT_TRUE(refills.WaitPast(0));
  EXPECT_TRUE(Shows(L"Links\\Alpha", V({L"Tools", L"Anvil", L"Saw", L"Wrench"}))) << Show(Page());
  EXPECT_EQ(SelectedCaption(), L"Saw");

  ui::Application().Minimize();  // as the message loop leaves it at start
  form_->MenuItemSettingsClick(form_->MenuItemSettings);
  ASSERT_TRUE(IsWindowVisible(form_->Handle()));
  EXPECT_TRUE(WaitPainted(List()->Handle()));
  EXPECT_FALSE(SaveScreenshot(L"links-page-subfolder-shown").empty());
  ui::Application().Minimize();
}

}  // namespace

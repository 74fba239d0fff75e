// "Make a taskbar menu…" in the context menus of the open tray menu's items:
// a folder item's menu holds it below the shell's commands, a file item's
// does not, and choosing it (the save dialog answered by a test's chooser, or
// the system's dialog itself, filled in as a user would) writes the shortcut
// that opens the folder as a menu. The Links page's menu holds it too: for
// the links subfolder selected, or, with none, a folder picked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "menu/menu_fixture.h"
#include "settings/LinksPage.h"
#include "settings/TaskbarMenuCommand.h"
#include "shell/TaskbarShortcut.h"
#include "ui/ListView.h"

using namespace linkstest;
using namespace testsupport;

namespace {

std::function<bool()> Key(UINT vk) {
  return [vk] {
    SendMenuKey(vk);
    return true;
  };
}

// The visible dialog of this thread, or null.
BOOL CALLBACK FindVisibleDialog(HWND w, LPARAM lp) {
  if (ClassName(w) == L"#32770" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}
HWND ThreadDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The visible edit box of a dialog that shows text.
struct EditSearch {
  std::wstring text;
  HWND found = nullptr;
};
BOOL CALLBACK FindEditWithText(HWND w, LPARAM lp) {
  auto* search = reinterpret_cast<EditSearch*>(lp);
  if (_wcsicmp(ClassName(w).c_str(), L"Edit") == 0 && IsWindowVisible(w) && WindowText(w) == search->text) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

class TaskbarMenuCommandTest : public LinksFormTest {
 protected:
  TTrayMenu& E() const { return *Form()->TrayMenu; }
  void SetUp() override {
    LinksFormTest::SetUp();
    projects_ = fixture_.MakeDir(L"Projects");
    fixture_.MakeFile(L"notes.txt");
    out_ = fixture_.MakeDir(L"out");
    // The fixture folder's item at the top of the tray menu; the engine
    // fills it with Projects and notes.txt when it opens.
    Form()->M->Items()->Insert(0, menutest::FolderItemFor(fixture_.Path()));
  }
  void TearDown() override {
    SetShortcutSaveChooser(nullptr);
    if (Form()->M->Items()->Count() > 0 && Form()->M->Items()->Item(0)->Caption() == fixture_.Path())
      Form()->M->Items()->Delete(0);
    LinksFormTest::TearDown();
  }
  // Opens the tray menu, opens the fixture folder's submenu, and sends the
  // owner the right button's release on the entry captioned caption (the
  // fixture folder itself when empty); then runs then inside the item's
  // context menu, and the steps after (which may answer a dialog once the
  // menus are gone). Returns once the tray menu and what it ran are done.
  void InItemMenu(const std::wstring& caption, std::vector<std::function<bool()>> then) {
    std::vector<std::function<bool()>> steps = {
        Key(VK_DOWN), Key(VK_RIGHT), [this, caption] {
          HMENU menu = Form()->M->Items()->Handle();
          int at = 0;
          if (!caption.empty()) {
            menu = InnermostOpenMenu();
            at = -1;
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
              if (ui::TMenuItem* item = E().ItemAt(menu, i); item && item->Caption() == caption) at = i;
          }
          if (at >= 0) SendMessageW(Form()->Handle(), WM_MENURBUTTONUP, at, reinterpret_cast<LPARAM>(menu));
          return true;
        }};
    steps.insert(steps.end(), then.begin(), then.end());
    for (int i = 0; i < 6; ++i)
      steps.push_back([] {
        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
        return true;
      });
    TimerScript script(steps, 120);
    Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
    WaitFor([] { return OpenPopupMenus().empty(); });
    WaitPostedHandled();
  }

  std::wstring projects_, out_;
};

// The command is the last line of a folder item's menu, below a separator,
// for an entry of a folder's submenu and for a top-level item; a file's menu
// does not hold it.
TEST_F(TaskbarMenuCommandTest, AFolderItemsMenuHoldsTheCommandAndAFileItemsDoesNot) {
  struct Case {
    const char* name;
    std::wstring caption;
    bool offered;
  } cases[] = {
      {"folder in a submenu", L"Projects", true},
      {"top-level folder item", L"", true},
      {"file", L"notes.txt", false},
  };
  for (const Case& c : cases) {
    std::vector<MenuLine> lines;
    InItemMenu(c.caption, {[&] {
                 if (OpenPopupMenus().size() >= 2) lines = ReadMenu(InnermostOpenMenu());
                 SendMenuKey(VK_ESCAPE);
                 return true;
               }});
    ASSERT_GE(lines.size(), 3u) << c.name << ": the item's menu opened";
    // (A top-level item's title is guessed from its caption, a path here.)
    if (!c.caption.empty()) {
      EXPECT_NE(lines[0].text.find(c.caption), std::wstring::npos)
          << c.name << ": the item's own menu, titled " << ui::ToUtf8(lines[0].text);
    }
    int count = 0;
    for (const MenuLine& line : lines) count += line.text == L"Make a taskbar menu\u2026";
    EXPECT_EQ(count, c.offered ? 1 : 0) << c.name;
    if (c.offered) {
      EXPECT_EQ(lines.back().text, L"Make a taskbar menu\u2026") << c.name;
      EXPECT_TRUE(lines[lines.size() - 2].state & MF_SEPARATOR) << c.name;
    }
  }
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
}

// Chosen, the command asks where the shortcut goes once every menu has
// closed, and writes it there: the test's chooser, then the system's save
// dialog with a path typed into its file name box and Save pressed.
TEST_F(TaskbarMenuCommandTest, ChoosingItWritesTheFoldersShortcut) {
  struct Case {
    const char* name;
    bool real_dialog;
  } cases[] = {{"chooser", false}, {"system dialog", true}};
  for (const Case& c : cases) {
    const std::wstring target = out_ + L"\\" + (c.real_dialog ? L"Dialog" : L"Chooser") + L" menu.lnk";
    std::vector<std::wstring> proposed;
    size_t popups_when_asked = 99;
    if (!c.real_dialog)
      SetShortcutSaveChooser([&](const TShortcutSaveRequest& r) {
        proposed.push_back(r.FileName);
        popups_when_asked = OpenPopupMenus().size();
        return target;
      });
    else
      SetShortcutSaveChooser(nullptr);
    std::vector<std::function<bool()>> then = {
        // Nothing selected: the first Up selects the last line, the command.
        Key(VK_UP),
        [] {
          SendMenuKey(VK_RETURN);
          return true;
        },
    };
    if (c.real_dialog)
      for (int i = 0; i < 60; ++i)
        then.push_back([&] {
          HWND dialog = ThreadDialog();
          if (!dialog) return true;
          EditSearch search{L"Projects menu.lnk"};
          EnumChildWindows(dialog, &FindEditWithText, reinterpret_cast<LPARAM>(&search));
          if (!search.found) return true;
          proposed.push_back(search.text);
          popups_when_asked = OpenPopupMenus().size();
          SetWindowTextW(search.found, target.c_str());
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          return false;
        });
    InItemMenu(L"Projects", then);
    ASSERT_EQ(proposed, std::vector<std::wstring>{L"Projects menu.lnk"}) << c.name << ": asked once, the name proposed";
    EXPECT_EQ(popups_when_asked, 0u) << c.name << ": asked once every menu had closed";
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5000)) << c.name;
    TShortcutFields link = ReadShortcutFields(target);
    EXPECT_EQ(_wcsicmp(link.Target.c_str(), ThisProgramPath().c_str()), 0) << c.name << ": " << ui::ToUtf8(link.Target);
    EXPECT_EQ(link.Arguments, L"/menu \"" + projects_ + L"\"") << c.name;
    EXPECT_EQ(link.Description, L"Opens the Projects folder as a menu") << c.name;
    EXPECT_FALSE(link.IconPath.empty()) << c.name;
  }
  EXPECT_TRUE(OpenPopupMenus().empty());
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
}

// A subfolder of the links folder in the Links submenu is a folder item too,
// and so is a link to a folder (for its target): the menu holds the command,
// which writes that folder's shortcut.
TEST_F(TaskbarMenuCommandTest, ALinksSubfoldersAndAFolderShortcutsMenuHoldTheCommand) {
  const std::wstring work = LinkPath(L"Work");
  struct Case {
    const char* name;
    std::function<bool()> make;
    std::wstring folder;
  } cases[] = {
      {"link to a folder", [&] { return WriteLink(LinkPath(L"Projects.lnk"), {projects_}); }, projects_},
      {"links subfolder", [&] { return CreateDirectoryW(work.c_str(), nullptr) != FALSE; }, work},
  };
  for (const Case& c : cases) {
    // (The subfolder case comes last: a folder the Links submenu has shown
    // may still be held open, and stay.)
    EmptyLinksFolder();
    ASSERT_TRUE(c.make()) << c.name;
    E().BuildLinksMenu();
    ASSERT_EQ(Form()->MenuItemLinks->Count(), 1) << c.name;
    const std::wstring target = out_ + L"\\" + ui::FromUtf8(c.name) + L".lnk";
    std::vector<std::wstring> proposed;
    SetShortcutSaveChooser([&](const TShortcutSaveRequest& r) {
      proposed.push_back(r.FileName);
      return target;
    });
    std::vector<MenuLine> lines;
    std::vector<std::function<bool()>> steps = {Key(VK_UP),
                                                Key(VK_UP),
                                                Key(VK_UP),
                                                Key(VK_RIGHT),
                                                [&] {
                                                  SendMessageW(
                                                      Form()->Handle(), WM_MENURBUTTONUP, 0,
                                                      reinterpret_cast<LPARAM>(Form()->MenuItemLinks->Handle()));
                                                  return true;
                                                },
                                                [&] {
                                                  if (OpenPopupMenus().size() >= 3)
                                                    lines = ReadMenu(InnermostOpenMenu());
                                                  return true;
                                                },
                                                Key(VK_UP),
                                                Key(VK_RETURN)};
    for (int i = 0; i < 6; ++i)
      steps.push_back([] {
        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
        return true;
      });
    {
      TimerScript script(steps, 120);
      Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
      WaitFor([&] { return script.Done() && OpenPopupMenus().empty(); }, 15000);
      WaitPostedHandled();
    }
    ASSERT_FALSE(lines.empty()) << c.name << ": the entry's menu opened";
    EXPECT_EQ(lines.back().text, L"Make a taskbar menu\u2026") << c.name;
    EXPECT_EQ(proposed.size(), 1u) << c.name;
    EXPECT_EQ(ReadShortcutFields(target).Arguments, L"/menu \"" + c.folder + L"\"") << c.name;
  }
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
}

// ---- the Links page's menu --------------------------------------------------

class LinksPageTaskbarMenuTest : public LinksFormTest {
 protected:
  void TearDown() override {
    SetShortcutSaveChooser(nullptr);
    SetTaskbarMenuFolderPicker(nullptr);
    LinksFormTest::TearDown();
  }
  TLinksPage* Page() const { return Form()->LinksPage; }
  // The right button released on row of the list (on empty space for -1),
  // then the page's menu's last line, the command, chosen by keyboard; then
  // the steps after, in whatever runs next (a dialog).
  void ChooseFromPageMenu(int row, std::vector<std::function<bool()>> after) {
    ui::TListView* list = Page()->ListView;
    POINT at{};
    if (row >= 0) {
      list->Select(row);
      RECT rc = list->ItemRect(row);
      at = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    } else {
      list->Select(-1);
      RECT client{};
      GetClientRect(list->Handle(), &client);
      at = {client.right - 4, client.bottom - 4};
    }
    chosen_menu_.clear();
    std::vector<std::function<bool()>> steps = {[this] {
                                                  if (HMENU menu = InnermostOpenMenu()) chosen_menu_ = ReadMenu(menu);
                                                  return true;
                                                },
                                                Key(VK_UP), Key(VK_RETURN)};
    steps.insert(steps.end(), after.begin(), after.end());
    TimerScript script(steps, 120);
    Page()->ListViewMouseUp(list, ui::TMouseButton::Right, {}, at.x, at.y);
    // The chosen line's command reaches the owner window as a posted message.
    WaitFor([&] { return script.Done(); }, 15000);
    WaitPostedHandled();
  }
  std::vector<MenuLine> chosen_menu_;
};

// The command writes the shortcut of the links subfolder selected (no folder
// asked), or of a folder picked when none is; a cancelled picker asks for
// nothing more and writes nothing. The picker is the test's, then the
// system's own, with a folder's path typed into it.
TEST_F(LinksPageTaskbarMenuTest, MakesTheShortcutOfTheSelectedOrThePickedFolder) {
  const std::wstring work = LinkPath(L"Work");
  ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
  const std::wstring picked = fixture_.MakeDir(L"Picked");
  const std::wstring out = fixture_.MakeDir(L"out");
  Page()->FillLinksList();
  ASSERT_EQ(Page()->ListView->Count(), 1);
  struct Case {
    const char* name;
    int row;
    enum class Picker { None, Test, TestCancels, System } picker;
    std::wstring folder;  // the shortcut's folder; none written when empty
  } cases[] = {
      {"selected links subfolder", 0, Case::Picker::None, work},
      {"nothing selected, test's picker", -1, Case::Picker::Test, picked},
      {"nothing selected, picker cancelled", -1, Case::Picker::TestCancels, L""},
      {"nothing selected, system's picker", -1, Case::Picker::System, picked},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring target = out + L"\\made " + std::to_wstring(++n) + L".lnk";
    int picker_asked = 0, chooser_asked = 0;
    SetShortcutSaveChooser([&](const TShortcutSaveRequest&) {
      ++chooser_asked;
      return target;
    });
    if (c.picker == Case::Picker::System)
      SetTaskbarMenuFolderPicker([&](HWND owner) {
        ++picker_asked;
        return PickFolderWithDialog(owner);
      });
    else
      SetTaskbarMenuFolderPicker([&](HWND) {
        ++picker_asked;
        return c.picker == Case::Picker::Test ? ParseAbsolute(picked) : UniquePidl();
      });
    std::vector<std::function<bool()>> after;
    bool typed = false;
    if (c.picker == Case::Picker::System)
      for (int i = 0; i < 60; ++i)
        after.push_back([&] {
          HWND dialog = ThreadDialog();
          if (!dialog) return true;
          EditSearch search{L""};
          EnumChildWindows(dialog, &FindEditWithText, reinterpret_cast<LPARAM>(&search));
          if (!search.found) return true;
          SetWindowTextW(search.found, picked.c_str());
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          typed = true;
          return false;
        });
    ChooseFromPageMenu(c.row, after);
    ASSERT_FALSE(chosen_menu_.empty()) << c.name << ": the page's menu opened";
    EXPECT_EQ(chosen_menu_.back().text, L"Make a taskbar menu\u2026") << c.name;
    EXPECT_EQ(picker_asked, c.picker == Case::Picker::None ? 0 : 1) << c.name;
    if (c.picker == Case::Picker::System) {
      EXPECT_TRUE(typed) << c.name << ": the system's picker came";
    }
    EXPECT_EQ(chooser_asked, c.folder.empty() ? 0 : 1) << c.name;
    if (c.folder.empty()) {
      EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5000)) << c.name;
    EXPECT_EQ(ReadShortcutFields(target).Arguments, L"/menu \"" + c.folder + L"\"") << c.name;
  }
  EXPECT_TRUE(OpenPopupMenus().empty());
  EXPECT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
}

}  // namespace

// The shell's context menus: the object menu with its title line and without
// the "Send To" block, the link menu's property lines, and commands of the
// shell run from the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "links/links_fixture.h"
#include "shell/ContextMenus.h"
#include "shell/ShellRoutines.h"
#include "shell/context_stubs.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Form.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

using namespace linkstest;
using namespace testsupport;
using contexttest::OneItemList;
using contexttest::RecordingContextMenu3;
using contexttest::StubContextMenu;
using contexttest::StubFolder;

namespace {

// The menus, and what their commands show, are owned by a plain window of the
// test, as by the main form in the program; the links folder is emptied
// around each test.
class ContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { EmptyLinksFolder(); }
  void TearDown() override { EmptyLinksFolder(); }
  HWND Owner() const { return owner_.Handle(); }

  // Shows a menu with show() while a timer script reads what is open, then
  // runs pick (which must close the menu) on it.
  std::vector<MenuLine> ShowAndRead(
      const std::function<void()>& show,
      const std::function<void(HMENU)>& pick = [](HMENU) { SendMenuKey(VK_ESCAPE); }) {
    std::vector<MenuLine> lines;
    TimerScript script({[&] {
                          if (HMENU menu = InnermostOpenMenu()) {
                            lines = ReadMenu(menu);
                            pick(menu);
                          }
                          return true;
                        },
                        [&] {
                          // Never leave a menu open behind the test.
                          if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
                          return true;
                        }});
    show();
    // No menu is left open behind the test.
    EXPECT_TRUE(WaitFor([&] { return !FindOpenPopupMenu(); }, 5000));
    return lines;
  }

  ui::TForm owner_{nullptr, L"Pathwick", 459, 314};
  testsupport::ErrorCapture errors_;
  testsupport::TempDir fixture_{L"pwlinks"};
};

// Moves the highlight to position target with the arrow keys, one key per
// timer tick, then chooses it.
std::vector<std::function<bool()>> ChooseSteps(int target, bool* chosen) {
  std::vector<std::function<bool()>> steps;
  for (int i = 0; i < 40; ++i) {
    steps.push_back([=] {
      if (*chosen) return true;
      HMENU menu = InnermostOpenMenu();
      if (!menu) return true;
      if (GetMenuState(menu, target, MF_BYPOSITION) & MF_HILITE) {
        SendMenuKey(VK_RETURN);
        *chosen = true;
      } else {
        SendMenuKey(VK_DOWN);
      }
      return true;
    });
  }
  steps.push_back([] {
    if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
    return true;
  });
  return steps;
}

TEST_F(ContextMenuTest, TitleLineAndSendToBlockOfAnObjectMenu) {
  struct Case {
    std::wstring path;
    std::vector<std::wstring> shell;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"Z:\\tmp\\thing.txt",
       {L"&Open", L"Before", L"Se&nd To", L"After 1", L"-", L"After 3", L"&Properties"},
       {L"thing.txt:", L"", L"&Open", L"&Properties"}},
      {L"C:\\", {L"&Open", L"&Explore"}, {L"C:\\", L"", L"&Open", L"&Explore"}},
      {L"Z:\\tmp\\Folder", {L"Send to", L"SendTo", L"Open"}, {L"Folder:", L"", L"Send to", L"SendTo", L"Open"}},
      {L"Z:\\tmp\\two",
       {L"A", L"&Send To", L"B", L"C", L"D", L"E", L"Send &To", L"F"},
       {L"two:", L"", L"E", L"Send &To", L"F"}},
  };
  for (const Case& c : cases) {
    StubContextMenu handler(c.shell);
    StubFolder folder(&handler);
    UniquePidl list = OneItemList(7);
    auto lines = ShowAndRead([&] { ShowContextMenu(Owner(), &folder, list.get(), c.path); });
    EXPECT_EQ(Texts(lines), c.expected) << ui::ToUtf8(c.path);
    ASSERT_EQ(folder.asked.size(), 1u);
    EXPECT_EQ(folder.asked[0], list.get());
    EXPECT_TRUE(handler.invoked.empty()) << "Escape runs nothing";
    if (lines.size() >= 2) {
      EXPECT_FALSE(lines[0].state & (MF_DISABLED | MF_GRAYED)) << "the title line is a plain item";
      EXPECT_EQ(lines[0].id, 0u);
      EXPECT_TRUE(lines[1].state & MF_SEPARATOR);
    }
    EXPECT_EQ(handler.refs_, 1u) << "the handler is released";
  }
}

TEST_F(ContextMenuTest, ChosenCommandRunsByItsOffsetAndOwnLinesRunNothing) {
  // Choosing "Third" (identifier 3) runs offset 2; WM_USER follows the menu.
  {
    StubContextMenu handler({L"First", L"Second", L"Third"});
    StubFolder folder(&handler);
    UniquePidl list = OneItemList(1);
    MSG msg;
    while (PeekMessageW(&msg, ui::Application().Handle(), WM_USER, WM_USER, PM_REMOVE)) {
    }
    bool chosen = false;
    TimerScript script(ChooseSteps(4, &chosen), 60);  // title, separator, First, Second, Third
    ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x.txt");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(handler.invoked, std::vector<int>{2});
    EXPECT_TRUE(PeekMessageW(&msg, ui::Application().Handle(), WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
  }
  // Choosing the title line runs nothing.
  {
    StubContextMenu handler({L"First"});
    StubFolder folder(&handler);
    UniquePidl list = OneItemList(1);
    bool chosen = false;
    TimerScript script(ChooseSteps(0, &chosen), 60);
    ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x.txt");
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(handler.invoked.empty());
  }
}

TEST_F(ContextMenuTest, FailingHandlerRaisesTheOleErrorAndShowsNoMenu) {
  StubFolder folder(nullptr);  // GetUIObjectOf fails
  UniquePidl list = OneItemList(1);
  bool menu_seen = false;
  TimerScript script({[&] {
    menu_seen = FindOpenPopupMenu() != nullptr;
    if (menu_seen) SendMenuKey(VK_ESCAPE);
    return true;
  }});
  EXPECT_THROW(ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x"), ui::OleError);
  // The script's look at the screen has been taken.
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 5000));
  EXPECT_FALSE(menu_seen);
}

TEST_F(ContextMenuTest, LinkMenuStartsWithTheEightPropertyLines) {
  std::wstring target = fixture_.MakeFile(L"notes.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"),
                        {target, L"  -a b  ", fixture_.Path(), static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)}));
  bool shot = false;
  size_t colours = 0;
  int text_rows = 0;
  auto lines = ShowAndRead([&] { ShowLinkContextMenuOnPath(Owner(), LinkPath(L"Notepad.lnk")); },
                           [&](HMENU) {
                             // The menu as drawn: its lines in the menu's text colour.
                             HWND popup = FindOpenPopupMenu();
                             colours = ScreenPixels(ScreenRect(popup)).Colours();
                             text_rows = ScreenPixels(ScreenRect(popup)).RowsWith(GetSysColor(COLOR_MENUTEXT), 2, 24);
                             shot = !SaveScreenshot(L"link_context_menu").empty();
                             SendMenuKey(VK_ESCAPE);
                           });
  ASSERT_GT(lines.size(), 8u) << "the shell's own commands follow";
  std::vector<std::wstring> head = Texts({lines.begin(), lines.begin() + 8});
  EXPECT_EQ(head, (std::vector<std::wstring>{L"Notepad properties :", L"", L"Target:\t" + target, L"Arguments:\t-a b",
                                             L"Start in:\t" + fixture_.Path(), L"Shortcut key:\tShift+F5",
                                             L"Run:\tNormal window", L""}));
  for (int i : {0, 2, 3, 4, 5, 6}) {
    EXPECT_TRUE(lines[i].state & MF_DISABLED) << i;
    EXPECT_FALSE(lines[i].state & MF_GRAYED) << "drawn in normal text: " << i;
    EXPECT_EQ(lines[i].id, 0u);
  }
  EXPECT_TRUE(lines[1].state & MF_SEPARATOR);
  EXPECT_TRUE(lines[7].state & MF_SEPARATOR);
  EXPECT_TRUE(shot);
  EXPECT_GE(colours, 3u) << "the menu is drawn, not a uniform rectangle";
  EXPECT_GE(text_rows, 50) << "rows of text: the property lines and the shell's commands";
}

TEST_F(ContextMenuTest, LinkMenuOfAnUnreadableLinkShowsEmptyValues) {
  WriteBytes(LinkPath(L"broken.lnk"), "not a shortcut at all");
  auto lines = ShowAndRead([&] { ShowLinkContextMenuOnPath(Owner(), LinkPath(L"broken.lnk")); });
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(Texts({lines.begin(), lines.begin() + 8}),
            (std::vector<std::wstring>{L"broken properties :", L"", L"Target:\t", L"Arguments:\t", L"Start in:\t",
                                       L"Shortcut key:\t", L"Run:\t", L""}));
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(ContextMenuTest, PathThatNamesNothingShowsNothing) {
  bool menu_seen = false;
  TimerScript script({[&] {
    menu_seen = FindOpenPopupMenu() != nullptr;
    if (menu_seen) SendMenuKey(VK_ESCAPE);
    return true;
  }});
  ShowContextMenuOnPath(Owner(), fixture_ / L"no such file.txt");
  ShowLinkContextMenuOnPath(Owner(), fixture_ / L"no such link.lnk");
  // The script's look at the screen has been taken.
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 5000));
  EXPECT_FALSE(menu_seen);
}

// Sets or clears Shift in the thread's key state for as long as it lives.
class ShiftState {
 public:
  explicit ShiftState(bool held) {
    GetKeyboardState(saved_);
    BYTE keys[256];
    memcpy(keys, saved_, sizeof keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = held ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  ~ShiftState() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

// The handler's submenu is initialised, measured and drawn through it, and a
// key that matches no item is its to answer (its answer chooses its item);
// messages about any other menu are not its, and once the menu has closed it
// is handed nothing.
TEST_F(ContextMenuTest, HandlerIsHandedTheMessagesOfItsOwnItemsWhileItsMenuIsOpen) {
  RecordingContextMenu3 handler;
  StubFolder folder(&handler);
  UniquePidl list = OneItemList(1);
  ui::UniqueMenu foreign(CreatePopupMenu());
  AppendMenuW(foreign.get(), MF_OWNERDRAW, 2, nullptr);
  bool submenu_open = false;
  auto foreign_messages = [&] {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, 500, 0, 0, 0};
    SendMessageW(Owner(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = 2;  // one of the handler's identifiers, but in another menu
    dis.hwndItem = reinterpret_cast<HWND>(foreign.get());
    dis.hDC = GetDC(Owner());
    SendMessageW(Owner(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    ReleaseDC(Owner(), dis.hDC);
    SendMessageW(Owner(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(foreign.get()), 0);
    SendMessageW(Owner(), WM_MENUCHAR, 'q', reinterpret_cast<LPARAM>(foreign.get()));
  };
  auto key = [](UINT vk) {
    return [vk] {
      SendMenuKey(vk);
      return true;
    };
  };
  // Title, separator, Plain, Open with: three downs reach "Open with".
  TimerScript script({key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_RIGHT),
                      [&] {
                        submenu_open = InnermostOpenMenu() == handler.submenu;
                        foreign_messages();
                        SendMenuKey('Q');
                        return true;
                      },
                      [&] {
                        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
                        return true;
                      }},
                     120);
  ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x.txt");
  // The script has run to its end, and what it set off has been handled.
  EXPECT_TRUE(WaitFor([&] { return script.Done() && !FindOpenPopupMenu() && !handler.invoked.empty(); }, 5000));
  EXPECT_TRUE(submenu_open);
  EXPECT_EQ(handler.invoked, std::vector<int>{1});
  auto count = [&](UINT msg) { return std::count(handler.messages.begin(), handler.messages.end(), msg); };
  EXPECT_EQ(count(WM_INITMENUPOPUP), 1) << "for the submenu only";
  EXPECT_GE(count(WM_MEASUREITEM), 1);
  EXPECT_GE(count(WM_DRAWITEM), 1);
  EXPECT_EQ(count(WM_MENUCHAR), 1);
  EXPECT_EQ(std::set<UINT>(handler.drawn_ids.begin(), handler.drawn_ids.end()), std::set<UINT>{2})
      << "only the handler's own item";
  EXPECT_EQ(handler.refs_, 1u);

  handler.messages.clear();
  foreign_messages();
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, 2, 0, 0, 0};
  SendMessageW(Owner(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  EXPECT_TRUE(handler.messages.empty()) << "nothing once the menu has closed";
}

// Shift asks the handler for its extended commands; the shell's "Rename" is
// never offered, with or without.
TEST_F(ContextMenuTest, ShiftHeldAsksForTheExtendedCommands) {
  std::wstring file = fixture_.MakeFile(L"plain.txt");
  for (bool held : {false, true}) {
    ShiftState shift(held);
    RecordingContextMenu3 handler;
    StubFolder folder(&handler);
    UniquePidl list = OneItemList(1);
    ShowAndRead([&] { ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x.txt"); });
    EXPECT_EQ((handler.query_flags & CMF_EXTENDEDVERBS) != 0, held);

    auto lines = ShowAndRead([&] { ShowContextMenuOnPath(Owner(), file); });
    std::vector<std::wstring> texts;
    for (const auto& line : lines) texts.push_back(ui::StripFirstAmpersand(line.text));
    ASSERT_NE(std::find(texts.begin(), texts.end(), L"Delete"), texts.end()) << "the shell's menu: " << held;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), L"Rename"), texts.end()) << held;
  }
}

// A handler that names each command's verb (GCS_VERBW).
class VerbContextMenu : public StubContextMenu {
 public:
  VerbContextMenu(std::vector<std::wstring> texts, std::vector<std::wstring> verbs)
      : StubContextMenu(std::move(texts)), verbs_(std::move(verbs)) {}
  HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR offset, UINT type, UINT*, LPSTR name, UINT size) override {
    if (type != GCS_VERBW || offset >= verbs_.size() || size == 0) return E_INVALIDARG;
    lstrcpynW(reinterpret_cast<wchar_t*>(name), verbs_[offset].c_str(), static_cast<int>(size));
    return S_OK;
  }

 private:
  std::vector<std::wstring> verbs_;
};

// The command whose verb is "rename" goes, whatever its caption; a caption
// "Rename" of another verb stays.
TEST_F(ContextMenuTest, TheRenameVerbIsLeftOut) {
  VerbContextMenu handler({L"&Open", L"Re&name", L"Move", L"&Properties"},
                          {L"open", L"other", L"Rename", L"properties"});
  StubFolder folder(&handler);
  UniquePidl list = OneItemList(3);
  auto lines = ShowAndRead([&] { ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x.txt"); });
  EXPECT_EQ(Texts(lines), (std::vector<std::wstring>{L"x.txt:", L"", L"&Open", L"Re&name", L"&Properties"}));
}

// From a nested menu the chosen command is handed back, with a reference to
// its handler, and runs only when asked, once; the title line hands back
// nothing.
TEST_F(ContextMenuTest, NestedMenuHandsTheChosenCommandBack) {
  struct Case {
    int position;
    std::vector<int> runs;
  } cases[] = {{3, {1}}, {0, {}}};  // title, separator, First, Second
  for (const Case& c : cases) {
    StubContextMenu handler({L"First", L"Second"});
    StubFolder folder(&handler);
    UniquePidl list = OneItemList(1);
    bool chosen = false;
    TContextCommand command;
    {
      TimerScript script(ChooseSteps(c.position, &chosen), 60);
      command = ShowContextMenu(Owner(), &folder, list.get(), L"Z:\\tmp\\x.txt", {std::nullopt, true});
    }
    EXPECT_TRUE(chosen) << c.position;
    EXPECT_TRUE(handler.invoked.empty()) << "nothing runs while the menus close";
    EXPECT_EQ(static_cast<bool>(command), !c.runs.empty()) << c.position;
    EXPECT_EQ(handler.refs_, c.runs.empty() ? 1u : 2u) << "the command holds the handler";
    command.Run();
    command.Run();
    EXPECT_EQ(handler.invoked, c.runs) << c.position;
    EXPECT_FALSE(command);
    EXPECT_EQ(handler.refs_, 1u) << "released once it has run";
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

// Presses Yes (or OK) in a dialog box of the thread.
BOOL CALLBACK AnswerYes(HWND w, LPARAM lp) {
  if (IsWindowVisible(w) && ClassName(w) == L"#32770") {
    HWND yes = GetDlgItem(w, IDYES);
    if (!yes) yes = GetDlgItem(w, IDOK);
    if (yes) {
      PostMessageW(w, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(yes), BN_CLICKED), reinterpret_cast<LPARAM>(yes));
      *reinterpret_cast<bool*>(lp) = true;
    }
  }
  return TRUE;
}

// A command of the shell chosen in the menu runs: "Delete" (confirmed in the
// shell's own dialog) removes the file.
TEST_F(ContextMenuTest, ChoosingAShellCommandRunsIt) {
  std::wstring file = fixture_.MakeFile(L"doomed.txt", "hello");
  int delete_at = -1;
  bool chosen = false, confirmed = false;
  std::vector<std::function<bool()>> steps = {[&] {
    if (HMENU menu = InnermostOpenMenu()) {
      auto lines = ReadMenu(menu);
      for (size_t i = 0; i < lines.size(); ++i)
        if (ui::StripFirstAmpersand(lines[i].text) == L"Delete") delete_at = static_cast<int>(i);
    }
    if (delete_at < 0) SendMenuKey(VK_ESCAPE);
    return delete_at >= 0;
  }};
  for (int i = 0; i < 60; ++i)
    steps.push_back([&] {
      if (!chosen) {
        HMENU menu = InnermostOpenMenu();
        if (!menu) return true;
        if (GetMenuState(menu, delete_at, MF_BYPOSITION) & MF_HILITE) {
          SendMenuKey(VK_RETURN);
          chosen = true;
        } else {
          SendMenuKey(VK_DOWN);
        }
        return true;
      }
      // The shell asks before it deletes: answer Yes.
      EnumThreadWindows(GetCurrentThreadId(), &AnswerYes, reinterpret_cast<LPARAM>(&confirmed));
      return true;
    });
  TimerScript script(steps, 60);
  ShowContextMenuOnPath(Owner(), file);
  ASSERT_GE(delete_at, 2) << "the shell's Delete below the title line";
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(WaitFor([&] { return !FileExists(file); }, 5000)) << "confirmed: " << confirmed;
  EXPECT_TRUE(errors_.Messages().empty());
}

// The shell's "Open" runs the object's default action: the file opens in its
// program (Wine's handler takes the verb and starts nothing), and a shortcut
// goes through the same check as a click on it, which says why it will not
// open; from a nested menu both wait for the caller.
TEST_F(ContextMenuTest, OpenRunsTheDefaultActionOfTheObject) {
  const std::wstring file = fixture_.MakeFile(L"opened from its menu.txt", "hello");
  const std::wstring self = fixture_.Path() + L"\\Self.lnk";
  ASSERT_TRUE(WriteLink(self, {self}));
  struct Case {
    std::wstring path;
    bool link;
    bool nested;
    std::wstring window;   // a window of the program it opens in, by title
    std::wstring message;  // or the one refusal
  } cases[] = {
      {file, false, false, L"opened from its menu.txt", L""},
      {file, false, true, L"opened from its menu.txt", L""},
      {self, true, false, L"", L"The shortcut \"Self\" points to itself."},
  };
  for (const Case& c : cases) {
    const size_t reported = errors_.Messages().size();
    int open_at = -1;
    bool chosen = false;
    std::vector<std::function<bool()>> steps = {[&] {
      if (HMENU menu = InnermostOpenMenu()) {
        auto lines = ReadMenu(menu);
        for (size_t i = 0; i < lines.size(); ++i)
          if (ui::StripFirstAmpersand(lines[i].text) == L"Open") open_at = static_cast<int>(i);
      }
      if (open_at < 0) SendMenuKey(VK_ESCAPE);
      return open_at >= 0;
    }};
    for (int i = 0; i < 40; ++i)
      steps.push_back([&] {
        HMENU menu = InnermostOpenMenu();
        if (chosen || !menu) return true;
        if (GetMenuState(menu, open_at, MF_BYPOSITION) & MF_HILITE) {
          SendMenuKey(VK_RETURN);
          chosen = true;
        } else {
          SendMenuKey(VK_DOWN);
        }
        return true;
      });
    TContextCommand command;
    {
      TimerScript script(steps, 60);
      TContextMenuPlacement placement{std::nullopt, c.nested};
      command = c.link ? ShowLinkContextMenuOnPath(Owner(), c.path, placement)
                       : ShowContextMenuOnPath(Owner(), c.path, placement);
    }
    ASSERT_GE(open_at, 2) << ui::ToUtf8(c.path) << ": the shell's Open below our own lines";
    ASSERT_TRUE(chosen);
    EXPECT_EQ(static_cast<bool>(command), c.nested);
    command.Run();
    if (!c.window.empty()) {
      EXPECT_TRUE(WaitFor([&] { return !testsupport::WindowsTitled(c.window).empty(); }, 10000)) << c.nested;
      EXPECT_TRUE(testsupport::CloseWindowsTitled(c.window));
      EXPECT_EQ(errors_.Messages().size(), reported);
    } else {
      ASSERT_EQ(errors_.Messages().size(), reported + 1);
      EXPECT_EQ(errors_.Messages().back(), c.message);
    }
  }
}

}  // namespace

// Item context menus: the guessed path of an item, the object menu with its
// title line and without the "Send To" block, the link menu's property
// lines, the right-click on items of the open tray menu, and commands of the
// shell run from the menu.
#include <gtest/gtest.h>

#include "menu/ContextMenus.h"
#include "ui/errors.h"
#include "menu/TrayMenu.h"
#include "menu/context_stubs.h"
#include "menu/links_fixture.h"

using namespace linkstest;
using namespace testsupport;
using contexttest::OneItemList;
using contexttest::StubContextMenu;
using contexttest::StubFolder;

namespace {

std::unique_ptr<ui::TMenuItem> Item(const std::wstring& caption) { return std::make_unique<ui::TMenuItem>(caption); }

TEST(ContextMenuPath, DepthAndGuessedPathOfItems) {
  ui::TMenuItem root;
  ui::TMenuItem* drive = root.Add(Item(L"Local Disk (C:)"));
  ui::TMenuItem* windows = drive->Add(Item(L"Windows"));
  ui::TMenuItem* notepad = windows->Add(Item(L"notepad.exe"));
  ui::TMenuItem* more1 = windows->Add(Item(L"There is more..."));
  ui::TMenuItem* more2 = more1->Add(Item(L"There is more..."));
  ui::TMenuItem* dll = more2->Add(Item(L"x.dll"));
  ui::TMenuItem* wine_drive = root.Add(Item(L" (Z:)"));
  ui::TMenuItem* bin = wine_drive->Add(Item(L"tmp"));
  ui::TMenuItem* bin_more = bin->Add(Item(L"There is more..."));
  ui::TMenuItem* recycle = root.Add(Item(L"Recycle Bin"));
  ui::TMenuItem* tiny = root.Add(Item(L"ab"));

  struct Case {
    ui::TMenuItem* item;
    int depth;
    std::wstring path;
  } cases[] = {
      {&root, 0, L"\\"},
      {drive, 1, L"C:\\"},
      {windows, 2, L"C:\\Windows\\"},
      {notepad, 3, L"C:\\Windows\\notepad.exe\\"},
      {more1, 3, L"C:\\Windows\\"},
      {dll, 5, L"C:\\Windows\\x.dll\\"},
      {wine_drive, 1, L"Z:\\"},
      {bin_more, 3, L"Z:\\tmp\\"},
      {recycle, 1, L"Bi\\"},
      {tiny, 1, L"a\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuItemDepth(c.item), c.depth) << ui::ToUtf8(c.item->Caption());
    EXPECT_EQ(MenuItemPath(c.item), c.path) << ui::ToUtf8(c.item->Caption());
  }
}

class ContextMenuTest : public LinksFormTest {
 protected:
  // Shows a menu with show() while a timer script reads what is open, then
  // runs pick (which must close the menu) on it.
  std::vector<MenuLine> ShowAndRead(const std::function<void()>& show,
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
    PumpMessages(50);
    return lines;
  }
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
      {L"Z:\\tmp\\two", {L"A", L"&Send To", L"B", L"C", L"D", L"E", L"Send &To", L"F"},
       {L"two:", L"", L"E", L"Send &To", L"F"}},
  };
  for (const Case& c : cases) {
    StubContextMenu handler(c.shell);
    StubFolder folder(&handler);
    UniquePidl list = OneItemList(7);
    auto lines = ShowAndRead([&] { ShowContextMenu(&folder, list.get(), c.path); });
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
    ShowContextMenu(&folder, list.get(), L"Z:\\tmp\\x.txt");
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
    ShowContextMenu(&folder, list.get(), L"Z:\\tmp\\x.txt");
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
  EXPECT_THROW(ShowContextMenu(&folder, list.get(), L"Z:\\tmp\\x"), ui::OleError);
  PumpMessages(300);
  EXPECT_FALSE(menu_seen);
}

TEST_F(ContextMenuTest, LinkMenuStartsWithTheEightPropertyLines) {
  std::wstring target = fixture_.MakeFile(L"notes.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"),
                        {target, L"  -a b  ", fixture_.Path(), static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)}));
  bool shot = false;
  auto lines = ShowAndRead([&] { ShowLinkContextMenuOnPath(LinkPath(L"Notepad.lnk")); },
                           [&](HMENU) {
                             shot = !SaveScreenshot(L"link_context_menu").empty();
                             SendMenuKey(VK_ESCAPE);
                           });
  ASSERT_GT(lines.size(), 8u) << "the shell's own commands follow";
  std::vector<std::wstring> head = Texts({lines.begin(), lines.begin() + 8});
  EXPECT_EQ(head, (std::vector<std::wstring>{L"Notepad properties :", L"", L"Target:\t" + target,
                                             L"Arguments:\t-a b", L"Start in:\t" + fixture_.Path(),
                                             L"Shortcut key:\tShift+F5", L"Run:\tNormal window", L""}));
  for (int i : {0, 2, 3, 4, 5, 6}) {
    EXPECT_TRUE(lines[i].state & MF_DISABLED) << i;
    EXPECT_FALSE(lines[i].state & MF_GRAYED) << "drawn in normal text: " << i;
    EXPECT_EQ(lines[i].id, 0u);
  }
  EXPECT_TRUE(lines[1].state & MF_SEPARATOR);
  EXPECT_TRUE(lines[7].state & MF_SEPARATOR);
  EXPECT_TRUE(shot);
}

TEST_F(ContextMenuTest, LinkMenuOfAnUnreadableLinkShowsEmptyValues) {
  WriteBytes(LinkPath(L"broken.lnk"), "not a shortcut at all");
  auto lines = ShowAndRead([&] { ShowLinkContextMenuOnPath(LinkPath(L"broken.lnk")); });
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
  ShowContextMenuOnPath(fixture_ / L"no such file.txt");
  ShowLinkContextMenuOnPath(fixture_ / L"no such link.lnk");
  PumpMessages(300);
  EXPECT_FALSE(menu_seen);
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
  ShowContextMenuOnPath(file);
  ASSERT_GE(delete_at, 2) << "the shell's Delete below the title line";
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(WaitFor([&] { return !FileExists(file); }, 5000)) << "confirmed: " << confirmed;
  EXPECT_TRUE(errors_.Messages().empty());
}

// ---- the right-click on an item of the open tray menu -----------------------

class TrayRightClickTest : public ContextMenuTest {
 protected:
  TTrayMenu& E() const { return *Form()->TrayMenu; }
  // Opens the tray menu; inside it, runs select (which picks the item the
  // right-click is about), sends WM_RBUTTONDOWN, and records which menus
  // were open while the handler ran. Then closes everything.
  struct Seen {
    size_t popups_during = 0;
    std::vector<MenuLine> innermost;
    bool tray_open_after = false;
  };
  Seen RightClickInTrayMenu(const std::function<void()>& select, const std::vector<UINT>& keys = {}) {
    Seen seen;
    std::vector<std::function<bool()>> steps;
    for (UINT key : keys)
      steps.push_back([key] {
        SendMenuKey(key);
        return true;
      });
    std::vector<std::function<bool()>> rest = {
        [&] {
          select();
          SendMessageW(Form()->Handle(), WM_RBUTTONDOWN, 0, 0);  // returns when a context menu closed
          seen.tray_open_after = FindOpenPopupMenu() != nullptr;
          return true;
        },
        // Runs inside the context menu's loop, when one is shown.
        [&] {
          seen.popups_during = OpenPopupMenus().size();
          if (HMENU menu = InnermostOpenMenu()) seen.innermost = ReadMenu(menu);
          if (seen.popups_during > 1) SendMenuKey(VK_ESCAPE);
          return true;
        },
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    for (int i = 0; i < 5; ++i)
      steps.push_back([] {
        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
        return true;
      });
    TimerScript script(steps, 120);
    Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
    PumpMessages(50);
    return seen;
  }
};

TEST_F(TrayRightClickTest, OnALinkOfTheLinksSubmenuShowsTheLinkMenu) {
  std::wstring target = fixture_.MakeFile(L"notes.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Notepad.lnk"), {target}));
  E().BuildLinksMenu();
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 1);
  ui::TMenuItem* link = Form()->MenuItemLinks->Item(0);
  // Up to "Links" from the bottom (Exit, Settings, Links), then into its
  // submenu: owner drawing paints the link highlighted.
  ui::TMenuItem* highlighted = nullptr;
  Seen seen = RightClickInTrayMenu([&] { highlighted = E().SelectedMenuItem; }, {VK_UP, VK_UP, VK_UP, VK_RIGHT});
  EXPECT_EQ(highlighted, link);
  ASSERT_EQ(seen.popups_during, 3u) << "the link menu opens over the tray menu and its Links submenu";
  ASSERT_GT(seen.innermost.size(), 8u);
  EXPECT_EQ(seen.innermost[0].text, L"Notepad properties :");
  EXPECT_EQ(seen.innermost[2].text, L"Target:\t" + target);
  EXPECT_TRUE(seen.tray_open_after);
}

// The shell's commands on a link named like a device would open the device:
// the right-click says why no menu comes, and the tray menu stays.
TEST_F(TrayRightClickTest, OnADeviceNamedLinkSaysWhyAndShowsNoMenu) {
  ASSERT_TRUE(WriteLink(LinkPath(L"Good.lnk"), {fixture_.MakeFile(L"notes.txt")}));
  ASSERT_TRUE(CopyUnderDeviceName(LinkPath(L"Good.lnk"), LinkPath(L"COM1.lnk")));
  DeleteFileW(LinkPath(L"Good.lnk").c_str());
  E().BuildLinksMenu();
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 1);
  ui::TMenuItem* link = Form()->MenuItemLinks->Item(0);
  ui::TMenuItem* highlighted = nullptr;
  Seen seen = RightClickInTrayMenu([&] { highlighted = E().SelectedMenuItem; }, {VK_UP, VK_UP, VK_UP, VK_RIGHT});
  EXPECT_EQ(highlighted, link);
  EXPECT_EQ(seen.popups_during, 2u) << "the tray menu and its Links submenu only";
  EXPECT_TRUE(seen.tray_open_after);
  EXPECT_EQ(errors_.Messages(),
            std::vector<std::wstring>{
                L"The item \"COM1\" cannot be opened: its file name is the name of a device on Windows."});
}

TEST_F(TrayRightClickTest, OnTheFixedItemsAndTheRootNothingHappens) {
  for (ui::TMenuItem* item : {Form()->MenuItemLinks, Form()->MenuItemSettings, Form()->MenuItemExit,
                              Form()->M->Items()}) {
    Seen seen = RightClickInTrayMenu([&] { E().SelectedMenuItem = item; });
    EXPECT_EQ(seen.popups_during, 1u) << ui::ToUtf8(item->Caption());
    EXPECT_TRUE(seen.tray_open_after) << "the tray menu stays open";
  }
}

TEST_F(TrayRightClickTest, OnADriveShowsItsObjectMenuTitledWithTheRoot) {
  // A top-level drive item like the root menu's, for Z: (the fixture's drive).
  auto drive = std::make_unique<TSpecialMenuItem>(L" (Z:)");
  TSpecialMenuItem* item = static_cast<TSpecialMenuItem*>(Form()->M->Items()->Insert(0, std::move(drive)));
  Seen seen = RightClickInTrayMenu([&] { E().SelectedMenuItem = item; });
  Form()->M->Items()->Delete(0);
  ASSERT_EQ(seen.popups_during, 2u);
  ASSERT_GE(seen.innermost.size(), 3u);
  EXPECT_EQ(seen.innermost[0].text, L"Z:\\");
  EXPECT_TRUE(seen.innermost[1].state & MF_SEPARATOR);
}

// A folder item whose guessed path names nothing (as inside a virtual folder)
// gets the menu of its own object from the folder that lists it, across
// "There is more..." items; a file item's folder is already that one.
TEST_F(TrayRightClickTest, ShellObjectItemsAskTheFolderThatListsThem) {
  StubContextMenu listing_menu({L"Listed object"});
  StubFolder listing(&listing_menu);
  StubContextMenu own_menu({L"Wrong object"});
  StubFolder own(&own_menu);
  UniquePidl relative = OneItemList(9);
  SharedPidl shared = MakeShared(std::move(relative));

  struct Case {
    const char* name;
    bool through_continuation;
    bool folder_item;
  } cases[] = {{"folder item", false, true}, {"folder item after There is more...", true, true},
               {"file item", false, false}};
  for (const Case& c : cases) {
    listing.asked.clear();
    own.asked.clear();
    {
      ui::TMenuItem root;  // stands for the root of the tray menu
      auto parent = std::make_unique<TSpecialMenuItem>(L"Entire Network (NW)");
      parent->ShellFolder = &listing;
      ui::TMenuItem* holder = root.Add(std::move(parent));
      if (c.through_continuation) holder = holder->Add(std::make_unique<ui::TMenuItem>(L"There is more..."));
      auto child = std::make_unique<TSpecialMenuItem>(L"Virtual Thing");
      child->RelativeIdList = shared;
      if (c.folder_item) {
        child->ShellFolder = &own;
        child->Add(PlaceholderItem());
      } else {
        child->ShellFolder = &listing;
      }
      TSpecialMenuItem* target = static_cast<TSpecialMenuItem*>(holder->Add(std::move(child)));
      Seen seen = RightClickInTrayMenu([&] { E().SelectedMenuItem = target; });
      EXPECT_EQ(seen.popups_during, 2u) << c.name;
      ASSERT_FALSE(seen.innermost.empty()) << c.name;
      EXPECT_EQ(seen.innermost[0].text, L"Virtual Thing:") << c.name;
      EXPECT_EQ(Texts(seen.innermost).back(), L"Listed object") << c.name;
      ASSERT_EQ(listing.asked.size(), 1u) << c.name;
      EXPECT_EQ(listing.asked[0], shared.get());
      EXPECT_TRUE(own.asked.empty()) << c.name;
    }
  }
  EXPECT_EQ(listing.refs_, 1u);
  EXPECT_EQ(own.refs_, 1u);
}

}  // namespace

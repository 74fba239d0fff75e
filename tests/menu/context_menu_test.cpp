// Item context menus: the guessed path of an item and the right-click on
// items of the open tray menu (the menus themselves: shell/context_menu_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "menu/TrayMenu.h"
#include "ui/Errors.h"
#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "menu/menu_fixture.h"
#include "shell/context_stubs.h"

using namespace linkstest;
using namespace testsupport;
using contexttest::OneItemList;
using contexttest::StubContextMenu;
using contexttest::StubFolder;

namespace {

std::unique_ptr<ui::TMenuItem> Item(const std::wstring& caption) {
  if (caption == menutext::ThereIsMore) return std::make_unique<TContinuationItem>(nullptr, ListingGroup::Files, 0);
  return std::make_unique<ui::TMenuItem>(caption);
}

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

// ---- the right-click on an item of the open tray menu -----------------------

class TrayRightClickTest : public LinksFormTest {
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
    // The menus' windows have gone, and what their closing posted is handled.
    WaitFor([] { return OpenPopupMenus().empty(); });
    WaitPostedHandled();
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
  Seen seen = RightClickInTrayMenu([&] { highlighted = E().SelectedMenuItem(); }, {VK_UP, VK_UP, VK_UP, VK_RIGHT});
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
  Seen seen = RightClickInTrayMenu([&] { highlighted = E().SelectedMenuItem(); }, {VK_UP, VK_UP, VK_UP, VK_RIGHT});
  EXPECT_EQ(highlighted, link);
  EXPECT_EQ(seen.popups_during, 2u) << "the tray menu and its Links submenu only";
  EXPECT_TRUE(seen.tray_open_after);
  EXPECT_EQ(errors_.Messages(),
            std::vector<std::wstring>{
                L"The item \"COM1\" cannot be opened: its file name is the name of a device on Windows."});
}

TEST_F(TrayRightClickTest, OnTheFixedItemsAndTheRootNothingHappens) {
  for (ui::TMenuItem* item :
       {Form()->MenuItemLinks, Form()->MenuItemSettings, Form()->MenuItemExit, Form()->M->Items()}) {
    Seen seen = RightClickInTrayMenu([&] { E().SetSelectedMenuItem(item); });
    EXPECT_EQ(seen.popups_during, 1u) << ui::ToUtf8(item->Caption());
    EXPECT_TRUE(seen.tray_open_after) << "the tray menu stays open";
  }
}

TEST_F(TrayRightClickTest, OnADriveShowsItsObjectMenuTitledWithTheRoot) {
  // A top-level drive item like the root menu's, for Z: (the fixture's drive).
  auto drive = std::make_unique<TFolderItem>(L" (Z:)");
  drive->ItemIdList = MakeShared(testsupport::ParseAbsolute(L"Z:\\"));
  ASSERT_TRUE(drive->ItemIdList);
  TShellObjectItem* item = static_cast<TShellObjectItem*>(Form()->M->Items()->Insert(0, std::move(drive)));
  Seen seen = RightClickInTrayMenu([&] { E().SetSelectedMenuItem(item); });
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
  } cases[] = {
      {"folder item", false, true}, {"folder item after There is more...", true, true}, {"file item", false, false}};
  for (const Case& c : cases) {
    listing.asked.clear();
    own.asked.clear();
    {
      ui::TMenuItem root;  // stands for the root of the tray menu
      auto parent = std::make_unique<TFolderItem>(L"Entire Network (NW)");
      parent->ShellFolder = &listing;
      auto* folder = static_cast<TFolderItem*>(root.Add(std::move(parent)));
      ui::TMenuItem* holder = folder;
      if (c.through_continuation)
        holder = holder->Add(std::make_unique<TContinuationItem>(folder, ListingGroup::Folders, 0));
      std::unique_ptr<TShellObjectItem> child;
      if (c.folder_item)
        child = std::make_unique<TFolderItem>(L"Virtual Thing");
      else
        child = std::make_unique<TShellObjectItem>(L"Virtual Thing");
      child->RelativeIdList = shared;
      if (c.folder_item) {
        child->ShellFolder = &own;
        child->Add(PlaceholderItem());
      } else {
        child->ShellFolder = &listing;
      }
      TShellObjectItem* target = static_cast<TShellObjectItem*>(holder->Add(std::move(child)));
      Seen seen = RightClickInTrayMenu([&] { E().SetSelectedMenuItem(target); });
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

// ---- the item under the cursor, the keyboard, and what is left on screen ----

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

std::vector<std::wstring> PlainTexts(const std::vector<MenuLine>& lines) {
  std::vector<std::wstring> out;
  for (const auto& line : lines) out.push_back(ui::StripFirstAmpersand(line.text));
  return out;
}

bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The popup menu window on top.
HWND InnermostPopupWindow() {
  auto popups = OpenPopupMenus();
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (std::find(popups.begin(), popups.end(), w) != popups.end()) return w;
  return nullptr;
}

// Real key presses (or releases), as the keyboard makes them.
void PressKeys(std::initializer_list<WORD> keys, bool release) {
  std::vector<INPUT> inputs;
  for (WORD vk : keys) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::function<bool()> Key(UINT vk) {
  return [vk] {
    SendMenuKey(vk);
    return true;
  };
}

class ItemContextMenuTest : public LinksFormTest {
 protected:
  TTrayMenu& E() const { return *Form()->TrayMenu; }
  // Opens the tray menu at (50, 50) and runs steps inside it, then presses
  // Escape until every menu is closed; returns once tracking has ended.
  void RunInTrayMenu(std::vector<std::function<bool()>> steps) {
    for (int i = 0; i < 6; ++i)
      steps.push_back([] {
        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
        return true;
      });
    TimerScript script(steps, 120);
    Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
    // The menus' windows have gone, and what their closing posted is handled.
    WaitFor([] { return OpenPopupMenus().empty(); });
    WaitPostedHandled();
  }
  // A folder item for the fixture folder at the top of the tray menu: the
  // engine fills it with the folder's files when it opens.
  void AddFixtureFolderItem() { Form()->M->Items()->Insert(0, menutest::FolderItemFor(fixture_.Path())); }
  void TearDown() override {
    if (Form()->M->Items()->Count() > 0 && (Form()->M->Items()->Item(0)->Caption() == fixture_.Path() ||
                                            Form()->M->Items()->Item(0)->Caption() == L"C:\\"))
      Form()->M->Items()->Delete(0);
    LinksFormTest::TearDown();
  }
};

// WM_MENURBUTTONUP names the item under the cursor by its menu and position:
// its menu comes, whatever was last painted highlighted; a menu that is not
// the tray menu's names nothing.
TEST_F(ItemContextMenuTest, RightButtonUpShowsTheMenuOfTheItemItNames) {
  ASSERT_TRUE(WriteLink(LinkPath(L"Alpha.lnk"), {fixture_.MakeFile(L"a.txt")}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Beta.lnk"), {fixture_.MakeFile(L"b.txt")}));
  E().BuildLinksMenu();
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 2);
  int beta = 0;
  ui::UniqueMenu foreign(CreatePopupMenu());
  AppendMenuW(foreign.get(), MF_STRING, 1, L"Not ours");

  ui::TMenuItem* highlighted = nullptr;
  size_t popups_after_foreign = 0, popups_during = 0;
  std::vector<MenuLine> innermost;
  RunInTrayMenu({Key(VK_UP), Key(VK_UP), Key(VK_UP), Key(VK_RIGHT),
                 [&] {
                   highlighted = E().SelectedMenuItem();
                   // The link that is not highlighted.
                   beta = highlighted == Form()->MenuItemLinks->Item(0) ? 1 : 0;
                   SendMessageW(Form()->Handle(), WM_MENURBUTTONUP, 0, reinterpret_cast<LPARAM>(foreign.get()));
                   popups_after_foreign = OpenPopupMenus().size();
                   SendMessageW(Form()->Handle(), WM_MENURBUTTONUP, beta,
                                reinterpret_cast<LPARAM>(Form()->MenuItemLinks->Handle()));
                   return true;
                 },
                 [&] {
                   popups_during = OpenPopupMenus().size();
                   if (HMENU menu = InnermostOpenMenu()) innermost = ReadMenu(menu);
                   SendMenuKey(VK_ESCAPE);
                   return true;
                 }});
  EXPECT_NE(highlighted, Form()->MenuItemLinks->Item(beta)) << "the item named is not the one last painted";
  EXPECT_EQ(popups_after_foreign, 2u) << "the tray menu and its Links submenu only";
  EXPECT_EQ(popups_during, 3u) << "the link menu opens over the tray menu and its Links submenu";
  ASSERT_FALSE(innermost.empty());
  EXPECT_EQ(innermost[0].text, Form()->MenuItemLinks->Item(beta)->Caption() + L" properties :");
  EXPECT_TRUE(OpenPopupMenus().empty()) << "no popup window of the tray menu is left on screen";
  EXPECT_TRUE(errors_.Messages().empty());
}

// The Apps key and Shift+F10 open the menu of the highlighted file of the
// innermost menu, at that item, with the shell's commands (Shift asks for
// the extended ones), never its "Rename", which needs a view of the folder;
// Escape leaves no popup window on screen once the tray menu has closed.
TEST_F(ItemContextMenuTest, KeyboardOpensTheMenuOfTheHighlightedItemAtTheItem) {
  fixture_.MakeFile(L"report.txt");
  AddFixtureFolderItem();
  struct Case {
    const char* name;
    bool shift_f10;
  } cases[] = {{"Apps", false}, {"Shift+F10", true}};
  for (const Case& c : cases) {
    RECT item_rect{}, menu_rect{};
    size_t popups_during = 0;
    std::vector<MenuLine> innermost;
    bool shot = false;
    RunInTrayMenu({Key(VK_DOWN), Key(VK_RIGHT),
                   [&] {
                     HMENU sub = InnermostOpenMenu();
                     GetMenuItemRect(nullptr, sub, 0, &item_rect);
                     if (!c.shift_f10) {
                       SendMenuKey(VK_APPS);
                     } else {
                       PressKeys({VK_SHIFT, VK_F10}, false);
                     }
                     return true;
                   },
                   [&] {
                     popups_during = OpenPopupMenus().size();
                     if (HMENU menu = InnermostOpenMenu()) innermost = ReadMenu(menu);
                     GetWindowRect(InnermostPopupWindow(), &menu_rect);
                     if (!c.shift_f10) shot = !SaveScreenshot(L"keyboard-context-menu").empty();
                     if (c.shift_f10) PressKeys({VK_F10, VK_SHIFT}, true);
                     SendMenuKey(VK_ESCAPE);
                     return true;
                   }});
    EXPECT_EQ(popups_during, 3u) << c.name;
    ASSERT_FALSE(innermost.empty()) << c.name;
    std::vector<std::wstring> texts = PlainTexts(innermost);
    EXPECT_EQ(texts[0], L"report.txt:") << c.name;
    EXPECT_TRUE(Has(texts, L"Delete") && Has(texts, L"Properties")) << c.name;
    EXPECT_FALSE(Has(texts, L"Rename")) << c.name;
    EXPECT_NEAR(menu_rect.left, item_rect.left, 4) << c.name << ": at the item, not at the cursor";
    EXPECT_NEAR(menu_rect.top, item_rect.bottom, 4) << c.name;
    EXPECT_TRUE(OpenPopupMenus().empty()) << c.name << ": no popup window is left on screen";
    if (!c.shift_f10) {
      EXPECT_TRUE(shot);
    }
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

std::wstring ClipboardFile() {
  std::wstring name;
  if (!OpenClipboard(nullptr)) return name;
  if (HANDLE drop = GetClipboardData(CF_HDROP)) {
    wchar_t path[MAX_PATH] = {};
    if (DragQueryFileW(static_cast<HDROP>(drop), 0, path, MAX_PATH)) name = path;
  }
  CloseClipboard();
  return name;
}

// Files in the root of C:, removed with the object.
class RootFiles {
 public:
  explicit RootFiles(std::vector<std::wstring> names) : names_(std::move(names)) {
    for (const std::wstring& name : names_) {
      HANDLE h = CreateFileW((L"C:\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
  ~RootFiles() {
    for (const std::wstring& name : names_) DeleteFileW((L"C:\\" + name).c_str());
  }
  RootFiles(const RootFiles&) = delete;
  RootFiles& operator=(const RootFiles&) = delete;

 private:
  std::vector<std::wstring> names_;
};

// A command chosen in an item's menu runs on the item's own file, and no
// menu is left open or on screen afterwards. With extensions hidden, a text
// file shows as "pwreport-N" beside a file named "pwreport-N": the path its
// captions spell ("C:" from the top-level item "C:\", then the caption)
// names the other file. (That the tray menu closes with its item's menu
// cannot be told apart under Wine, whose menu loops all end together.)
TEST_F(ItemContextMenuTest, ChosenCommandRunsOnTheItemsOwnFileAndLeavesNoMenu) {
  const std::wstring name = L"pwreport-" + std::to_wstring(GetCurrentProcessId());
  RootFiles files({name, name + L".txt"});
  testsupport::HiddenExtensions hidden;
  Form()->M->Items()->Insert(0, menutest::FolderItemFor(L"C:\\"));
  // The shell's Copy puts the file on the clipboard through OLE, which the
  // thread's set-up (the program's) has started.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  int copy_at = -1;
  bool chosen = false;
  int named = 0;
  std::vector<std::function<bool()>> steps = {Key(VK_DOWN), Key(VK_RIGHT), [&] {
                                                HMENU sub = InnermostOpenMenu();
                                                // The second item of that caption: the text file.
                                                int at = -1;
                                                for (int i = 0; i < GetMenuItemCount(sub); ++i) {
                                                  ui::TMenuItem* item = E().ItemAt(sub, i);
                                                  if (item && item->Caption() == name && ++named == 2) at = i;
                                                }
                                                if (at >= 0)
                                                  SendMessageW(Form()->Handle(), WM_MENURBUTTONUP, at,
                                                               reinterpret_cast<LPARAM>(sub));
                                                return true;
                                              }};
  for (int i = 0; i < 30; ++i)
    steps.push_back([&] {
      if (chosen) {
        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
        return true;
      }
      HMENU menu = InnermostOpenMenu();
      if (copy_at < 0) {
        auto texts = PlainTexts(ReadMenu(menu));
        auto it = std::find(texts.begin(), texts.end(), L"Copy");
        if (it == texts.end()) {
          SendMenuKey(VK_ESCAPE);
          return true;
        }
        copy_at = static_cast<int>(it - texts.begin());
      }
      if (GetMenuState(menu, copy_at, MF_BYPOSITION) & MF_HILITE) {
        SendMenuKey(VK_RETURN);
        chosen = true;
      } else {
        SendMenuKey(VK_DOWN);
      }
      return true;
    });
  TimerScript script(steps, 100);
  Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
  WaitFor([] { return OpenPopupMenus().empty() && IsClipboardFormatAvailable(CF_HDROP); });
  ASSERT_GE(copy_at, 2) << "the shell's Copy below the title line";
  EXPECT_TRUE(chosen);
  EXPECT_EQ(named, 2) << "both files show as " << ui::ToUtf8(name);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP)) << "Copy ran";
  EXPECT_EQ(ClipboardFile(), L"C:\\" + name + L".txt") << "on the item's own file";
  EXPECT_TRUE(OpenPopupMenus().empty()) << "no popup window of the tray menu is left on screen";
  EXPECT_TRUE(errors_.Messages().empty());
}

}  // namespace

namespace {

// The form's tray menu, as the tray icon opens it: a folder whose read
// outlasts the opening's wait shows "Reading...", then its items in place.
class FormFolderRead : public ItemContextMenuTest {};

TEST_F(FormFolderRead, ASlowReadShowsReadingThenItsItemsInPlace) {
  fixture_.MakeFile(L"a.txt");
  AddFixtureFolderItem();
  ui::TMenuItem* folder = Form()->M->Items()->Item(0);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  E().FolderReads().Read = [release](const TFolderReadRequest& request, TFolderReadResult& out) {
    WaitForSingleObject(release, 20000);
    return ReadFolderChildren(request, out);
  };
  std::wstring seen_reading, seen_after;
  std::vector<std::function<bool()>> steps = {Key(VK_DOWN), Key(VK_RIGHT), [&] {
                                                seen_reading = folder->Item(0)->Caption();
                                                SetEvent(release);
                                                return true;
                                              }};
  for (int i = 0; i < 30; ++i)
    steps.push_back([&] {
      if (seen_after.empty() && folder->Item(0)->Caption() == L"a.txt") seen_after = L"a.txt";
      return true;
    });
  RunInTrayMenu(steps);
  EXPECT_EQ(seen_reading, L"Reading...");
  EXPECT_EQ(seen_after, L"a.txt");
  E().FolderReads().Read = ReadFolderChildren;
  CloseHandle(release);
}
}  // namespace

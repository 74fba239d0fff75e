// Commands of an item's context menu, chosen in the open tray menu of the
// main form (the real engine, the real shell): they act on the object the
// item carries, and run once every menu has closed, so the window they open
// is in front and answers the first click.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "menu/menu_fixture.h"
#include "shell/context_stubs.h"
#include "ui/Strings.h"

using namespace linkstest;
using namespace testsupport;

namespace {

std::wstring FolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// Files made for a test, removed with the object.
class MadeFiles {
 public:
  MadeFiles() = default;
  ~MadeFiles() {
    for (const std::wstring& path : paths_) DeleteFileW(path.c_str());
  }
  MadeFiles(const MadeFiles&) = delete;
  MadeFiles& operator=(const MadeFiles&) = delete;
  std::wstring Make(const std::wstring& path, const std::string& bytes) {
    WriteBytes(path, bytes);
    paths_.push_back(path);
    return path;
  }

 private:
  std::vector<std::wstring> paths_;
};

// The position in menu of the item whose text, less its first "&", is text;
// -1 when there is none.
int PositionOf(HMENU menu, const std::wstring& text) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t buffer[260] = {};
    GetMenuStringW(menu, i, buffer, 260, MF_BYPOSITION);
    if (ui::StripFirstAmpersand(buffer) == text) return i;
  }
  return -1;
}

BOOL CALLBACK CollectDialog(HWND w, LPARAM lp) {
  if (IsWindowVisible(w) && ClassName(w) == L"#32770") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

// The visible dialog windows of the thread (a property sheet, a message box).
HWND ThreadDialog() {
  std::vector<HWND> dialogs;
  EnumThreadWindows(GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
  return dialogs.empty() ? nullptr : dialogs.front();
}

BOOL CALLBACK CollectText(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(WindowText(w));
  return TRUE;
}

// The texts of every control of a window, at any depth (a property sheet's
// page is a child dialog).
std::vector<std::wstring> ControlTexts(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// What was seen when the window a command opened first showed.
struct Opened {
  bool chosen = false;     // the command was chosen in the item's menu
  bool menu_seen = false;  // the item's context menu opened
  HWND dialog = nullptr;
  size_t popups = 0;        // menu windows on screen then
  bool foreground = false;  // the dialog was the foreground window
  std::vector<std::wstring> texts;
};

class ItemCommandsTest : public LinksFormTest {
 protected:
  TTrayMenu& E() const { return *Form()->TrayMenu; }

  // Opens the tray menu, goes down to the top-level item at position
  // top, into its submenu, onto the entry captioned file, opens its context
  // menu with the Apps key and chooses command there. answer runs once on the
  // dialog the command opens (it must close it); afterwards every menu still
  // open is closed.
  Opened ChooseItemCommand(int top, const std::wstring& file, const std::wstring& command,
                           const std::function<void(HWND)>& answer) {
    Opened seen;
    enum class Stage { Down, Into, ToFile, ToCommand, Dialog, Done } stage = Stage::Down;
    int downs = 0;
    HMENU folder_menu = nullptr;
    auto step = [&] {
      switch (stage) {
        case Stage::Down:
          SendMenuKey(VK_DOWN);
          if (++downs == top + 1) stage = Stage::Into;
          break;
        case Stage::Into:
          SendMenuKey(VK_RIGHT);
          stage = Stage::ToFile;
          break;
        case Stage::ToFile: {
          // Once the folder's read has ended, the file is there.
          if (!folder_menu && OpenPopupMenus().size() == 2) folder_menu = InnermostOpenMenu();
          int at = folder_menu ? PositionOf(folder_menu, file) : -1;
          if (at < 0) break;
          if (GetMenuState(folder_menu, at, MF_BYPOSITION) & MF_HILITE) {
            SendMenuKey(VK_APPS);
            stage = Stage::ToCommand;
          } else {
            SendMenuKey(VK_DOWN);
          }
          break;
        }
        case Stage::ToCommand: {
          if (OpenPopupMenus().size() != 3) break;
          seen.menu_seen = true;
          HMENU menu = InnermostOpenMenu();
          int at = PositionOf(menu, command);
          if (at < 0) {
            stage = Stage::Done;
            break;
          }
          if (GetMenuState(menu, at, MF_BYPOSITION) & MF_HILITE) {
            SendMenuKey(VK_RETURN);
            seen.chosen = true;
            stage = Stage::Dialog;
          } else {
            SendMenuKey(VK_DOWN);
          }
          break;
        }
        case Stage::Dialog:
          // Runs inside the dialog's own loop once it shows.
          if (HWND dialog = ThreadDialog()) {
            seen.dialog = dialog;
            seen.popups = OpenPopupMenus().size();
            seen.foreground = GetForegroundWindow() == dialog;
            seen.texts = ControlTexts(dialog);
            stage = Stage::Done;
            answer(dialog);
          }
          break;
        case Stage::Done:
          if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
          break;
      }
      return true;
    };
    std::vector<std::function<bool()>> steps(120, step);
    TimerScript script(steps, 80);
    Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
    WaitFor([&] { return script.Done() || (stage == Stage::Done && !FindOpenPopupMenu() && !ThreadDialog()); }, 20000);
    WaitPostedHandled();  // what the closing menus and dialog posted
    return seen;
  }

  // The position of the top-level item whose object is the folder at path.
  int TopLevelPosition(const std::wstring& path) const {
    ui::TMenuItem* root = Form()->M->Items();
    for (int i = 0; i < root->Count(); ++i) {
      auto* item = dynamic_cast<TShellObjectItem*>(root->Item(i));
      wchar_t item_path[MAX_PATH] = {};
      if (!item || !item->ItemIdList || !SHGetPathFromIDListW(item->ItemIdList.get(), item_path)) continue;
      // Wine ends the path of a junction such as Documents in a backslash.
      std::wstring found = item_path;
      if (found.size() > 3 && found.back() == L'\\') found.pop_back();
      if (ui::AsciiUpper(found) == ui::AsciiUpper(path)) return i;
    }
    return -1;
  }
};

void CancelSheet(HWND sheet) { PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0); }

// Documents as the desktop lists it (a top-level item) holds alpha.txt, and
// the desktop holds another alpha.txt: Properties shows the item's own file,
// and a file without a twin on the desktop gets its dialog too. The dialog is
// in front, with no menu left on screen.
TEST_F(ItemCommandsTest, PropertiesShowTheItemsOwnFile) {
  const std::wstring documents = FolderPath(CSIDL_PERSONAL), desktop = FolderPath(CSIDL_DESKTOPDIRECTORY);
  MadeFiles files;
  files.Make(documents + L"\\alpha.txt", "twenty-one bytes here");
  files.Make(desktop + L"\\alpha.txt", "six b.");
  files.Make(documents + L"\\readme.txt", "read me");
  E().BuildRootMenu();
  const int top = TopLevelPosition(documents);
  ASSERT_GE(top, 0) << "Documents is a top-level item";

  struct Case {
    std::wstring file;
    std::wstring size;
  } cases[] = {{L"alpha.txt", L"21 bytes"}, {L"readme.txt", L"7 bytes"}};
  for (const Case& c : cases) {
    Opened seen = ChooseItemCommand(top, c.file, L"Properties", CancelSheet);
    const std::string name = ui::ToUtf8(c.file);
    EXPECT_TRUE(seen.menu_seen) << name;
    EXPECT_TRUE(seen.chosen) << name;
    ASSERT_NE(seen.dialog, nullptr) << name << ": the Properties dialog opens";
    EXPECT_TRUE(Has(seen.texts, documents)) << name << ": its location is Documents";
    EXPECT_FALSE(Has(seen.texts, desktop)) << name << ": not the desktop";
    EXPECT_TRUE(Has(seen.texts, c.size)) << name << ": the size of the item's own file";
    EXPECT_EQ(seen.popups, 0u) << name << ": every menu has closed first";
    EXPECT_TRUE(seen.foreground) << name << ": the dialog is in front";
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

// Delete from an item's menu: the shell's confirmation comes once every menu
// has closed, in front, and the first click on its Yes deletes the file.
TEST_F(ItemCommandsTest, DeleteConfirmationAnswersTheFirstClick) {
  const std::wstring doomed = fixture_.MakeFile(L"doomed.txt", "bye");
  Form()->M->Items()->Insert(0, menutest::FolderItemFor(fixture_.Path()));
  Opened seen = ChooseItemCommand(0, L"doomed.txt", L"Delete", [](HWND dialog) {
    HWND yes = GetDlgItem(dialog, IDYES);
    if (!yes) yes = GetDlgItem(dialog, IDOK);
    if (yes) ClickAt(yes);
  });
  Form()->M->Items()->Delete(0);
  EXPECT_TRUE(seen.chosen);
  ASSERT_NE(seen.dialog, nullptr) << "the shell asks first";
  EXPECT_EQ(seen.popups, 0u) << "every menu has closed first";
  EXPECT_TRUE(seen.foreground) << "the confirmation is in front";
  EXPECT_TRUE(WaitFor([&] { return !FileExists(doomed); }, 5000)) << "the first click on Yes deleted the file";
  EXPECT_TRUE(errors_.Messages().empty());
}

// The shell's Rename needs a view of the folder: an item's menu never offers it.
TEST_F(ItemCommandsTest, RenameIsNotOffered) {
  fixture_.MakeFile(L"named.txt");
  Form()->M->Items()->Insert(0, menutest::FolderItemFor(fixture_.Path()));
  Opened seen = ChooseItemCommand(0, L"named.txt", L"Rename", CancelSheet);
  Form()->M->Items()->Delete(0);
  EXPECT_TRUE(seen.menu_seen) << "the item's menu opened";
  EXPECT_FALSE(seen.chosen) << "it has no Rename";
  EXPECT_EQ(seen.dialog, nullptr);
  EXPECT_TRUE(OpenPopupMenus().empty());
}

// A click on an item with a submenu (a folder item, a top-level item) runs
// the item's own object, by its absolute list, never the folder the item
// holds, which for a folder item is the folder itself and does not list it.
// (Under Wine the shell's execute call refuses every folder, "Invalid name",
// so the object here is a file: what is seen is which list the click ran.)
TEST_F(ItemCommandsTest, ClickOnAnItemWithASubmenuRunsItsAbsoluteList) {
  const std::wstring file = fixture_.MakeFile(L"pwclicked.txt", "clicked");
  contexttest::StubContextMenu held_menu({L"Held folder's object"}, 0);
  contexttest::StubFolder held(&held_menu);
  {
    TFolderItem item(L"pwclicked.txt");
    item.ItemIdList = MakeShared(ParseAbsolute(file));
    ASSERT_TRUE(item.ItemIdList);
    item.ShellFolder = &held;
    item.RelativeIdList = MakeShared(contexttest::OneItemList(5));
    item.Add(PlaceholderItem());
    TTrayMenu::RunObjectItem(nullptr, &item);
  }
  EXPECT_TRUE(held_menu.invoked.empty()) << "nothing of the folder the item holds";
  EXPECT_EQ(held.refs_, 1u);
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"pwclicked.txt").empty(); }, 10000)) << "the item's own file opened";
  EXPECT_TRUE(CloseWindowsTitled(L"pwclicked.txt"));
  EXPECT_TRUE(errors_.Messages().empty());
}

}  // namespace

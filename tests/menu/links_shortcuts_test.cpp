// Shortcuts to folders and Internet shortcuts in the Links submenu: a
// shortcut whose target is a folder (any shell folder) cascades into the
// target's entries and opens the link when clicked; a missing target says so
// in its submenu and on a click; Internet shortcuts are listed with the links
// and opened by the shell; and a right-click shows the menu of the link file,
// the Internet shortcut or the links subfolder itself.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

using namespace linkstest;
using namespace testsupport;

namespace {

using Names = std::vector<std::wstring>;

Names Captions(const ui::TMenuItem* item) {
  Names out;
  for (int i = 0; i < item->Count(); ++i) out.push_back(item->Item(i)->Caption());
  return out;
}

// What an entry of the Links submenu is, by its class.
std::wstring KindOf(const ui::TMenuItem* item) {
  if (dynamic_cast<const TFolderShortcutItem*>(item)) return L"folder shortcut";
  if (dynamic_cast<const TLinkItem*>(item)) return L"link";
  if (dynamic_cast<const TLinkFolderItem*>(item)) return L"links folder";
  return L"other";
}

ui::TMenuItem* Entry(ui::TMenuItem* item, const std::wstring& caption) {
  for (int i = 0; i < item->Count(); ++i)
    if (item->Item(i)->Caption() == caption) return item->Item(i);
  return nullptr;
}

// A shortcut to the shell object list (any object, also one outside the
// file system), written through the shell's link object.
bool WriteLinkToList(const std::wstring& file, const ITEMIDLIST* list) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetIDList(list);
  ui::ComPtr<IPersistFile> persist;
  return SUCCEEDED(link.As(&persist)) && SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

// An Internet shortcut file with the given lines.
void WriteUrl(const std::wstring& file, const std::string& lines) { WriteBytes(file, lines); }

bool SameList(const ITEMIDLIST* a, const ITEMIDLIST* b) { return a && b && ILIsEqual(a, b); }

// A real click of the left button at a point of the screen, as the mouse
// makes it.
void MouseClickAt(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// The entries of the Links submenu built from the real links folder.
class LinksShortcutsMenuTest : public LinksMenuHostTest {
 protected:
  ui::TMenuItem* Links() const { return Form()->MenuItemLinks; }
};

// In the tray menu of the main form, the real engine and shell.
class LinksShortcutsTest : public LinksFormTest {
 protected:
  TTrayMenu& E() const { return *Form()->TrayMenu; }
  ui::TMenuItem* Links() const { return Form()->MenuItemLinks; }

  // Opens the tray menu and runs step on a timer inside it, again and again
  // until it returns true; then Escape closes what is still open. Returns
  // once tracking has ended and the menus' windows have gone.
  void InTrayMenu(const std::function<bool()>& step) {
    bool done = false;
    auto tick = [&] {
      if (!done)
        done = step();
      else if (FindOpenPopupMenu())
        SendMenuKey(VK_ESCAPE);
      return true;
    };
    std::vector<std::function<bool()>> steps(150, tick);
    TimerScript script(steps, 80);
    Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
    WaitFor([&] { return done && OpenPopupMenus().empty() && !E().TrayMenuOpen(); }, 20000);
    EXPECT_TRUE(done) << "the steps inside the menu ran to their end";
    WaitPostedHandled();
  }

  // One step of the way onto the entry at position of the Links submenu:
  // into the submenu from the tray menu, then down until it is highlighted.
  // True once it is.
  bool OntoLinksEntry(int position) {
    if (OpenPopupMenus().empty()) return false;
    HMENU links = Links()->Handle();
    if (OpenPopupMenus().size() == 1) {
      if (entered_) return false;  // the submenu is on its way
      // The tray menu ends in Links, Settings, Exit.
      for (int i = 0; i < 3; ++i) SendMenuKey(VK_UP);
      SendMenuKey(VK_RIGHT);
      entered_ = true;
      return false;
    }
    if (GetMenuState(links, position, MF_BYPOSITION) & MF_HILITE) return true;
    SendMenuKey(VK_DOWN);
    return false;
  }
  bool entered_ = false;
};

}  // namespace

// Shortcuts to a folder, a drive and Control Panel (a folder outside the
// file system, known only by its identifier list) are folder shortcuts, at
// the top and in a subfolder: a folder item of the target's absolute list,
// not yet bound, with one placeholder and the link's click; shortcuts to a
// file and unreadable ones stay links. Sorted with the links, captioned
// without ".lnk", with and without icons, built at once or on first need.
TEST_F(LinksShortcutsMenuTest, ShortcutsToFoldersAreFolderItemsOfTheirTarget) {
  const std::wstring folder = fixture_.MakeDir(L"Target");
  const std::wstring file = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"To a folder.lnk"), {folder}));
  ASSERT_TRUE(WriteLink(LinkPath(L"To a file.lnk"), {file}));
  ASSERT_TRUE(WriteLink(LinkPath(L"To the drive.lnk"), {L"C:\\"}));
  UniquePidl controls;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, controls.put()), S_OK);
  ASSERT_TRUE(WriteLinkToList(LinkPath(L"Controls.lnk"), controls.get()));
  WriteBytes(LinkPath(L"broken.lnk"), "not a shortcut");
  ASSERT_TRUE(CreateDirectoryW(LinkPath(L"Sub").c_str(), nullptr));
  ASSERT_TRUE(WriteLink(LinkPath(L"Sub\\Nested.lnk"), {folder}));

  const struct {
    const wchar_t* caption;
    const wchar_t* kind;
    const wchar_t* link_file;
    const wchar_t* target;  // a path, or empty for Control Panel
  } expected[] = {
      {L"broken", L"link", L"broken.lnk", nullptr},
      {L"Controls", L"folder shortcut", L"Controls.lnk", L""},
      {L"To a file", L"link", L"To a file.lnk", nullptr},
      {L"To a folder", L"folder shortcut", L"To a folder.lnk", folder.c_str()},
      {L"To the drive", L"folder shortcut", L"To the drive.lnk", L"C:\\"},
  };
  const struct {
    const char* name;
    bool icons, on_first_need;
  } builds[] = {{"no icons", false, false}, {"icons", true, false}, {"icons on first need", true, true}};
  for (const auto& build : builds) {
    SCOPED_TRACE(build.name);
    host_->Options.ShowIcons = build.icons;
    E().SetIconsOnFirstNeed(build.on_first_need);
    E().BuildRootMenu();
    E().BuildLinksMenu();
    E().EnsureIcons();
    ASSERT_EQ(Captions(Links()),
              (Names{L"Sub", L"broken", L"Controls", L"To a file", L"To a folder", L"To the drive"}));
    for (const auto& e : expected) {
      SCOPED_TRACE(ui::ToUtf8(e.caption));
      ui::TMenuItem* item = Entry(Links(), e.caption);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(KindOf(item), e.kind);
      ASSERT_NE(LinkPathOf(item), nullptr);
      EXPECT_EQ(*LinkPathOf(item), LinkPath(e.link_file));
      EXPECT_TRUE(item->OnClick);
      EXPECT_TRUE(item->OwnerDraw());
      if (build.icons) EXPECT_NE(IconOf(item), menutext::NoIcon);
      auto* shortcut = dynamic_cast<TFolderShortcutItem*>(item);
      if (!shortcut) {
        EXPECT_EQ(item->Count(), 0);
        continue;
      }
      EXPECT_TRUE(Unfilled(shortcut)) << "filled when it opens";
      EXPECT_FALSE(shortcut->ShellFolder) << "bound on first use";
      UniquePidl target = *e.target ? ParseAbsolute(e.target) : UniquePidl(ILClone(controls.get()));
      EXPECT_TRUE(SameList(shortcut->ItemIdList.get(), target.get())) << "the target's absolute list";
    }
    ui::TMenuItem* nested = Entry(Entry(Links(), L"Sub"), L"Nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(KindOf(nested), L"folder shortcut");
  }
  EXPECT_TRUE(errors_.Messages().empty()) << (errors_.Messages().empty() ? "" : ui::ToUtf8(errors_.Messages()[0]));
}

// Internet shortcuts are listed with the links, sorted among them, captioned
// without ".url", with the shell's icon of the file; a folder named like one
// is not listed. A click hands the file to the shell, which opens it with its
// class's command: Notepad on the file here. (Wine's own command, its
// browser's, opens nothing for a file: address under Wine 8; Windows opens
// the address.)
TEST_F(LinksShortcutsMenuTest, InternetShortcutsAreListedWithTheLinksAndOpenedByTheShell) {
  ASSERT_TRUE(WriteLink(LinkPath(L"b link.lnk"), {fixture_.MakeFile(L"t.txt")}));
  WriteUrl(LinkPath(L"a pw site.url"), "[InternetShortcut]\r\nURL=https://example.invalid/\r\n");
  WriteUrl(LinkPath(L"C site.URL"), "[InternetShortcut]\r\nURL=https://example.invalid/c\r\n");
  ASSERT_TRUE(CreateDirectoryW(LinkPath(L"folder.url").c_str(), nullptr));
  OpenCommand opens(L"InternetShortcut", L"notepad.exe \"%1\"");
  ASSERT_TRUE(opens.Made());
  host_->Options.ShowIcons = true;
  E().BuildLinksMenu();

  ASSERT_EQ(Captions(Links()), (Names{L"a pw site", L"b link", L"C site"}));
  const std::wstring files[] = {L"a pw site.url", L"b link.lnk", L"C site.URL"};
  for (int i = 0; i < 3; ++i) {
    ui::TMenuItem* item = Links()->Item(i);
    SCOPED_TRACE(ui::ToUtf8(item->Caption()));
    EXPECT_EQ(KindOf(item), L"link");
    EXPECT_EQ(dynamic_cast<TLinkItem*>(item)->LinkPath, LinkPath(files[i]));
    EXPECT_TRUE(item->OnClick);
  }
  SHFILEINFOW sfi{};
  SHGetFileInfoW(LinkPath(L"a pw site.url").c_str(), 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX);
  EXPECT_EQ(IconOf(Links()->Item(0)), sfi.iIcon) << "the shell's icon of the file";

  Links()->Item(0)->Click();
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"a pw site.url").empty(); }, 15000))
      << "the shell opened the Internet shortcut file";
  EXPECT_TRUE(CloseWindowsTitled(L"a pw site.url"));
  EXPECT_TRUE(errors_.Messages().empty()) << (errors_.Messages().empty() ? "" : ui::ToUtf8(errors_.Messages()[0]));
}

// An Internet shortcut the shell could not open says why on a click: one
// without an address, one that cannot be read (held open by another opener
// that shares nothing).
TEST_F(LinksShortcutsMenuTest, AnInternetShortcutWithoutAnAddressOrUnreadableSaysWhy) {
  WriteUrl(LinkPath(L"no address.url"), "[InternetShortcut]\r\nIconIndex=0\r\n");
  WriteUrl(LinkPath(L"held.url"), "[InternetShortcut]\r\nURL=https://example.invalid/\r\n");
  E().BuildLinksMenu();
  ASSERT_EQ(Captions(Links()), (Names{L"held", L"no address"}));
  ui::UniqueFile holder(
      CreateFileW(LinkPath(L"held.url").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  const struct {
    int position;
    std::wstring message;
  } cases[] = {
      {0, InternetShortcutUnreadable(L"held", ui::SysErrorMessage(ERROR_SHARING_VIOLATION) + L".")},
      {1, InternetShortcutWithoutAddress(L"no address")},
  };
  for (const auto& c : cases) {
    const size_t before = errors_.Messages().size();
    Links()->Item(c.position)->Click();
    EXPECT_TRUE(WaitPostedHandled());
    ASSERT_EQ(errors_.Messages().size(), before + 1);
    EXPECT_EQ(errors_.Messages().back(), c.message);
  }
}

// A shortcut to a folder that has gone (its header says the target was a
// folder, as Windows writes it): still a folder shortcut, whose submenu says
// "Not available" with the system's reason once opened, and whose click says
// which target is missing. One to a file that has gone stays a link.
TEST_F(LinksShortcutsMenuTest, AShortcutToAFolderThatIsGoneIsNotAvailableAndSaysWhich) {
  const std::wstring gone = fixture_.MakeDir(L"Gone");
  const std::wstring gone_file = fixture_.MakeFile(L"gone.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"Gone.lnk"), {gone}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Gone file.lnk"), {gone_file}));
  // The target's attributes in the header, which Wine leaves empty.
  for (const auto& [file, attributes] :
       {std::pair{L"Gone.lnk", FILE_ATTRIBUTE_DIRECTORY}, std::pair{L"Gone file.lnk", FILE_ATTRIBUTE_ARCHIVE}}) {
    std::string bytes = FileBytes(LinkPath(file));
    ASSERT_GE(bytes.size(), 0x4Cu);
    memcpy(bytes.data() + 0x18, &attributes, sizeof(DWORD));
    WriteBytes(LinkPath(file), bytes);
  }
  ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
  ASSERT_TRUE(DeleteFileW(gone_file.c_str()));
  E().BuildLinksMenu();
  EXPECT_EQ(KindOf(Entry(Links(), L"Gone file")), L"link");
  auto* shortcut = dynamic_cast<TFolderShortcutItem*>(Entry(Links(), L"Gone"));
  ASSERT_NE(shortcut, nullptr);

  E().FolderReads().WaitMs = 10000;  // the fill waits for the read's end
  E().FillFolderMenu(shortcut);
  ASSERT_EQ(shortcut->Count(), 1);
  auto* failed = dynamic_cast<TPlaceholderItem*>(shortcut->Item(0));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->CurrentState(), TPlaceholderItem::State::NotAvailable);
  EXPECT_EQ(failed->Caption(), L"Not available");
  EXPECT_FALSE(failed->Hint.empty()) << "the system's reason";

  shortcut->Click();
  EXPECT_TRUE(WaitPostedHandled());
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{ShortcutTargetMissing(gone)});
}

// Opened in the tray menu, a folder shortcut's submenu lists its target's
// entries (folders first); type-ahead works inside it: a letter that one
// entry starts with chooses that entry, which opens. (The links watcher may
// rebuild the submenu before the menu opens and after it closes: the items
// are looked up and read while it is open.)
TEST_F(LinksShortcutsTest, AFolderShortcutOpensIntoItsTargetWhereTypeAheadWorks) {
  const std::wstring target = fixture_.MakeDir(L"Shelf");
  fixture_.MakeDir(L"Shelf\\inner");
  for (const wchar_t* name : {L"apple.txt", L"banana.txt", L"cherry pick.txt"})
    WriteBytes(target + L"\\" + name, "fruit");
  ASSERT_TRUE(WriteLink(LinkPath(L"Shelf.lnk"), {target}));
  E().BuildLinksMenu();

  Names shown, kinds;
  size_t popups = 0;
  enum class Stage { Onto, Open, Type } stage = Stage::Onto;
  InTrayMenu([&] {
    auto* shortcut = dynamic_cast<TFolderShortcutItem*>(Entry(Links(), L"Shelf"));
    if (!shortcut) return true;
    switch (stage) {
      case Stage::Onto:
        if (OntoLinksEntry(shortcut->MenuIndex())) {
          SendMenuKey(VK_RIGHT);
          stage = Stage::Open;
        }
        return false;
      case Stage::Open:
        if (OpenPopupMenus().size() != 3 || Unfilled(shortcut) || E().FolderReads().Has(shortcut->Command()))
          return false;
        popups = OpenPopupMenus().size();
        shown = Captions(shortcut);
        for (int i = 0; i < shortcut->Count(); ++i) kinds.push_back(KindName(shortcut->Item(i)));
        PostMessageW(FindOpenPopupMenu(), WM_CHAR, L'c', 1);
        stage = Stage::Type;
        return false;
      case Stage::Type: return true;
    }
    return true;
  });
  EXPECT_EQ(popups, 3u) << "the tray menu, Links and the target's entries";
  std::string listed;
  for (const auto& n : shown) listed += "[" + ui::ToUtf8(n) + "]";
  ASSERT_EQ(shown.size(), 4u) << listed;
  EXPECT_EQ(shown[0], L"inner");
  EXPECT_EQ(kinds, (Names{L"folder", L"object", L"object", L"object"}));
  EXPECT_EQ(shown[3].rfind(L"cherry pick", 0), 0u);
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"cherry pick.txt").empty(); }, 15000))
      << "the entry typed for opened in Notepad";
  EXPECT_TRUE(CloseWindowsTitled(L"cherry pick.txt"));
  EXPECT_TRUE(errors_.Messages().empty()) << (errors_.Messages().empty() ? "" : ui::ToUtf8(errors_.Messages()[0]));
}

// A real click of the mouse on a folder shortcut (an item with a submenu)
// closes the menus and opens the link: the shell opens its target folder,
// with the folder open command this test sets.
TEST_F(LinksShortcutsTest, AMouseClickOnAFolderShortcutOpensTheLink) {
  const std::wstring target = fixture_.MakeDir(L"Clicked folder");
  const std::wstring marker = L"pw clicked shortcut marker.txt";
  WriteBytes(target + L"\\" + marker, "marker");
  ASSERT_TRUE(WriteLink(LinkPath(L"Clicked.lnk"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Plain.lnk"), {fixture_.MakeFile(L"plain.txt")}));
  // The shell opens a folder with this command: Notepad on the marker file
  // inside it. (Without one, Wine's shell says no program is configured.)
  OpenCommand opens(L"Folder", L"notepad.exe \"%1\\" + marker + L"\"");
  ASSERT_TRUE(opens.Made());
  E().BuildLinksMenu();
  ASSERT_NE(dynamic_cast<TFolderShortcutItem*>(Entry(Links(), L"Clicked")), nullptr);

  bool clicked = false;
  InTrayMenu([&] {
    auto* shortcut = dynamic_cast<TFolderShortcutItem*>(Entry(Links(), L"Clicked"));
    ui::TMenuItem* plain = Entry(Links(), L"Plain");
    if (!clicked) {
      if (!shortcut || !plain) return true;
      // Onto the other entry, then a click on the shortcut.
      if (!OntoLinksEntry(plain->MenuIndex())) return false;
      RECT rc{};
      if (!GetMenuItemRect(nullptr, Links()->Handle(), shortcut->MenuIndex(), &rc)) return false;
      MouseClickAt(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
      clicked = true;
      return false;
    }
    return !E().TrayMenuOpen();
  });
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(WaitFor([&] { return !WindowsTitled(marker).empty(); }, 15000)) << "the link's folder opened";
  EXPECT_TRUE(CloseWindowsTitled(marker));
  // Wine's shell opens a shortcut to a folder and still reports that it
  // found no program for it (as for any link to a folder, clicked or chosen);
  // nothing of the program's own refusals comes.
  for (const std::wstring& message : errors_.Messages())
    EXPECT_EQ(message, L"\"Clicked\" cannot be opened: " + ui::SysErrorMessage(ERROR_NO_ASSOCIATION) + L".");
}

// The context menus of the Links submenu's entries, opened with the Apps key
// on the highlighted entry: a link's and a folder shortcut's are the link
// menu of the link file (not the target's menu), an Internet shortcut's and a
// links subfolder's the shell's menu of that file or folder itself.
TEST_F(LinksShortcutsTest, TheContextMenuOfAnEntryIsOfItsOwnFileOrFolder) {
  const std::wstring target = fixture_.MakeDir(L"Target");
  ASSERT_TRUE(WriteLink(LinkPath(L"Folder link.lnk"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"File link.lnk"), {fixture_.MakeFile(L"t.txt")}));
  WriteUrl(LinkPath(L"Site.url"), "[InternetShortcut]\r\nURL=https://example.invalid/\r\n");
  ASSERT_TRUE(CreateDirectoryW(LinkPath(L"Subfolder").c_str(), nullptr));
  E().BuildLinksMenu();
  ASSERT_EQ(Captions(Links()), (Names{L"Subfolder", L"File link", L"Folder link", L"Site"}));

  const struct {
    const wchar_t* caption;
    std::wstring title;
  } cases[] = {
      {L"Subfolder", L"Subfolder:"},
      {L"File link", L"File link properties :"},
      {L"Folder link", L"Folder link properties :"},
      {L"Site", L"Site.url:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.caption));
    const int position = Entry(Links(), c.caption)->MenuIndex();
    entered_ = false;
    std::vector<MenuLine> lines;
    bool asked = false;
    InTrayMenu([&] {
      if (!asked) {
        if (!OntoLinksEntry(position)) return false;
        SendMenuKey(VK_APPS);
        asked = true;
        return false;
      }
      if (OpenPopupMenus().size() < 3) return false;
      if (HMENU menu = InnermostOpenMenu()) lines = ReadMenu(menu);
      return true;
    });
    ASSERT_FALSE(lines.empty()) << "a menu opened over the tray menu and Links";
    EXPECT_EQ(lines[0].text, c.title);
    if (std::wstring(c.caption) == L"Folder link") {
      // The link menu names the link's target among its property lines.
      bool names_target = false;
      for (const MenuLine& line : lines) names_target |= line.text.find(target) != std::wstring::npos;
      EXPECT_TRUE(names_target);
    }
  }
  EXPECT_TRUE(errors_.Messages().empty()) << (errors_.Messages().empty() ? "" : ui::ToUtf8(errors_.Messages()[0]));
}

// The Links submenu's subfolders: each subfolder of the links folder is a
// submenu of its own, to any depth, folders first and each group sorted; a
// folder that cannot be listed says why, a folder leading back up the tree
// is left out; and a link shows its target's icon, a folder's for a folder.
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "ui/Errors.h"

using namespace linkstest;
using namespace testsupport;

namespace {

using Names = std::vector<std::wstring>;

Names Captions(const ui::TMenuItem* item) {
  Names out;
  for (int i = 0; i < item->Count(); ++i) out.push_back(item->Item(i)->Caption());
  return out;
}

// What each entry is, by its class: "folder" (a links subfolder), "link",
// "Empty", "NotAvailable" or "other".
Names Kinds(const ui::TMenuItem* item) {
  Names out;
  for (int i = 0; i < item->Count(); ++i) {
    const ui::TMenuItem* entry = item->Item(i);
    if (dynamic_cast<const TLinkFolderItem*>(entry)) {
      out.push_back(L"folder");
    } else if (dynamic_cast<const TLinkItem*>(entry)) {
      out.push_back(L"link");
    } else if (auto* placeholder = dynamic_cast<const TPlaceholderItem*>(entry)) {
      out.push_back(placeholder->CurrentState() == TPlaceholderItem::State::Empty          ? L"Empty"
                    : placeholder->CurrentState() == TPlaceholderItem::State::NotAvailable ? L"NotAvailable"
                                                                                           : L"other");
    } else {
      out.push_back(L"other");
    }
  }
  return out;
}

// The entry of item captioned caption, or null.
ui::TMenuItem* Entry(ui::TMenuItem* item, const std::wstring& caption) {
  for (int i = 0; i < item->Count(); ++i)
    if (item->Item(i)->Caption() == caption) return item->Item(i);
  return nullptr;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A symbolic link to a folder, made with the system's ln (Wine's
// CreateSymbolicLinkW makes none), removed by the object with rm (Wine
// removes no link to a folder, and emptying the links folder must not walk
// into what it points at).
class UnixFolderLink {
 public:
  UnixFolderLink(const std::wstring& folder, const std::wstring& name, const std::wstring& target)
      : folder_(folder), name_(name) {
    made_ = MakeUnixLink(folder, name, target);
  }
  ~UnixFolderLink() {
    if (made_) RemoveUnixLink(folder_, name_);
  }
  bool Made() const { return made_; }
  std::wstring Path() const { return folder_ + L"\\" + name_; }

 private:
  std::wstring folder_, name_;
  bool made_ = false;
};

class LinksSubfoldersTest : public LinksMenuHostTest {
 protected:
  // A link in the links folder (relative names a subfolder) to the fixture
  // file target.
  void Link(const std::wstring& relative, const std::wstring& target) {
    ASSERT_TRUE(WriteLink(LinkPath(relative), {target})) << ui::ToUtf8(relative);
  }
  void Folder(const std::wstring& relative) {
    ASSERT_TRUE(CreateDirectoryW(LinkPath(relative).c_str(), nullptr)) << ui::ToUtf8(relative);
  }
  ui::TMenuItem* Links() const { return Form()->MenuItemLinks; }
};

// Two levels below the links folder, links in each level: every level lists
// its subfolders (as submenus) before its links, each group sorted in the
// order of the options; an empty subfolder shows "Empty...".
TEST_F(LinksSubfoldersTest, SubfoldersAreSubmenusToAnyDepthFoldersFirstEachSorted) {
  const std::wstring target = fixture_.MakeFile(L"t.txt");
  for (const wchar_t* name : {L"b.lnk", L"A.lnk", L"item 10.lnk", L"item 9.lnk"}) Link(name, target);
  Folder(L"Work");
  Folder(L"archive");
  Folder(L"Folder 10");
  Folder(L"Folder 9");
  for (const wchar_t* name : {L"Work\\zeta.lnk", L"Work\\Alpha.lnk"}) Link(name, target);
  Folder(L"Work\\Deeper");
  Folder(L"Work\\deep");
  Link(L"Work\\Deeper\\last.lnk", target);
  Link(L"Work\\Deeper\\First.lnk", target);
  WriteBytes(LinkPath(L"Work\\Deeper\\notes.txt"), "not a link");

  const struct {
    bool logical;
    Names top;
  } cases[] = {
      {false, {L"archive", L"Folder 10", L"Folder 9", L"Work", L"A", L"b", L"item 10", L"item 9"}},
      {true, {L"archive", L"Folder 9", L"Folder 10", L"Work", L"A", L"b", L"item 9", L"item 10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logical ? "logical order" : "locale order");
    host_->Options.SortLikeExplorer = c.logical;
    E().BuildLinksMenu();
    ASSERT_EQ(Captions(Links()), c.top);
    EXPECT_EQ(Kinds(Links()), (Names{L"folder", L"folder", L"folder", L"folder", L"link", L"link", L"link", L"link"}));
    EXPECT_TRUE(E().LinksMenuInOrder());

    ui::TMenuItem* work = Entry(Links(), L"Work");
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(dynamic_cast<TLinkFolderItem*>(work)->FolderPath, LinkPath(L"Work"));
    EXPECT_FALSE(work->OnClick) << "a folder opens its submenu, nothing else";
    ASSERT_EQ(Captions(work), (Names{L"deep", L"Deeper", L"Alpha", L"zeta"}));
    EXPECT_EQ(Kinds(work), (Names{L"folder", L"folder", L"link", L"link"}));
    EXPECT_EQ(dynamic_cast<TLinkItem*>(Entry(work, L"zeta"))->LinkPath, LinkPath(L"Work\\zeta.lnk"));

    ui::TMenuItem* deeper = Entry(work, L"Deeper");
    ASSERT_EQ(Captions(deeper), (Names{L"First", L"last"}));
    EXPECT_EQ(Kinds(deeper), (Names{L"link", L"link"}));
    EXPECT_EQ(dynamic_cast<TLinkItem*>(deeper->Item(0))->LinkPath, LinkPath(L"Work\\Deeper\\First.lnk"));
    EXPECT_TRUE(deeper->Item(0)->OnClick);

    for (ui::TMenuItem* empty : {Entry(work, L"deep"), Entry(Links(), L"archive")}) {
      EXPECT_EQ(Kinds(empty), Names{L"Empty"}) << ui::ToUtf8(empty->Caption());
      EXPECT_FALSE(empty->Item(0)->OnClick);
    }
    // Every submenu is owner-drawn once built, to the deepest.
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoW(deeper->Handle(), 0, TRUE, &mii));
    EXPECT_TRUE(mii.fType & MFT_OWNERDRAW);
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

// A subfolder that leads back to the links folder or to a folder between
// (a folder link, told by the folder it reaches, not by its name) is left
// out; one that leads elsewhere, also to a folder shown elsewhere in the
// tree, is a submenu like any other.
TEST_F(LinksSubfoldersTest, AFolderLinkBackUpTheTreeIsLeftOutOthersAreShown) {
  const std::wstring target = fixture_.MakeFile(L"t.txt");
  Folder(L"Sub");
  Folder(L"Sub\\Inner");
  Folder(L"Other");
  Link(L"top.lnk", target);
  Link(L"Sub\\Inner\\inner.lnk", target);
  Link(L"Other\\other.lnk", target);
  const std::wstring unix_links = UnixPathOf(GetLinksDir());
  ASSERT_FALSE(unix_links.empty()) << "under Wine";
  UnixFolderLink to_top(LinkPath(L"Sub\\Inner"), L"Back to the top", unix_links);
  UnixFolderLink to_parent(LinkPath(L"Sub\\Inner"), L"Up one", unix_links + L"/Sub");
  UnixFolderLink to_itself(LinkPath(L"Sub\\Inner"), L"Itself", L".");
  UnixFolderLink to_sibling(LinkPath(L"Sub"), L"Alias of Other", unix_links + L"/Other");
  ASSERT_TRUE(to_top.Made() && to_parent.Made() && to_itself.Made() && to_sibling.Made());

  E().BuildLinksMenu();
  ASSERT_EQ(Captions(Links()), (Names{L"Other", L"Sub", L"top"}));
  ui::TMenuItem* sub = Entry(Links(), L"Sub");
  ASSERT_EQ(Captions(sub), (Names{L"Alias of Other", L"Inner"}));
  EXPECT_EQ(Captions(sub->Item(0)), Names{L"other"});
  EXPECT_EQ(Kinds(sub->Item(0)), Names{L"link"});
  ui::TMenuItem* inner = Entry(sub, L"Inner");
  EXPECT_EQ(Captions(inner), Names{L"inner"}) << "the three links back up the tree are left out";
  EXPECT_TRUE(errors_.Messages().empty());
}

// A subfolder the system cannot list: a disabled "Not available" entry with
// the system's reason as its hint. The folder made here lies deeper than a
// Unix path can reach (4,096 bytes), which Wine cannot list; it is made and
// taken apart through short names renamed, so no call needs the long path.
TEST_F(LinksSubfoldersTest, ASubfolderThatCannotBeListedIsNotAvailableWithTheReason) {
  const std::wstring target = fixture_.MakeFile(L"t.txt");
  constexpr int kLevels = 22;
  const std::wstring long_name(200, L'd');
  std::wstring short_path = LinkPath(L"Deep");
  Folder(L"Deep");
  std::vector<std::wstring> short_paths;
  for (int level = 0; level < kLevels; ++level) {
    short_path += L"\\" + std::to_wstring(level);
    ASSERT_TRUE(CreateDirectoryW(short_path.c_str(), nullptr)) << level;
    short_paths.push_back(short_path);
  }
  // From the deepest up: each rename's path has one long name only.
  for (int level = kLevels - 1; level >= 0; --level) {
    const std::wstring& from = short_paths[level];
    std::wstring to = from.substr(0, from.find_last_of(L'\\') + 1) + long_name;
    ASSERT_TRUE(MoveFileW(from.c_str(), to.c_str())) << level;
  }
  Link(L"Deep\\near.lnk", target);
  // Back to short names from the top down, however the test ends.
  struct Shorten {
    std::wstring top, long_name;
    ~Shorten() {
      std::wstring path = top;
      for (int level = 0; level < kLevels; ++level) {
        std::wstring short_name = path + L"\\" + std::to_wstring(level);
        MoveFileW((path + L"\\" + long_name).c_str(), short_name.c_str());
        path = short_name;
      }
    }
  } shorten{LinkPath(L"Deep"), long_name};

  E().BuildLinksMenu();
  ui::TMenuItem* item = Entry(Links(), L"Deep");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Captions(item), (Names{long_name, L"near"}));
  item = item->Item(0);
  std::wstring path = LinkPath(L"Deep") + L"\\" + long_name;
  int level = 1;
  while (level <= kLevels && Kinds(item) == Names{L"folder"}) {
    item = item->Item(0);
    path += L"\\" + long_name;
    ++level;
  }
  ASSERT_EQ(Kinds(item), Names{L"NotAvailable"}) << level;
  EXPECT_GT(level, 10) << "the levels a Unix path reaches are listed";
  ui::TMenuItem* failed = item->Item(0);
  EXPECT_EQ(failed->Caption(), L"Not available");
  EXPECT_FALSE(failed->Enabled());
  EXPECT_FALSE(failed->OnClick);
  // The reason is the one the system gives for listing that very folder.
  WIN32_FIND_DATAW data{};
  ui::UniqueFind find(FindFirstFileW((VerbatimPath(path) + L"\\*").c_str(), &data));
  ASSERT_FALSE(find) << "the system cannot list it either";
  const DWORD error = GetLastError();
  EXPECT_EQ(failed->Hint, ui::SysErrorMessage(error)) << error;
  EXPECT_FALSE(failed->Hint.empty());
  EXPECT_TRUE(errors_.Messages().empty());
}

// A link two levels down, chosen in the open tray menu with the keyboard:
// its target opens in its program.
TEST_F(LinksSubfoldersTest, ALinkInASubfolderOpensItsTargetWhenChosen) {
  const std::wstring target = fixture_.MakeFile(L"opened from a links subfolder.txt", "text");
  Folder(L"Outer");
  Folder(L"Outer\\Inner");
  Link(L"Outer\\Inner\\Notes.lnk", target);
  E().BuildLinksMenu();
  size_t popups_at_the_link = 0;
  TimerScript script({
      [&] { return FindOpenPopupMenu() != nullptr; },
      [&] {
        // The tray menu ends in Links, Settings, Exit.
        for (int i = 0; i < 3; ++i) SendMenuKey(VK_UP);
        SendMenuKey(VK_RIGHT);  // the Links submenu
        SendMenuKey(VK_DOWN);   // "Outer", its one entry
        return true;
      },
      [&] {
        SendMenuKey(VK_RIGHT);  // Outer's submenu
        SendMenuKey(VK_DOWN);   // "Inner"
        return true;
      },
      [&] {
        SendMenuKey(VK_RIGHT);  // Inner's submenu
        SendMenuKey(VK_DOWN);   // "Notes"
        return true;
      },
      [&] {
        popups_at_the_link = OpenPopupMenus().size();
        SendMenuKey(VK_RETURN);
        return true;
      },
  });
  E().TrackTrayMenu(100, 100);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(popups_at_the_link, 4u) << "the tray menu, Links, Outer and Inner";
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"opened from a links subfolder.txt").empty(); }, 10000))
      << "Notepad shows the link's target";
  EXPECT_TRUE(CloseWindowsTitled(L"opened from a links subfolder.txt"));
  EXPECT_TRUE(errors_.Messages().empty());
}

// Icons: a link to a folder shows the icon the shell gives that folder, a
// link to a file its file's; subfolders show the folder icon, open when
// highlighted.
TEST_F(LinksSubfoldersTest, ALinkToAFolderShowsTheFolderIcon) {
  const std::wstring folder = fixture_.MakeDir(L"Target folder");
  const std::wstring file = fixture_.MakeFile(L"target.txt");
  Folder(L"Sub");
  Link(L"To a folder.lnk", folder);
  Link(L"To a file.lnk", file);
  Link(L"Sub\\Nested folder link.lnk", folder);
  host_->Options.ShowIcons = true;
  E().BuildLinksMenu();

  auto shell_icon = [](const std::wstring& path, UINT flags) {
    SHFILEINFOW sfi{};
    SHGetFileInfoW(path.c_str(), 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags);
    return sfi.iIcon;
  };
  const int folder_icon = shell_icon(folder, 0);
  const int file_icon = shell_icon(file, 0);
  ASSERT_NE(folder_icon, file_icon) << "the shell tells folders from text files";
  ui::TMenuItem* sub = Entry(Links(), L"Sub");
  ASSERT_NE(sub, nullptr);
  const struct {
    ui::TMenuItem* item;
    int icon, open_icon;
  } cases[] = {
      {Entry(Links(), L"To a folder"), folder_icon, folder_icon},
      {Entry(Links(), L"To a file"), file_icon, file_icon},
      {Entry(sub, L"Nested folder link"), folder_icon, folder_icon},
      {sub, folder_icon, shell_icon(folder, SHGFI_OPENICON)},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.item, nullptr);
    SCOPED_TRACE(ui::ToUtf8(c.item->Caption()));
    EXPECT_EQ(IconOf(c.item), c.icon);
    EXPECT_EQ(OpenIconOf(c.item), static_cast<WORD>(c.open_icon));
  }
}

}  // namespace

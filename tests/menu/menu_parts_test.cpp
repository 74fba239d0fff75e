// The engine's parts on their own: each built with a small host of its own
// (no TTrayMenu, no form) over a popup menu of the test, on the real shell
// and fixture folders the test makes. The folder filler fills and continues,
// the root builder builds the top level for the options it is handed, the
// Links submenu lists a links folder in the order asked, and the item
// context menus name the object an item stands for.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "links/links_fixture.h"
#include "menu/FolderFiller.h"
#include "menu/ItemContextMenus.h"
#include "menu/LinksSubmenu.h"
#include "menu/RootBuilder.h"
#include "menu_fixture.h"
#include "shell/ShellRoutines.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace menutest;
using testsupport::TempDir;

namespace {

// A tray menu of the test's own: a popup menu without a window, with the
// fixed tail.
struct TestMenu {
  TestMenu() : M(std::make_unique<ui::TPopupMenu>(nullptr)), Fixed(CreateFixedItems(*M)) {}
  // Puts a folder item for path above Separator.
  TFolderItem* AddFolder(const std::wstring& path) {
    return static_cast<TFolderItem*>(M->Items()->Insert(Fixed.Separator->MenuIndex(), FolderItemFor(path)));
  }
  // The items above Separator.
  std::vector<ui::TMenuItem*> TopLevel() const {
    std::vector<ui::TMenuItem*> out;
    for (int i = 0; i < M->Items()->Count() && M->Items()->Item(i) != Fixed.Separator; ++i)
      out.push_back(M->Items()->Item(i));
    return out;
  }
  std::unique_ptr<ui::TPopupMenu> M;
  TTrayMenuItems Fixed;
};

// Counts what a part asks of its host.
struct Recorded {
  int owner_drawn = 0;
  std::vector<ui::TMenuItem*> clicked;
};

class FillerHost : public TFolderFillerHost {
 public:
  int MaxItems() override { return max_items; }
  void MakeOwnerDrawn(ui::TMenuItem*) override { ++seen.owner_drawn; }
  void MenuItemObjectClick(ui::TMenuItem* sender) override { seen.clicked.push_back(sender); }
  int max_items = 10;
  Recorded seen;
};

std::vector<std::wstring> Numbers(const std::wstring& prefix, int from, int to, const std::wstring& suffix = L"") {
  std::vector<std::wstring> out;
  for (int i = from; i <= to; ++i) out.push_back(Numbered(prefix, i, suffix));
  return out;
}

}  // namespace

// A folder's own fill: subfolders up to MaxItems - 4, then files up to
// MaxItems - 1 entries, each overflowing group ending in "There is more...",
// whose fill goes on with the next entries of the walk the folder item keeps.
TEST(FolderFillerAlone, FillsAFolderItemAndContinuesPastTheLimit) {
  struct Case {
    const char* what;
    int dirs, files;
    bool show_files;
    std::vector<std::wstring> first, continued;  // continued: the last "There is more..."'s fill
    bool kept;
  };
  const std::wstring more = menutext::ThereIsMore;
  auto join = [](std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"files overflow", 3, 20, true, join(join(Numbers(L"dir", 1, 3), Numbers(L"file", 1, 5, L".txt")), {more}),
       join(Numbers(L"file", 6, 13, L".txt"), {more}), true},
      {"files hidden by the options", 3, 20, false, Numbers(L"dir", 1, 3), {}, false},
      {"folders overflow", 12, 0, true, join(Numbers(L"dir", 1, 6), {more}), Numbers(L"dir", 7, 12), true},
      {"everything fits", 2, 3, true, join(Numbers(L"dir", 1, 2), Numbers(L"file", 1, 3, L".txt")), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (int i = 1; i <= c.dirs; ++i) dir.MakeDir(Numbered(L"dir", i));
    for (int i = 1; i <= c.files; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
    TestMenu menu;
    FillerHost host;
    TOptionsType options;
    options.ShowIcons = false;
    options.ShowFiles = c.show_files;
    TFolderFiller filler(host, *menu.M, options);
    filler.Reads().WaitMs = 20000;  // the read's end, however slow the machine
    TFolderItem* folder = menu.AddFolder(dir.Path());

    filler.Fill(folder);
    EXPECT_EQ(Captions(folder), c.first);
    EXPECT_EQ(KeptOf(folder) != nullptr, c.kept);
    EXPECT_FALSE(filler.Reading(folder)) << "the read was taken";
    EXPECT_GE(host.seen.owner_drawn, 1);
    // The entries run the host's click.
    folder->Item(0)->Click();
    EXPECT_EQ(host.seen.clicked, std::vector<ui::TMenuItem*>{folder->Item(0)});
    if (c.continued.empty()) continue;
    auto* next = dynamic_cast<TContinuationItem*>(folder->Item(folder->Count() - 1));
    ASSERT_NE(next, nullptr);
    filler.Fill(next);
    EXPECT_EQ(Captions(next), c.continued);
  }
}

// Type-ahead over a big folder: the filler finds what no submenu shows among
// the kept walk, and nothing of what is on screen.
TEST(FolderFillerAlone, FindsOffScreenEntriesInTheKeptWalk) {
  TempDir dir;
  for (int i = 1; i <= 3; ++i) dir.MakeDir(Numbered(L"dir", i));
  for (int i = 1; i <= 20; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
  TestMenu menu;
  FillerHost host;
  TOptionsType options;
  options.ShowIcons = false;
  TFolderFiller filler(host, *menu.M, options);
  filler.Reads().WaitMs = 20000;
  TFolderItem* folder = menu.AddFolder(dir.Path());
  filler.Fill(folder);
  ASSERT_NE(KeptOf(folder), nullptr);

  struct Case {
    const wchar_t* wanted;
    int matches;
    size_t first;  // in the shown order: the 3 folders, then the files
  } cases[] = {
      {L"file015", 1, 3 + 14}, {L"file00", 2, 3 + 5},  // file006 to file009 are off screen, file001 to file005 shown
      {L"dir", 0, 0},                                  // every folder is on screen
      {L"file003", 0, 0},      {L"nothing", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.wanted));
    const TFolderFiller::TOffScreenMatch match = filler.FindOffScreen(folder, c.wanted);
    EXPECT_EQ(match.matches, c.matches);
    if (c.matches > 0) {
      EXPECT_EQ(match.first, c.first);
      EXPECT_EQ(match.kept, KeptOf(folder));
    }
  }
}

namespace {

class RootHost : public TRootBuilderHost {
 public:
  void SetTrayPicture(const ui::TIcon& icon) override { pictures += icon.Empty() ? 0 : 1; }
  void MakeOwnerDrawn(ui::TMenuItem*) override { ++seen.owner_drawn; }
  void MenuItemObjectClick(ui::TMenuItem* sender) override { seen.clicked.push_back(sender); }
  int pictures = 0;
  Recorded seen;
};

bool IsDriveCaption(const std::wstring& caption) { return caption.find(L":)") != std::wstring::npos; }

}  // namespace

// The top level for the options handed to the builder: My Computer's drives
// and objects in place of My Computer, the desktop's other objects, each
// kind shown as its option says.
TEST(RootBuilderAlone, BuildsTheTopLevelForTheOptionsGiven) {
  struct Case {
    const char* what;
    bool TOptionsType::*off;
    bool control_panel, recycle_bin, others;
  } cases[] = {
      {"all on", nullptr, true, true, true},
      {"ShowOtherObjectsThanDrives off", &TOptionsType::ShowOtherObjectsThanDrives, false, false, false},
      {"ShowControlPanel off", &TOptionsType::ShowControlPanel, false, true, true},
      {"ShowRecycleBin off", &TOptionsType::ShowRecycleBin, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMenu menu;
    RootHost host;
    TOptionsType options;
    if (c.off) options.*c.off = false;
    TRootBuilder builder(host, *menu.M, menu.Fixed, options);
    builder.BuildRootMenu();
    bool drives = false, control_panel = false, recycle_bin = false, others = false;
    for (ui::TMenuItem* item : menu.TopLevel()) {
      auto* object = dynamic_cast<TFolderItem*>(item);
      ASSERT_NE(object, nullptr) << ui::ToUtf8(item->Caption());
      EXPECT_TRUE(Unfilled(object)) << "a top-level item is filled when it opens";
      if (IsDriveCaption(item->Caption()))
        drives = true;
      else if (IsControlPanel(object->ItemIdList.get()))
        control_panel = true;
      else if (IsRecycleBin(object->ItemIdList.get()))
        recycle_bin = true;
      else
        others = true;
    }
    EXPECT_TRUE(drives);
    EXPECT_EQ(control_panel, c.control_panel);
    EXPECT_EQ(recycle_bin, c.recycle_bin);
    EXPECT_EQ(others, c.others);
    EXPECT_EQ(host.pictures, 1) << "the tray shows My Computer's picture";
    EXPECT_GE(host.seen.owner_drawn, 1);
    // A second build replaces the first.
    const size_t count = menu.TopLevel().size();
    builder.BuildRootMenu();
    EXPECT_EQ(menu.TopLevel().size(), count);
    builder.ClearRootMenu();
    EXPECT_TRUE(menu.TopLevel().empty());
    EXPECT_EQ(menu.M->Items()->Item(0), menu.Fixed.Separator);
  }
}

// Icons on first need: the build leaves the icons and the tray picture to
// EnsureIcons, which gives every item still alive the shell's icon.
TEST(RootBuilderAlone, IconsWaitForTheFirstNeed) {
  TestMenu menu;
  RootHost host;
  TOptionsType options;
  TRootBuilder builder(host, *menu.M, menu.Fixed, options);
  builder.IconsOnFirstNeed = true;
  builder.BuildRootMenu();
  ASSERT_TRUE(builder.IconsPending());
  EXPECT_EQ(host.pictures, 0);
  std::vector<ui::TMenuItem*> top = menu.TopLevel();
  ASSERT_GE(top.size(), 2u);
  for (ui::TMenuItem* item : top) EXPECT_EQ(IconOf(item), menutext::NoIcon) << ui::ToUtf8(item->Caption());
  // An item that goes before the icons are asked takes its entry with it.
  menu.M->Items()->Remove(top.front());
  top.erase(top.begin());

  builder.EnsureIcons();
  EXPECT_FALSE(builder.IconsPending());
  EXPECT_EQ(host.pictures, 1);
  for (ui::TMenuItem* item : top) {
    auto* object = static_cast<TShellObjectItem*>(item);
    EXPECT_EQ(IconOf(item), GetSysIconIndex(object->ItemIdList.get())) << ui::ToUtf8(item->Caption());
  }
  // From then on builds ask at once.
  builder.BuildRootMenu();
  EXPECT_FALSE(builder.IconsPending());
  for (ui::TMenuItem* item : menu.TopLevel()) EXPECT_NE(IconOf(item), menutext::NoIcon);
}

namespace {

class LinksHost : public TLinksSubmenuHost {
 public:
  LinksHost() {
    SHFILEINFOW sfi{};
    images_ =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  }
  HIMAGELIST SmallImages() override { return images_; }
  void MenuItemALinkClick(ui::TMenuItem* sender) override { seen.clicked.push_back(sender); }
  void MakeOwnerDrawn(ui::TMenuItem*) override { ++seen.owner_drawn; }
  void DeferUntilMenuClosed(std::function<void()> work) override {
    if (menu_open)
      waiting.push_back(std::move(work));
    else
      work();
  }
  bool IconsDeferred() override { return false; }
  void DeferIcon(TTrayItem*, std::function<void()>) override { ADD_FAILURE() << "no icons are deferred"; }
  bool menu_open = false;
  std::vector<std::function<void()>> waiting;
  Recorded seen;

 private:
  HIMAGELIST images_ = nullptr;
};

// The links folder emptied before and after.
class LinksSubmenuAlone : public ::testing::Test {
 protected:
  void SetUp() override { linkstest::EmptyLinksFolder(); }
  void TearDown() override { linkstest::EmptyLinksFolder(); }
  TempDir fixture_{L"pwlinkpart"};
};

}  // namespace

// The links folder's .lnk files, in the order the options ask: the locale's
// without regard to case, or numbers by value.
TEST_F(LinksSubmenuAlone, ListsTheLinksInTheOrderTheOptionsAsk) {
  const std::wstring target = fixture_.MakeFile(L"target.txt");
  // Each decided before the extension, whatever the locale makes of the dot.
  for (const wchar_t* name : {L"b10x.lnk", L"B2x.lnk", L"a1x.lnk"})
    ASSERT_TRUE(linkstest::WriteLink(linkstest::LinkPath(name), {target}));
  linkstest::WriteBytes(linkstest::LinkPath(L"notes.txt"), "not a link");
  struct Case {
    const char* what;
    bool by_value;
    std::vector<std::wstring> captions;
  } cases[] = {
      {"locale order", false, {L"a1x", L"b10x", L"B2x"}},
      {"numbers by value", true, {L"a1x", L"B2x", L"b10x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMenu menu;
    LinksHost host;
    TOptionsType options;
    options.SortLikeExplorer = c.by_value;
    TLinksSubmenu links(host, menu.Fixed.MenuItemLinks, options);
    links.Build();
    EXPECT_EQ(Captions(menu.Fixed.MenuItemLinks), c.captions);
    EXPECT_TRUE(links.InOrder());
    options.SortLikeExplorer = !c.by_value;
    EXPECT_FALSE(links.InOrder()) << "built in the order before the change";
    for (int i = 0; i < menu.Fixed.MenuItemLinks->Count(); ++i) {
      auto* link = dynamic_cast<TLinkItem*>(menu.Fixed.MenuItemLinks->Item(i));
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->LinkPath, linkstest::LinkPath(link->Caption() + L".lnk"));
      EXPECT_GE(link->IconIndex, 0) << "its icon at once";
    }
    menu.Fixed.MenuItemLinks->Item(1)->Click();
    EXPECT_EQ(host.seen.clicked, std::vector<ui::TMenuItem*>{menu.Fixed.MenuItemLinks->Item(1)});
  }
}

// While the tray menu is open the rebuild waits, and requests made meanwhile
// collapse into one.
TEST_F(LinksSubmenuAlone, RebuildsOnceTheMenuHasClosed) {
  const std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(linkstest::WriteLink(linkstest::LinkPath(L"first.lnk"), {target}));
  TestMenu menu;
  LinksHost host;
  TOptionsType options;
  TLinksSubmenu links(host, menu.Fixed.MenuItemLinks, options);
  links.Build();
  ASSERT_EQ(Captions(menu.Fixed.MenuItemLinks), std::vector<std::wstring>{L"first"});
  ASSERT_TRUE(linkstest::WriteLink(linkstest::LinkPath(L"second.lnk"), {target}));
  host.menu_open = true;
  links.Build();
  links.Build();
  EXPECT_EQ(host.waiting.size(), 1u);
  EXPECT_EQ(Captions(menu.Fixed.MenuItemLinks), std::vector<std::wstring>{L"first"});
  host.menu_open = false;
  for (auto& work : host.waiting) work();
  EXPECT_EQ(Captions(menu.Fixed.MenuItemLinks), (std::vector<std::wstring>{L"first", L"second"}));
}

namespace {

class ItemMenusHost : public TItemContextMenusHost {
 public:
  HWND OwnerWindow() override { return nullptr; }
  bool TrayMenuOpen() override { return false; }
};

}  // namespace

// The object an item's context menu acts on: a shell object by its absolute
// list (a continuation: the folder it continues), a link by its file; the
// root, the fixed items and placeholders stand for none.
TEST(ItemContextMenusAlone, GiveTheObjectOfAnItemByItsAbsoluteList) {
  TempDir dir;
  const std::wstring sub = dir.MakeDir(L"sub");
  const std::wstring file = dir.MakeFile(L"report.txt");
  TestMenu menu;
  TFolderItem* folder = menu.AddFolder(dir.Path());
  ui::ComPtr<IShellFolder> listing = folder->ShellFolder;
  ASSERT_TRUE(listing);
  // The items as a fill makes them: each with its absolute list, its
  // relative one and the folder that lists it.
  auto child = [&](std::unique_ptr<TShellObjectItem> item, const std::wstring& path) {
    UniquePidl absolute = testsupport::ParseAbsolute(path);
    item->RelativeIdList = MakeShared(UniquePidl(ILClone(ILFindLastID(absolute.get()))));
    item->ItemIdList = MakeShared(std::move(absolute));
    item->ShellFolder = listing;
    return static_cast<TShellObjectItem*>(folder->Add(std::move(item)));
  };
  TShellObjectItem* file_item = child(std::make_unique<TShellObjectItem>(L"report"), file);
  TShellObjectItem* sub_item = child(std::make_unique<TFolderItem>(L"sub"), sub);
  auto* more =
      static_cast<TContinuationItem*>(folder->Add(std::make_unique<TContinuationItem>(folder, ListingGroup::Files, 0)));
  // Known by its folder only.
  auto relative_only = std::make_unique<TShellObjectItem>(L"report");
  relative_only->RelativeIdList = file_item->RelativeIdList;
  relative_only->ShellFolder = listing;
  ui::TMenuItem* in_folder = folder->Add(std::move(relative_only));
  auto link = std::make_unique<TLinkItem>(L"a link");
  link->LinkPath = dir / L"a link.lnk";
  ui::TMenuItem* link_item = menu.Fixed.MenuItemLinks->Add(std::move(link));

  using Kind = TItemContextMenus::TObject::Kind;
  struct Case {
    const char* what;
    ui::TMenuItem* item;
    Kind kind;
    std::wstring path;  // the object's, for an absolute list or a link
  } cases[] = {
      {"file", file_item, Kind::Absolute, file},          {"subfolder", sub_item, Kind::Absolute, sub},
      {"continuation", more, Kind::Absolute, dir.Path()}, {"top-level folder", folder, Kind::Absolute, dir.Path()},
      {"by its folder", in_folder, Kind::InFolder, L""},  {"link", link_item, Kind::LinkFile, dir / L"a link.lnk"},
      {"placeholder", folder->Item(0), Kind::None, L""},  {"fixed item", menu.Fixed.MenuItemSettings, Kind::None, L""},
      {"root", menu.M->Items(), Kind::None, L""},         {"none", nullptr, Kind::None, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TItemContextMenus::TObject object = TItemContextMenus::ObjectOf(c.item);
    EXPECT_EQ(object.What, c.kind);
    if (c.kind == Kind::Absolute) {
      UniquePidl expected = testsupport::ParseAbsolute(c.path);
      ASSERT_TRUE(expected && object.List);
      EXPECT_TRUE(ILIsEqual(object.List.get(), expected.get())) << ui::ToUtf8(c.path);
    } else if (c.kind == Kind::LinkFile) {
      EXPECT_EQ(object.LinkPath, c.path);
    } else if (c.kind == Kind::InFolder) {
      EXPECT_EQ(object.Folder.Get(), listing.Get());
      EXPECT_TRUE(ILIsEqual(object.List.get(), file_item->RelativeIdList.get()));
    }
  }

  // The selected item is the part's own, and let go when its item dies.
  ItemMenusHost host;
  TItemContextMenus menus(host, *menu.M);
  menus.SetSelected(file_item);
  EXPECT_EQ(menus.ItemAt(folder->Handle(), file_item->MenuIndex()), file_item);
  EXPECT_EQ(menus.ItemAt(folder->Handle(), folder->Count()), nullptr);
  folder->Remove(file_item);
  EXPECT_EQ(menus.Selected(), nullptr);
}

// The shell's commands on a file named like a device would open the device:
// its context menu is refused by the file's own name in its folder, whatever
// the item's caption says, and no menu comes.
TEST(ItemContextMenusAlone, AFileNamedLikeADeviceIsRefusedByItsOwnName) {
  TempDir dir;
  ASSERT_TRUE(linkstest::CopyUnderDeviceName(dir.MakeFile(L"plain.txt"), dir / L"COM1.txt"));
  TestMenu menu;
  TFolderItem* folder = menu.AddFolder(dir.Path());
  auto item = std::make_unique<TShellObjectItem>(L"a harmless caption");
  UniquePidl relative;
  ULONG eaten = 0;
  ASSERT_HRESULT_SUCCEEDED(folder->ShellFolder->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(L"COM1.txt"),
                                                                 &eaten, relative.put(), nullptr));
  item->RelativeIdList = MakeShared(std::move(relative));
  item->ShellFolder = folder->ShellFolder;
  ui::TMenuItem* file_item = folder->Add(std::move(item));

  ItemMenusHost host;
  TItemContextMenus menus(host, *menu.M);
  testsupport::ErrorCapture errors;
  // A menu that would come anyway is closed again, so the test ends either way.
  bool menu_came = false;
  testsupport::TimerScript closer({[&] {
                                    HWND popup = FindWindowW(L"#32768", nullptr);
                                    if (!popup || !IsWindowVisible(popup)) return false;
                                    menu_came = true;
                                    EndMenu();
                                    return true;
                                  }},
                                  100);
  menus.Show(file_item, TContextMenuPlacement{});
  EXPECT_FALSE(menu_came);
  EXPECT_EQ(
      errors.Messages(),
      std::vector<std::wstring>{
          L"The item \"a harmless caption\" cannot be opened: its file name is the name of a device on Windows."});
}

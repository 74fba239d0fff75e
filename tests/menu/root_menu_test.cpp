// The top level of the tray menu: order, the options' filters, icons, the
// fixed tail, rebuilds, the measures, and the click action of an object.
#include "menu_fixture.h"

#include <algorithm>
#include <set>

#include "ui/Strings.h"

using namespace menutest;
using testsupport::TempDir;

namespace {

// The directory of the user's own desktop on disk, where the fixtures create their folders. The
// buffer starts zeroed, so a failed lookup gives an empty string.
std::wstring DesktopDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// Folders made on the Windows desktop for one test; removed afterwards.
class DesktopFolders {
 public:
  // A folder that already exists is simply taken over, since the result of CreateDirectoryW is not
  // looked at, and the destructor removes it too. The plain file is there so that a test can show
  // that desktop files stay out of the root menu. Its handle is closed at once because it was
  // opened without sharing.
  explicit DesktopFolders(std::vector<std::wstring> names) : names_(std::move(names)) {
    for (auto& n : names_) CreateDirectoryW((DesktopDir() + L"\\" + n).c_str(), nullptr);
    file_ = DesktopDir() + L"\\pw desktop file.txt";
    HANDLE h = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // Folders go with their contents, as tests write files into them. Only names given to the
  // constructor are covered: a folder that a test creates later must be removed by that test.
  ~DesktopFolders() {
    for (auto& n : names_) testsupport::RemoveTree(DesktopDir() + L"\\" + n);
    DeleteFileW(file_.c_str());
  }

 private:
  std::vector<std::wstring> names_;
  std::wstring file_;
};

// The name is asked from the shell because it depends on the system's language. SHGFI_PIDL makes
// the first argument an identifier list instead of a path, hence the cast.
std::wstring MyComputerName() {
  UniquePidl drives;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put());
  SHFILEINFOW sfi{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(drives.get()), 0, &sfi, sizeof sfi, SHGFI_PIDL | SHGFI_DISPLAYNAME);
  return sfi.szDisplayName;
}

// The items above Separator.
std::vector<TShellObjectItem*> RootItems(TestMenuHost& form) {
  std::vector<TShellObjectItem*> out;
  ui::TMenuItem* root = form.M->Items();
  for (int i = 0; i < root->Count() && root->Item(i) != form.Separator; ++i)
    out.push_back(dynamic_cast<TShellObjectItem*>(root->Item(i)));
  return out;
}

std::vector<std::wstring> RootCaptions(TestMenuHost& form) {
  std::vector<std::wstring> out;
  for (auto* item : RootItems(form)) out.push_back(item ? item->Caption() : L"<not special>");
  return out;
}

}  // namespace

class RootMenu : public MenuEngineTest {};

TEST_F(RootMenu, DesktopChildrenReversedThenDrivesThenTheTail) {
  DesktopFolders fixture({L"pw root A", L"pw root B"});
  E().BuildRootMenu();
  auto captions = RootCaptions(*host_);
  auto pos = [&](const std::wstring& c) { return std::find(captions.begin(), captions.end(), c) - captions.begin(); };
  ASSERT_LT(pos(L"pw root A"), (long)captions.size());
  ASSERT_LT(pos(L"pw root B"), (long)captions.size());
  // The desktop enumerates A before B (its order is its own; the menu reverses it).
  TShellObjectList desktop;
  ui::ComPtr<IShellFolder> df;
  SHGetDesktopFolder(df.GetAddressOf());
  UniquePidl dl;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, dl.put());
  EnumShellFolder(df.Get(), dl.get(), 0xE0, desktop, true, false);
  auto enum_pos = [&](const std::wstring& c) {
    return std::find_if(desktop.begin(), desktop.end(), [&](auto& e) { return e.Object->DisplayName == c; }) -
           desktop.begin();
  };
  EXPECT_EQ(enum_pos(L"pw root A") < enum_pos(L"pw root B"), pos(L"pw root B") < pos(L"pw root A"));

  // My Computer itself is never an item; its drives (" (C:)", " (Z:)") follow
  // the desktop children in their order, directly above Separator.
  EXPECT_EQ(pos(MyComputerName()), (long)captions.size());
  long c = -1, z = -1;
  for (size_t i = 0; i < captions.size(); ++i) {
    if (captions[i].find(L"(C:)") != std::wstring::npos) c = i;
    if (captions[i].find(L"(Z:)") != std::wstring::npos) z = i;
  }
  ASSERT_GE(c, 0);
  ASSERT_GE(z, 0);
  EXPECT_LT(c, z);
  EXPECT_GT(c, pos(L"pw root A"));
  EXPECT_GT(c, pos(L"pw root B"));
  EXPECT_EQ(pos(L"pw desktop file.txt"), (long)captions.size()) << "desktop files never become root items";

  // Every root item is special, has exactly a placeholder, and is owner-drawn.
  for (auto* item : RootItems(*host_)) {
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Count(), 1) << ui::ToUtf8(item->Caption());
    EXPECT_EQ(KindName(item->Item(0)), L"AnItem");
    EXPECT_TRUE(item->Item(0)->Caption().empty());
    EXPECT_TRUE(item->OwnerDraw());
    EXPECT_TRUE(item->ItemIdList);
    EXPECT_FALSE(item->RelativeIdList);
  }
  // The tail follows in its order.
  ui::TMenuItem* root = host_->M->Items();
  int s = host_->Separator->MenuIndex();
  ASSERT_EQ(root->Count(), s + 4);
  EXPECT_EQ(root->Item(s + 1), host_->MenuItemLinks);
  EXPECT_EQ(root->Item(s + 2), host_->MenuItemSettings);
  EXPECT_EQ(root->Item(s + 3), host_->MenuItemExit);
  EXPECT_EQ(E().SelectedMenuItem(), root);
}

// My Computer is found among the desktop's children by what it is, not by
// its name: a folder on the Desktop that carries My Computer's name is a
// folder item of its own, and the drives come once.
TEST_F(RootMenu, ADesktopFolderNamedLikeMyComputerIsAFolderOfItsOwn) {
  DesktopFolders fixture({MyComputerName()});
  E().BuildRootMenu();
  auto captions = RootCaptions(*host_);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), MyComputerName()), 1);
  EXPECT_EQ(std::count_if(captions.begin(), captions.end(),
                          [](const std::wstring& c) { return c.find(L"(C:)") != std::wstring::npos; }),
            1);
  for (auto* item : RootItems(*host_)) {
    if (item->Caption() != MyComputerName()) continue;
    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(item->ItemIdList.get(), path));
    EXPECT_EQ(std::wstring(path), DesktopDir() + L"\\" + MyComputerName());
  }
}

TEST_F(RootMenu, OptionsFilterTheObjects) {
  DesktopFolders fixture({L"pw filter dir"});
  struct Kinds {
    bool drives = false, recycle = false, control_panel = false, remaining = false;
  };
  auto kinds_now = [&] {
    Kinds k;
    for (auto* item : RootItems(*host_)) {
      bool drive = item->Caption().find(L":)") != std::wstring::npos;
      if (drive) k.drives = true;
      else if (IsRecycleBin(item->ItemIdList.get())) k.recycle = true;
      else if (IsControlPanel(item->ItemIdList.get())) k.control_panel = true;
      else k.remaining = true;
    }
    return k;
  };
  struct Case {
    const char* what;
    bool TOptionsType::*option;
    bool drives, recycle, control_panel, remaining;
  } cases[] = {
      {"all on", nullptr, true, true, true, true},
      {"ShowOtherObjectsThanDrives off", &TOptionsType::ShowOtherObjectsThanDrives, true, false, false, false},
      {"ShowRecycleBin off", &TOptionsType::ShowRecycleBin, true, false, true, true},
      {"ShowControlPanel off", &TOptionsType::ShowControlPanel, true, true, false, true},
      {"ShowRemainingObjects off", &TOptionsType::ShowRemainingObjects, true, true, true, false},
      // Wine's drives are fixed, so they stay.
      {"ShowFloppyDrives off", &TOptionsType::ShowFloppyDrives, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->Options = TOptionsType{};
    if (c.option) host_->Options.*c.option = false;
    E().BuildRootMenu();
    Kinds k = kinds_now();
    EXPECT_EQ(k.drives, c.drives);
    EXPECT_EQ(k.recycle, c.recycle);
    EXPECT_EQ(k.control_panel, c.control_panel);
    EXPECT_EQ(k.remaining, c.remaining);
    auto captions = RootCaptions(*host_);
    EXPECT_EQ(std::find(captions.begin(), captions.end(), L"pw filter dir") != captions.end(), c.remaining);
  }
}

TEST_F(RootMenu, ShowIconsOffKeepsTagZeroButLinksGetsMyComputersIcon) {
  UniquePidl drives;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put());
  SHFILEINFOW sfi{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(drives.get()), 0, &sfi, sizeof sfi,
                 SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  for (bool icons : {true, false}) {
    SCOPED_TRACE(icons ? "ShowIcons on" : "ShowIcons off");
    host_->Options.ShowIcons = icons;
    host_->Fixed.MenuItemLinks->IconIndex = 12345;
    E().BuildRootMenu();
    EXPECT_EQ(IconOf(host_->MenuItemLinks), sfi.iIcon);
    EXPECT_EQ(OpenIconOf(host_->MenuItemLinks), static_cast<WORD>(sfi.iIcon));
    bool any_icon = false;
    for (auto* item : RootItems(*host_)) {
      if (!icons) {
        EXPECT_EQ(IconOf(item), 0) << ui::ToUtf8(item->Caption());
        EXPECT_EQ(OpenIconOf(item), 0);
      } else {
        EXPECT_EQ(IconOf(item), GetSysIconIndex(item->ItemIdList.get())) << ui::ToUtf8(item->Caption());
        any_icon |= IconOf(item) > 0;
      }
    }
    if (icons) {
      EXPECT_TRUE(any_icon);
    }
  }
  EXPECT_FALSE(host_->TrayIcon->Icon().Empty()) << "the tray shows My Computer's icon";
}

TEST_F(RootMenu, DesktopChildrenClickMyComputerChildrenDoNot) {
  E().BuildRootMenu();
  for (auto* item : RootItems(*host_)) {
    // Drives and Control Panel come into the menu as children of My Computer, and those get no
    // click handler.
    bool drive_level = item->Caption().find(L":)") != std::wstring::npos || IsControlPanel(item->ItemIdList.get());
    EXPECT_EQ(static_cast<bool>(item->OnClick), !drive_level) << ui::ToUtf8(item->Caption());
  }
}

TEST_F(RootMenu, TwoBuildsGiveTheSameMenuAndKeepTheTail) {
  ui::TMenuItem* link = host_->MenuItemLinks->Add(std::make_unique<ui::TMenuItem>(L"a link"));
  E().BuildRootMenu();
  auto first = RootCaptions(*host_);
  std::vector<int> first_tags;
  for (auto* item : RootItems(*host_)) first_tags.push_back(IconOf(item));
  E().BuildRootMenu();
  EXPECT_EQ(RootCaptions(*host_), first);
  std::vector<int> tags;
  for (auto* item : RootItems(*host_)) tags.push_back(IconOf(item));
  EXPECT_EQ(tags, first_tags);
  ASSERT_EQ(host_->MenuItemLinks->Count(), 1);
  EXPECT_EQ(host_->MenuItemLinks->Item(0), link);
  EXPECT_TRUE(link->OwnerDraw());
  EXPECT_EQ(host_->Separator->MenuIndex() + 4, host_->M->Items()->Count());
}

TEST_F(RootMenu, RebuildsFreeTheOldItemsAndClearSelectedMenuItem) {
  E().BuildRootMenu();
  // A filled submenu below a root item, selected by owner drawing.
  TShellObjectItem* first = RootItems(*host_).front();
  E().FillFolderMenu(first);
  E().SetSelectedMenuItem(first->Item(0));
  std::weak_ptr<ITEMIDLIST> old_list = first->ItemIdList;
  size_t items = ui::TMenuItem::LiveItems();
  long gui = ui::LiveGuiObjects();
  E().ClearRootMenu();
  EXPECT_EQ(E().SelectedMenuItem(), nullptr);
  EXPECT_TRUE(old_list.expired()) << "the identifier list went with its last item";
  EXPECT_EQ(host_->M->Items()->Item(0), host_->Separator);
  EXPECT_LT(ui::TMenuItem::LiveItems(), items);
  EXPECT_LT(ui::LiveGuiObjects(), gui) << "the detached submenus are destroyed";

  E().BuildRootMenu();
  items = ui::TMenuItem::LiveItems();
  gui = ui::LiveGuiObjects();
  for (int i = 0; i < 100; ++i) E().BuildRootMenu();
  EXPECT_EQ(ui::TMenuItem::LiveItems(), items);
  EXPECT_EQ(ui::LiveGuiObjects(), gui);
}

TEST_F(RootMenu, MeasuresFollowTheFontAndTheScreen) {
  EXPECT_EQ(E().Painter().ComputeItemHeight(), host_->MeasuringCanvas().TextHeight(L"Wg") + 5);
  int saved = E().Painter().ItemHeight;
  E().Painter().ItemHeight = 18;
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(E().Painter().ComputeMaxItems(), 42);
  E().Painter().ItemHeight = 25;
  EXPECT_EQ(E().Painter().ComputeMaxItems(), 30);
  E().Painter().ItemHeight = saved;
}

TEST_F(RootMenu, PlaceholderIsAnEmptyDisabledAnItem) {
  auto p = PlaceholderItem();
  EXPECT_TRUE(p->Caption().empty());
  EXPECT_FALSE(p->Enabled());
  EXPECT_FALSE(p->Checked());
  EXPECT_EQ(OpenIconOf(p.get()), 0);
  EXPECT_EQ(p->HelpContext, 0);
  EXPECT_EQ(KindName(p.get()), L"AnItem");
  EXPECT_FALSE(p->OnClick);
}

// The build leaves every top-level folder's own contents alone (no bind), with
// the icons the shell gives each item; a folder binds when it is opened.
TEST_F(RootMenu, TopLevelFoldersShowTheShellsIconsAndBindWhenOpened) {
  DesktopFolders fixture({L"pw root open"});
  HANDLE h = CreateFileW((DesktopDir() + L"\\pw root open\\inside.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  E().BuildRootMenu();
  TShellObjectItem* opened = nullptr;
  TShellObjectItem* drive = nullptr;
  for (auto* item : RootItems(*host_)) {
    ASSERT_NE(item, nullptr);
    SCOPED_TRACE(ui::ToUtf8(item->Caption()));
    EXPECT_FALSE(item->ShellFolder) << "not bound by the build";
    EXPECT_EQ(IconOf(item), GetSysIconIndex(item->ItemIdList.get()));
    const bool desktop_child = static_cast<bool>(item->OnClick);
    EXPECT_EQ(OpenIconOf(item),
              static_cast<WORD>(desktop_child ? IconOf(item) : GetSysOpenIconIndex(item->ItemIdList.get())));
    if (item->Caption() == L"pw root open") opened = item;
    if (item->Caption().find(L"(Z:)") != std::wstring::npos) drive = item;
  }
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(drive, nullptr);
  E().FillFolderMenu(opened);
  EXPECT_EQ(Captions(opened), std::vector<std::wstring>{L"inside.txt"});
  EXPECT_TRUE(opened->ShellFolder);
  E().FillFolderMenu(drive);
  EXPECT_GT(drive->Count(), 1) << "the drive's root lists its folders";
  EXPECT_NE(drive->Item(0)->Caption(), L"Not available");
}

// Plain desktop folders take the folder icons from the cache, also build
// after build; a folder with an icon of its own (a desktop.ini in a read-only
// or system folder, and under Wine a desktop.ini alone) shows the shell's,
// also when it gains that icon between two builds.
TEST_F(RootMenu, DesktopFoldersWithIconsOfTheirOwnShowTheShellsIconPlainOnesTheCaches) {
  const std::string ini =
      "[.ShellClassInfo]\r\nIconFile=C:\\windows\\system32\\shell32.dll\r\nIconIndex=12\r\n"
      "IconResource=C:\\windows\\system32\\shell32.dll,12\r\n";
  auto write_ini = [&](const std::wstring& folder) {
    HANDLE h = CreateFileW((DesktopDir() + L"\\" + folder + L"\\desktop.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(h);
  };
  const struct {
    const wchar_t* name;
    DWORD attributes;  // 0: no desktop.ini
  } folders[] = {
      {L"pw icon plain", 0},
      {L"pw icon read-only", FILE_ATTRIBUTE_READONLY},
      {L"pw icon system", FILE_ATTRIBUTE_SYSTEM},
  };
  DesktopFolders fixture({L"pw icon plain", L"pw icon read-only", L"pw icon system", L"pw icon later",
                          L"pw icon plain 2", L"pw icon plain 3"});
  for (auto& f : folders) {
    if (!f.attributes) continue;
    write_ini(f.name);
    ASSERT_TRUE(SetFileAttributesW((DesktopDir() + L"\\" + f.name).c_str(), f.attributes));
  }
  auto item_named = [&](const std::wstring& caption) -> TShellObjectItem* {
    for (auto* item : RootItems(*host_))
      if (item->Caption() == caption) return item;
    return nullptr;
  };

  ResetFileTypeIconCache();
  E().BuildRootMenu();
  uint64_t asked = ShellIconRequestCount();
  E().BuildRootMenu();
  const uint64_t per_build = ShellIconRequestCount() - asked;
  ASSERT_NE(item_named(L"pw icon plain"), nullptr);
  const int plain_tag = IconOf(item_named(L"pw icon plain"));  // items go with the next build
  for (auto& f : folders) {
    SCOPED_TRACE(ui::ToUtf8(f.name));
    TShellObjectItem* item = item_named(f.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(IconOf(item), GetSysIconIndex(item->ItemIdList.get()));
    if (f.attributes) EXPECT_NE(IconOf(item), plain_tag) << "its own icon";
  }
  for (const wchar_t* name : {L"pw icon plain 2", L"pw icon plain 3"})
    EXPECT_EQ(IconOf(item_named(name)), plain_tag) << ui::ToUtf8(name);

  // Two more plain folders ask the shell nothing; a folder that gains a
  // desktop.ini is asked again.
  write_ini(L"pw icon later");
  CreateDirectoryW((DesktopDir() + L"\\pw icon plain 4").c_str(), nullptr);
  CreateDirectoryW((DesktopDir() + L"\\pw icon plain 5").c_str(), nullptr);
  E().BuildRootMenu();
  asked = ShellIconRequestCount();
  E().BuildRootMenu();
  TShellObjectItem* later = item_named(L"pw icon later");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(IconOf(later), GetSysIconIndex(later->ItemIdList.get()));
  const uint64_t later_asks = IconOf(later) == plain_tag ? 0 : 2;  // Windows reads it only with an attribute
  EXPECT_EQ(ShellIconRequestCount() - asked, per_build + later_asks);
  for (const wchar_t* name : {L"pw icon plain 4", L"pw icon plain 5"}) {
    ASSERT_NE(item_named(name), nullptr);
    EXPECT_EQ(IconOf(item_named(name)), plain_tag) << ui::ToUtf8(name);
  }

  for (auto& f : folders) SetFileAttributesW((DesktopDir() + L"\\" + f.name).c_str(), FILE_ATTRIBUTE_NORMAL);
  for (const wchar_t* name : {L"pw icon plain 4", L"pw icon plain 5"})
    RemoveDirectoryW((DesktopDir() + L"\\" + name).c_str());
}

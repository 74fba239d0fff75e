// Folder enumeration, in one pass and in two phases, against Wine's shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "shell/FolderWalk.h"
#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

// Everything the enumerator can be asked for here: in the fixture's folder that is nine children,
// two folders and seven files, the hidden one among them.
constexpr DWORD kAll = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;

// Reduces each key to the text after its last backslash. The set drops order and duplicates, so
// tests that compare names this way say nothing about either. A key without a backslash, such as
// "stale", is kept whole: rfind gives npos, and npos + 1 wraps to 0.
std::set<std::wstring> Names(const TShellObjectList& list) {
  std::set<std::wstring> out;
  for (auto& e : list) {
    auto slash = e.Key.rfind(L'\\');
    out.insert(e.Key.substr(slash + 1));
  }
  return out;
}

// A folder of subfolders and files of several types, one hidden.
class EnumTest : public ::testing::Test {
 protected:
  // Lays out the files before the folder is parsed and bound. Parent has a child so that
  // HasSubFolder has something to find, and Empty has none. The counts in the tests (9 in all, 2
  // folders, 7 files) follow from this list, so an entry added here changes them.
  void SetUp() override {
    dir_.MakeDir(L"Empty");
    dir_.MakeDir(L"Parent\\Child");
    dir_.MakeFile(L"a.txt");
    dir_.MakeFile(L"b.dat");
    dir_.MakeFile(L"c.unknownext");
    dir_.MakeFile(L"noext");
    dir_.MakeFile(L"tool.exe", "MZ");
    dir_.MakeFile(L"hidden.txt", "h", FILE_ATTRIBUTE_HIDDEN);
    dir_.MakeFile(L"\u0416\u0443\u043a.txt");
    abs_ = ParseAbsolute(dir_.Path());
    // A fatal failure in SetUp keeps the test body from running, so the tests may use abs_ and
    // folder_ without checking them again.
    ASSERT_TRUE(abs_);
    folder_ = BindFolder(abs_.get());
    ASSERT_TRUE(folder_);
  }
  // The enumerator's own order of parsing names.
  std::vector<std::wstring> BareOrder(DWORD flags) {
    std::vector<std::wstring> out;
    ui::ComPtr<IEnumIDList> items;
    // Compared with S_OK and not by SUCCEEDED: a folder with nothing to list may answer S_FALSE
    // and give no enumerator, and Next would then be called on null.
    if (folder_->EnumObjects(nullptr, flags, items.GetAddressOf()) != S_OK) return out;
    for (;;) {
      UniquePidl child;
      // The count of fetched items may be null because just one is asked for. At the end Next
      // gives S_FALSE, which is a success code, so the test must again be for S_OK.
      if (items->Next(1, reinterpret_cast<LPITEMIDLIST*>(child.put()), nullptr) != S_OK) break;
      out.push_back(ParsingNameIn(folder_.Get(), child.get()));
    }
    return out;
  }
  // Declared first and so destroyed last: folder_ and abs_ are let go before the directory they
  // refer to.
  TempDir dir_{L"enum"};
  UniquePidl abs_;
  ui::ComPtr<IShellFolder> folder_;
};

}  // namespace

// Checks the one-pass listing against independent sources: the paths on disk, the file attributes,
// the shell's own icon indexes and the bare enumerator.
TEST_F(EnumTest, EveryChildCarriesNamesListsAttributesAndIcons) {
  TShellObjectList list;
  EnumShellFolder(folder_.Get(), abs_.get(), kAll, list, false, true);
  ASSERT_EQ(list.size(), 9u);
  std::vector<std::wstring> keys;
  for (auto& e : list) {
    const TShellSpaceObject& o = *e.Object;
    SCOPED_TRACE(ui::ToUtf8(e.Key));
    keys.push_back(e.Key);
    EXPECT_EQ(e.Key, o.ParsingName);
    auto name = o.ParsingName.substr(o.ParsingName.rfind(L'\\') + 1);
    // The parent part may differ from the directory's path in the case of ASCII letters, but in
    // nothing else.
    EXPECT_TRUE(SameAsciiCase(o.ParsingName, dir_.Path() + L"\\" + name));
    EXPECT_FALSE(o.InFolderName.empty());
    EXPECT_FALSE(o.DisplayName.empty());
    EXPECT_TRUE(o.IsFileSystem);
    ASSERT_TRUE(o.RelativeIdList);
    // The relative list is the child's single item as the folder knows it; ItemIdList below is the
    // full one, which the desktop can compare with a freshly parsed path.
    EXPECT_EQ(ItemCount(o.RelativeIdList.get()), 1);
    ASSERT_TRUE(o.ItemIdList);
    // As the shell compares lists: a file's item carries its last access time.
    ui::ComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(desktop.GetAddressOf());
    // CompareIDs puts its order in the code part of the HRESULT, so 0 there means the same item. A
    // plain success check would also accept two different items.
    EXPECT_EQ(HRESULT_CODE(desktop->CompareIDs(0, o.ItemIdList.get(), ParseAbsolute(o.ParsingName).get())), 0);
    EXPECT_EQ(o.IconIndex, GetSysIconIndex(o.ItemIdList.get()));
    // The directory bit comes from the file system and not from the shell, so IsFolder and the
    // bound ShellFolder are checked against something outside the code under test.
    bool is_dir = (GetFileAttributesW(o.ParsingName.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    EXPECT_EQ(o.IsFolder, is_dir);
    EXPECT_EQ(static_cast<bool>(o.ShellFolder), is_dir);
    if (is_dir) {
      EXPECT_EQ(o.OpenIconIndex, GetSysOpenIconIndex(o.ItemIdList.get()));
      // Just Parent is held to having a subfolder; nothing is asserted of HasSubFolder for Empty.
      if (name == L"Parent") {
        EXPECT_TRUE(o.HasSubFolder);
      }
    } else {
      EXPECT_EQ(o.OpenIconIndex, o.IconIndex) << "a file has no open icon of its own";
      EXPECT_FALSE(o.HasSubFolder);
    }
  }
  // Vectors are compared, so order counts as well as content.
  EXPECT_EQ(keys, BareOrder(kAll)) << "the enumerator's order, unsorted";
  EXPECT_TRUE(Names(list).count(L"\u0416\u0443\u043a.txt")) << "a name outside the ANSI code page survives";
}

TEST_F(EnumTest, WithoutIconsBothIndexesAreZero) {
  TShellObjectList list;
  EnumShellFolder(folder_.Get(), abs_.get(), kAll, list, false, false);
  // Without this an empty listing would pass, since the loop would check nothing.
  ASSERT_FALSE(list.empty());
  for (auto& e : list) {
    EXPECT_EQ(e.Object->IconIndex, 0) << ui::ToUtf8(e.Key);
    EXPECT_EQ(e.Object->OpenIconIndex, 0) << ui::ToUtf8(e.Key);
  }
}

// Runs each pair of flags and folders_only through both the one pass and the key phase, which must
// select the same children.
TEST_F(EnumTest, FlagsAndFoldersOnlySelectChildren) {
  const std::set<std::wstring> folders{L"Empty", L"Parent"};
  const std::set<std::wstring> visible_files{L"a.txt", L"b.dat", L"c.unknownext", L"noext", L"tool.exe",
                                             L"\u0416\u0443\u043a.txt"};
  std::set<std::wstring> all_files = visible_files;
  all_files.insert(L"hidden.txt");
  std::set<std::wstring> everything = all_files;
  everything.insert(folders.begin(), folders.end());
  // The flags say what the shell is asked for, folders_only what is kept of it. With kAll and
  // folders_only the files drop out and Empty and Parent remain; with files alone asked for and
  // folders_only set, nothing is left.
  struct Case {
    DWORD flags;
    bool folders_only;
    std::set<std::wstring> expected;
  } cases[] = {
      {SHCONTF_FOLDERS, true, folders},
      {SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, false, folders},
      {SHCONTF_NONFOLDERS, false, visible_files},
      {SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, false, all_files},
      {kAll, true, folders},
      {kAll, false, everything},
      {SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, true, {}},
  };
  for (auto& c : cases) {
    TShellObjectList list;
    EnumShellFolder(folder_.Get(), abs_.get(), c.flags, list, c.folders_only, false);
    EXPECT_EQ(Names(list), c.expected) << "flags " << c.flags << " folders only " << c.folders_only;
    TShellObjectList keys;
    EnumShellFolderKeys(folder_.Get(), abs_.get(), c.flags, keys, c.folders_only);
    EXPECT_EQ(Names(keys), c.expected) << "keys: flags " << c.flags << " folders only " << c.folders_only;
  }
}

TEST_F(EnumTest, OldEntriesGoAlsoWhenNothingCanBeEnumerated) {
  auto stale = std::make_shared<TShellSpaceObject>();
  // A leftover entry shows that the call replaces the list's content and does not append to it: if
  // it stayed, the names below would hold "stale" too.
  TShellObjectList list{{L"stale", stale}};
  EnumShellFolder(folder_.Get(), abs_.get(), SHCONTF_FOLDERS, list, true, false);
  EXPECT_EQ(Names(list), (std::set<std::wstring>{L"Empty", L"Parent"}));

  // A folder that no longer exists: an empty list, no error.
  std::wstring gone = dir_.MakeDir(L"Gone");
  // The list and the bound folder have to be obtained while the directory exists; it is removed
  // afterwards, so the enumeration meets a folder object whose directory has gone.
  UniquePidl gone_abs = ParseAbsolute(gone);
  auto gone_folder = BindFolder(gone_abs.get());
  ASSERT_TRUE(gone_folder);
  ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
  for (bool keys : {false, true}) {
    list = {{L"stale", stale}};
    if (keys)
      EnumShellFolderKeys(gone_folder.Get(), gone_abs.get(), kAll, list, false);
    else
      EnumShellFolder(gone_folder.Get(), gone_abs.get(), kAll, list, false, true);
    EXPECT_TRUE(list.empty()) << "keys " << keys;
    // Filled again because the call before has emptied it; otherwise the null folder case would
    // pass without the call clearing anything.
    list = {{L"stale", stale}};
    if (keys)
      EnumShellFolderKeys(nullptr, nullptr, kAll, list, false);
    else
      EnumShellFolder(nullptr, nullptr, kAll, list, false, true);
    EXPECT_TRUE(list.empty()) << "no folder, keys " << keys;
  }
}

TEST(EnumDesktop, FoldersOnlyDropsShortcutsButKeepsSpecialFolders) {
  wchar_t desktop_dir[MAX_PATH];
  ASSERT_HRESULT_SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop_dir));
  std::wstring folder_path = std::wstring(desktop_dir) + L"\\pw enum folder";
  std::wstring link_path = std::wstring(desktop_dir) + L"\\pw enum link.lnk";
  CreateDirectoryW(folder_path.c_str(), nullptr);
  CreateShortcut(folder_path, link_path, L"");
  // The link must really be there, or its absence from the listing at the end would prove nothing.
  ASSERT_NE(GetFileAttributesW(link_path.c_str()), INVALID_FILE_ATTRIBUTES);

  ui::ComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.GetAddressOf());
  UniquePidl root;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, root.put());
  TShellObjectList list;
  EnumShellFolder(desktop.Get(), root.get(), kAll, list, true, false);
  // The results are gathered in flags so that the link and the folder can be deleted from the
  // desktop before the expectations are judged.
  bool my_computer = false, bin = false, folder = false, link = false;
  for (auto& e : list) {
    const ITEMIDLIST* abs = e.Object->ItemIdList.get();
    UniquePidl drives;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put());
    // The special folders are recognised by their item lists, the two entries made here by their
    // path, which is the key.
    if (Bytes(abs) == Bytes(drives.get())) my_computer = true;
    if (IsRecycleBin(abs)) bin = true;
    if (SameAsciiCase(e.Key, folder_path)) folder = true;
    if (SameAsciiCase(e.Key, link_path)) link = true;
  }
  DeleteFileW(link_path.c_str());
  RemoveDirectoryW(folder_path.c_str());
  EXPECT_TRUE(my_computer);
  EXPECT_TRUE(bin);
  EXPECT_TRUE(folder);
  EXPECT_FALSE(link) << "a shortcut is no folder";
}

// The two phases give each object exactly what the one pass gives it.
TEST_F(EnumTest, KeysThenFillEqualOnePass) {
  // second.txt repeats the extension of a.txt, while the .ico and the shortcut are of types whose
  // icon lives in the file, so the icon comparison covers shared and individual icons.
  dir_.MakeFile(L"second.txt");
  dir_.MakeFile(L"picture.ico");
  CreateShortcut(dir_ / L"a.txt", dir_ / L"to a.lnk", L"");
  for (bool icons : {false, true}) {
    // Each round starts without file type icons remembered from earlier work. Within a round the
    // second listing may use what the first one left, and must still give equal indexes.
    ResetFileTypeIconCache();
    TShellObjectList one, two;
    EnumShellFolder(folder_.Get(), abs_.get(), kAll, one, false, icons);
    EnumShellFolderKeys(folder_.Get(), abs_.get(), kAll, two, false);
    // The loop pairs the entries by position, so a difference in size has to stop the test before
    // one list is indexed past its end.
    ASSERT_EQ(one.size(), two.size());
    for (size_t i = 0; i < two.size(); ++i) {
      TShellSpaceObject& k = *two[i].Object;
      SCOPED_TRACE(ui::ToUtf8(two[i].Key));
      EXPECT_EQ(two[i].Key, one[i].Key);
      // After the first phase an object has its key and relative list, but no in-folder name and
      // no full list; those wait for the fill, which completes this same object in place.
      EXPECT_FALSE(k.Completed);
      EXPECT_TRUE(k.InFolderName.empty());
      EXPECT_FALSE(k.ItemIdList);
      EXPECT_TRUE(k.RelativeIdList);
      FillShellSpaceObject(folder_.Get(), abs_.get(), k, icons);
      const TShellSpaceObject& o = *one[i].Object;
      EXPECT_TRUE(k.Completed);
      EXPECT_EQ(k.ParsingName, o.ParsingName);
      EXPECT_EQ(k.InFolderName, o.InFolderName);
      EXPECT_EQ(k.DisplayName, o.DisplayName);
      // Compared as the shell compares them: a file's item carries its last
      // access time, which reading a shortcut's icon in the first pass moves.
      ui::ComPtr<IShellFolder> desktop;
      SHGetDesktopFolder(desktop.GetAddressOf());
      EXPECT_EQ(HRESULT_CODE(desktop->CompareIDs(0, k.ItemIdList.get(), o.ItemIdList.get())), 0);
      EXPECT_EQ(HRESULT_CODE(folder_->CompareIDs(0, k.RelativeIdList.get(), o.RelativeIdList.get())), 0);
      // CompareIDs can call lists equal although their bytes differ, so the size is checked as
      // well.
      EXPECT_EQ(ItemIdListSize(k.RelativeIdList.get()), ItemIdListSize(o.RelativeIdList.get()));
      EXPECT_EQ(k.HasSubFolder, o.HasSubFolder);
      EXPECT_EQ(k.IsFileSystem, o.IsFileSystem);
      EXPECT_EQ(k.IsFolder, o.IsFolder);
      EXPECT_EQ(static_cast<bool>(k.ShellFolder), static_cast<bool>(o.ShellFolder));
      EXPECT_EQ(k.IconIndex, o.IconIndex);
      EXPECT_EQ(k.OpenIconIndex, o.OpenIconIndex);
    }
  }
}

// A walked child shown as a menu item gets what an item shows, as the full
// completion gives it: the normal name, which no item shows, is not asked,
// and only folders are bound.
TEST_F(EnumTest, ShownObjectsHaveWhatTheirItemsShow) {
  CreateShortcut(dir_ / L"a.txt", dir_ / L"to a.lnk", L"");
  for (bool icons : {false, true}) {
    ResetFileTypeIconCache();
    TFolderChildren walk;
    ASSERT_EQ(walk.Walk(folder_.Get(), abs_.get(), SHCONTF_INCLUDEHIDDEN), S_OK);
    size_t folders = 0, files = 0;
    // One index runs through the folders and then the files: with two folders, i = 2 is File(0).
    for (size_t i = 0; i < walk.FolderCount() + walk.FileCount(); ++i) {
      const TFolderChild& child = i < walk.FolderCount() ? walk.Folder(i) : walk.File(i - walk.FolderCount());
      // Two objects are made from the same child so that neither fill can profit from what the
      // other has set.
      ShellObjectPtr shown = walk.MakeObject(folder_.Get(), child);
      ShellObjectPtr full = walk.MakeObject(folder_.Get(), child);
      FillShownShellObject(folder_.Get(), abs_.get(), *shown, icons);
      FillShellSpaceObject(folder_.Get(), abs_.get(), *full, icons);
      SCOPED_TRACE(ui::ToUtf8(full->ParsingName));
      EXPECT_TRUE(shown->Completed);
      EXPECT_EQ(shown->InFolderName, full->InFolderName);
      EXPECT_FALSE(full->DisplayName.empty());
      EXPECT_TRUE(shown->DisplayName.empty());
      EXPECT_EQ(shown->IsFolder, full->IsFolder);
      EXPECT_EQ(shown->IsFileSystem, full->IsFileSystem);
      EXPECT_EQ(static_cast<bool>(shown->ShellFolder), shown->IsFolder);
      EXPECT_EQ(static_cast<bool>(full->ShellFolder), full->IsFolder) << "under Wine only folders bind";
      EXPECT_EQ(shown->IconIndex, full->IconIndex);
      EXPECT_EQ(shown->OpenIconIndex, full->OpenIconIndex);
      (shown->IsFolder ? folders : files) += 1;
    }
    EXPECT_EQ(folders, 2u);
    // The fixture's seven files and the shortcut made above give eight.
    EXPECT_GE(files, 8u);
  }
}

// Leaving out files requires knowing which children are folders, so IsFolder is already set after
// the first phase, while binding waits for the fill.
TEST_F(EnumTest, KeysWithFoldersOnlyKnowTheFolderBit) {
  TShellObjectList keys;
  EnumShellFolderKeys(folder_.Get(), abs_.get(), kAll, keys, true);
  ASSERT_EQ(keys.size(), 2u);
  for (auto& e : keys) {
    EXPECT_TRUE(e.Object->IsFolder);
    EXPECT_FALSE(e.Object->ShellFolder) << "no bind in the first phase";
    FillShellSpaceObject(folder_.Get(), abs_.get(), *e.Object, false);
    EXPECT_TRUE(e.Object->ShellFolder);
  }
}

// Keys are compared character by character, so "10" comes before "2". A comparison that regarded
// case would put every "C:" key, and "Z:", before the "c:" ones.
TEST(SortShellObjectList, ByKeyWithoutRegardToCase) {
  TShellObjectList list;
  for (const wchar_t* k : {L"c:\\b", L"C:\\a", L"C:\\B2", L"c:\\A1", L"Z:\\x", L"c:\\10", L"c:\\2"})
    list.push_back({k, std::make_shared<TShellSpaceObject>()});
  // Taken before the sort, this is the object of "c:\b"; it must be found under that key
  // afterwards.
  auto first_object = list[0].Object;
  SortShellObjectList(list);
  std::vector<std::wstring> keys;
  for (auto& e : list) keys.push_back(e.Key);
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"c:\\10", L"c:\\2", L"C:\\a", L"c:\\A1", L"c:\\b", L"C:\\B2", L"Z:\\x"}));
  auto it = std::find_if(list.begin(), list.end(), [](auto& e) { return e.Key == L"c:\\b"; });
  EXPECT_EQ(it->Object, first_object) << "objects travel with their keys";
}

// Lists shared between an object and its holders stay valid until the last
// holder goes.
TEST_F(EnumTest, SharedListsOutliveTheObjectList) {
  SharedPidl kept;
  {
    TShellObjectList list;
    EnumShellFolder(folder_.Get(), abs_.get(), SHCONTF_NONFOLDERS, list, false, false);
    ASSERT_FALSE(list.empty());
    kept = list[0].Object->ItemIdList;
  }
  ASSERT_TRUE(kept);
  // A count of 1 once the list is gone shows that no cache or other holder keeps the item list
  // alive.
  EXPECT_EQ(kept.use_count(), 1);
  EXPECT_GT(ItemCount(kept.get()), 1);
  // Just the success of the call matters. The temporary buffer lives until the end of the full
  // expression, so the path can be written to it and is then dropped.
  EXPECT_TRUE(SHGetPathFromIDListW(kept.get(), std::vector<wchar_t>(MAX_PATH).data()));
}

// The names a fill's items show come from TInFolderNames as the shell gives
// them, extensions hidden or shown, and the shell is asked once per extension
// in a file system folder, for every name elsewhere.
TEST(InFolderNames, EqualTheShellsAndAskItOncePerExtension) {
  TempDir dir(L"pw names");
  // ".a.txt" sorts first of the .txt files: its name keeps its extension
  // whatever the option says, and must not decide the others'.
  for (const wchar_t* name : {L".a.txt", L"a.txt", L"b.txt", L"c.txt", L"d.TXT", L"x.tar.gz", L"noext", L".profile",
                              L"a. b", L"page.htm", L"two.dots.htm", L"\u0416\u0443\u043a.ini"})
    dir.MakeFile(name);
  // A folder whose name ends like a text file: its name is asked for separately and takes no part
  // in what the .txt files share.
  dir.MakeDir(L"folder.txt");
  CreateShortcut(dir / L"a.txt", dir / L"to a.lnk", L"");
  CreateShortcut(dir / L"b.txt", dir / L"to b.lnk", L"");
  UniquePidl abs = ParseAbsolute(dir.Path());
  auto folder = BindFolder(abs.get());
  ASSERT_TRUE(folder);
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "extensions hidden" : "extensions shown");
    testsupport::HiddenExtensions option(hide);
    TFolderChildren walk;
    ASSERT_EQ(walk.Walk(folder.Get(), abs.get(), SHCONTF_INCLUDEHIDDEN), S_OK);
    // Made anew in each round, after the option is set, so no answer given under the other setting
    // is carried over.
    TInFolderNames names(folder.Get(), abs.get());
    size_t children = 0, hidden_seen = 0;
    for (size_t i = 0; i < walk.FolderCount() + walk.FileCount(); ++i, ++children) {
      const TFolderChild& child = i < walk.FolderCount() ? walk.Folder(i) : walk.File(i - walk.FolderCount());
      ShellObjectPtr object = walk.MakeObject(folder.Get(), child);
      SCOPED_TRACE(ui::ToUtf8(object->ParsingName));
      // On entry these are the bits asked about, on return the ones the item has, so the variable
      // must be set again for each child.
      SFGAOF attrs = SFGAO_FOLDER | SFGAO_FILESYSTEM;
      const ITEMIDLIST* one[1] = {walk.IdList(child)};
      ASSERT_HRESULT_SUCCEEDED(folder->GetAttributesOf(1, one, &attrs));
      // The reference name is taken through the walk and not through names, so it does not add to
      // Asked(): of 15 children, 11 are asked.
      const std::wstring shell = walk.NameOf(folder.Get(), child);
      EXPECT_EQ(names.Of(walk.IdList(child), object->ParsingName, attrs), shell);
      // With extensions hidden a.txt and b.txt come as "a" and "b", giving 2; shown, they keep
      // ".txt" and the count stays 0. This proves that the option really took effect.
      if (shell == L"a" || shell == L"b") ++hidden_seen;
    }
    ASSERT_EQ(children, 15u);
    // b.txt and c.txt named from a.txt's answer, two.dots.htm from page.htm's,
    // to b.lnk from to a.lnk's; d.TXT is of an extension of its own.
    EXPECT_EQ(names.Asked(), children - 4);
    EXPECT_EQ(hidden_seen, hide ? 2u : 0u) << "a.txt and b.txt as the option has them";
  }

  // A virtual folder: every name is asked.
  UniquePidl drives;
  auto computer = BindSpecialFolder(CSIDL_DRIVES, drives);
  ASSERT_TRUE(computer);
  TFolderChildren walk;
  walk.Walk(computer.Get(), drives.get(), 0);
  // Guards the loop and the count below, which would agree at 0 if nothing had been walked.
  ASSERT_GT(walk.FolderCount(), 0u);
  TInFolderNames names(computer.Get(), drives.get());
  for (size_t i = 0; i < walk.FolderCount(); ++i) {
    ShellObjectPtr object = walk.MakeObject(computer.Get(), walk.Folder(i));
    // The file system bit is passed here too, yet each name is still asked for, so that bit alone
    // does not let names be shared: the folder given to the constructor has to be a file system
    // one.
    EXPECT_EQ(names.Of(walk.IdList(walk.Folder(i)), object->ParsingName, SFGAO_FOLDER | SFGAO_FILESYSTEM),
              walk.NameOf(computer.Get(), walk.Folder(i)));
  }
  EXPECT_EQ(names.Asked(), walk.FolderCount());
}

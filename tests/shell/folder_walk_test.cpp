// The one-walk folder listing: its sort keys against CompareStringW, and its
// two groups against the two enumerations and sorts a fill used before.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "shell/FolderWalk.h"
#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"
#include "support/slow_folder.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

std::string KeyOf(std::wstring_view name) {
  std::string key;
  EXPECT_TRUE(AppendSortKey(name, key)) << ui::ToUtf8(std::wstring(name));
  return key;
}

// Names that word sort treats in its own ways: accents, expansions, case
// twins, hyphens and apostrophes (weighed after everything else), digits,
// spaces, subfolders, and other scripts.
const wchar_t* const kNames[] = {
    L"e",
    L"E",
    L"\u00e9",
    L"\u00c9",
    L"\u00eb",
    L"ea",
    L"\u00e9a",
    L"ss",
    L"SS",
    L"\u00df",
    L"Stra\u00dfe",
    L"Strasse",
    L"strasse",
    L"Strass",
    L"co-op",
    L"coop",
    L"co'op",
    L"Co-Op",
    L"coo-p",
    L"-coop",
    L"coop-",
    L"it's",
    L"its",
    L"it s",
    L"its'",
    L"a-b",
    L"ab",
    L"a b",
    L"a  b",
    L"ab c",
    L"abc",
    L"file10",
    L"file2",
    L"file02",
    L"File2",
    L"file 2",
    L"file-2",
    L"x.txt",
    L"x-.txt",
    L"x.TXT",
    L"x.tx",
    L"sub\\a",
    L"sub\\b",
    L"sub-a",
    L"suba",
    L"sub\\a\\b",
    L"-",
    L"'",
    L" leading",
    L"r\u00e9sum\u00e9",
    L"resume",
    L"Resume",
    L"na\u00efve",
    L"naive",
    L"\u00c5ngstr\u00f6m",
    L"Angstrom",
    L"\u65e5\u672c",
    L"\u0416\u0443\u043a",
    L"\u0436\u0443\u043a",
    L"1",
    L"01",
    L"_x",
    L"~x",
    L"x~",
    L"a.b.c",
    L"a..b",
};

}  // namespace

// Keys of the names after a shared folder prefix, compared as bytes, order
// every pair exactly as CompareStringW orders the whole parsing names, ties
// included; so do keys of the whole names.
TEST(FolderWalkKeys, BytesOrderAsCompareStringOnWholeNames) {
  const std::wstring prefixes[] = {L"Z:\\tmp\\pw walk\\", L"C:\\Users\\Zo\u00eb's-files\\", L"Z:\\"};
  for (const auto& prefix : prefixes) {
    for (const wchar_t* a : kNames) {
      for (const wchar_t* b : kNames) {
        const std::wstring full_a = prefix + a, full_b = prefix + b;
        const int expected = Sign(ui::CompareTextLocale(full_a, full_b));
        EXPECT_EQ(Sign(KeyOf(a).compare(KeyOf(b))), expected)
            << ui::ToUtf8(full_a) << " against " << ui::ToUtf8(full_b) << " (key of the rest)";
        EXPECT_EQ(Sign(KeyOf(full_a).compare(KeyOf(full_b))), expected)
            << ui::ToUtf8(full_a) << " against " << ui::ToUtf8(full_b) << " (key of the whole name)";
      }
    }
  }
}

TEST(FolderWalkKeys, AppendsWithoutTheClosingZero) {
  std::string keys = "x";
  ASSERT_TRUE(AppendSortKey(L"abc", keys));
  ASSERT_GT(keys.size(), 1u);
  EXPECT_EQ(keys[0], 'x') << "what was there stays";
  EXPECT_NE(keys.back(), '\0');
  std::string alone;
  ASSERT_TRUE(AppendSortKey(L"abc", alone));
  EXPECT_EQ(keys.substr(1), alone);
  // A name far longer than the first guess of the key's size.
  std::wstring ligatures(300, L'\ufb03');  // "ffi", one character each
  std::string big;
  ASSERT_TRUE(AppendSortKey(ligatures, big));
  EXPECT_EQ(Sign(big.compare(KeyOf(std::wstring(299, L'\ufb03')))),
            Sign(ui::CompareTextLocale(ligatures, std::wstring(299, L'\ufb03'))));
  std::string empty;
  EXPECT_TRUE(AppendSortKey(L"", empty));
  EXPECT_TRUE(empty.empty()) << "the empty name has the empty key";
}

namespace {

struct Listing {
  std::vector<std::wstring> folders, files;
};

// A fill's groups as it made them before: two enumerations, two sorts (or,
// in the logical order, two stable sorts by StrCmpLogicalW on the same names).
Listing TwoEnumerations(IShellFolder* folder, const ITEMIDLIST* list, DWORD hidden,
                        NameOrder order = NameOrder::Locale) {
  Listing out;
  TShellObjectList folders, files;
  auto sort = [order](TShellObjectList& l) {
    if (order == NameOrder::Locale) return SortShellObjectList(l);
    std::stable_sort(l.begin(), l.end(), [](const TShellObjectEntry& a, const TShellObjectEntry& b) {
      return StrCmpLogicalW(a.Key.c_str(), b.Key.c_str()) < 0;
    });
  };
  EnumShellFolderKeys(folder, list, SHCONTF_FOLDERS | hidden, folders, true);
  sort(folders);
  EnumShellFolderKeys(folder, list, SHCONTF_NONFOLDERS | hidden, files, false);
  sort(files);
  for (auto& e : folders) out.folders.push_back(e.Key);
  for (auto& e : files) out.files.push_back(e.Key);
  return out;
}

Listing OneWalk(IShellFolder* folder, const TFolderChildren& walk) {
  Listing out;
  for (size_t i = 0; i < walk.FolderCount(); ++i)
    out.folders.push_back(walk.MakeObject(folder, walk.Folder(i))->ParsingName);
  for (size_t i = 0; i < walk.FileCount(); ++i) out.files.push_back(walk.MakeObject(folder, walk.File(i))->ParsingName);
  return out;
}

class FolderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : kNames) {
      std::wstring n = name;
      if (n.find(L'\\') != std::wstring::npos) continue;
      if (GetFileAttributesW((dir_ / n).c_str()) != INVALID_FILE_ATTRIBUTES) continue;  // a case twin
      dir_.MakeFile(n);
      std::wstring folder = L"D " + n;
      if (GetFileAttributesW((dir_ / folder).c_str()) == INVALID_FILE_ATTRIBUTES) dir_.MakeDir(folder);
    }
    dir_.MakeDir(L"sub\\a");
    dir_.MakeFile(L"hidden one", "h", FILE_ATTRIBUTE_HIDDEN);
    abs_ = ParseAbsolute(dir_.Path());
    ASSERT_TRUE(abs_);
    folder_ = BindFolder(abs_.get());
    ASSERT_TRUE(folder_);
  }
  TempDir dir_{L"pw walk-it's"};
  UniquePidl abs_;
  ui::ComPtr<IShellFolder> folder_;
};

}  // namespace

TEST_F(FolderWalkTest, GroupsAndOrderEqualTheTwoEnumerations) {
  for (DWORD hidden : {DWORD(0), DWORD(SHCONTF_INCLUDEHIDDEN)}) {
    SCOPED_TRACE(hidden ? "with hidden" : "without hidden");
    TFolderChildren walk;
    walk.Walk(folder_.Get(), abs_.get(), hidden);
    EXPECT_EQ(walk.PrefixLength(), dir_.Path().size() + 1) << "keys of the names after the folder's";
    Listing before = TwoEnumerations(folder_.Get(), abs_.get(), hidden);
    Listing now = OneWalk(folder_.Get(), walk);
    ASSERT_GT(before.folders.size(), 40u);
    ASSERT_GT(before.files.size(), 40u);
    EXPECT_EQ(now.folders, before.folders);
    EXPECT_EQ(now.files, before.files);
    bool has_hidden = false;
    for (auto& f : now.files) has_hidden |= f == dir_ / L"hidden one";
    EXPECT_EQ(has_hidden, hidden != 0);
    for (size_t i = 0; i < walk.FolderCount(); ++i) EXPECT_TRUE(walk.Folder(i).IsFolder);
    for (size_t i = 0; i < walk.FileCount(); ++i) EXPECT_FALSE(walk.File(i).IsFolder);
    for (size_t i = 1; i < walk.FileCount(); ++i) EXPECT_LE(walk.Compare(walk.File(i - 1), walk.File(i)), 0);
  }
}

// Numbers by value: each group in StrCmpLogicalW's order of the names, equal
// names (it ignores case) in the enumerator's order, on a folder of files
// and on virtual folders (whose keys would hold whole names).
TEST_F(FolderWalkTest, LogicalOrderSortsByStrCmpLogicalW) {
  TFolderChildren walk;
  walk.Walk(folder_.Get(), abs_.get(), SHCONTF_INCLUDEHIDDEN, true, NameOrder::Logical);
  Listing before = TwoEnumerations(folder_.Get(), abs_.get(), SHCONTF_INCLUDEHIDDEN, NameOrder::Logical);
  Listing now = OneWalk(folder_.Get(), walk);
  EXPECT_EQ(now.folders, before.folders);
  EXPECT_EQ(now.files, before.files);
  auto at = [&](const std::wstring& name) { return std::find(now.files.begin(), now.files.end(), dir_ / name); };
  ASSERT_NE(at(L"file10"), now.files.end());
  EXPECT_LT(at(L"file2"), at(L"file10"));
  // The locale's order, as before, puts them the other way round.
  walk.Walk(folder_.Get(), abs_.get(), SHCONTF_INCLUDEHIDDEN);
  now = OneWalk(folder_.Get(), walk);
  EXPECT_GT(at(L"file2"), at(L"file10"));
  // Without files, the folders alone.
  walk.Walk(folder_.Get(), abs_.get(), 0, false, NameOrder::Logical);
  EXPECT_EQ(OneWalk(folder_.Get(), walk).folders,
            TwoEnumerations(folder_.Get(), abs_.get(), 0, NameOrder::Logical).folders);
  EXPECT_EQ(walk.FileCount(), 0u);

  for (int csidl : {CSIDL_DESKTOP, CSIDL_DRIVES}) {
    SCOPED_TRACE(csidl);
    UniquePidl root;
    auto folder = BindSpecialFolder(csidl, root);
    ASSERT_TRUE(folder);
    walk.Walk(folder.Get(), root.get(), SHCONTF_INCLUDEHIDDEN, true, NameOrder::Logical);
    Listing listed = TwoEnumerations(folder.Get(), root.get(), SHCONTF_INCLUDEHIDDEN, NameOrder::Logical);
    EXPECT_EQ(OneWalk(folder.Get(), walk).folders, listed.folders);
    EXPECT_EQ(OneWalk(folder.Get(), walk).files, listed.files);
  }
}

TEST(NameOrders, CompareNames) {
  struct {
    const wchar_t *a, *b;
    int locale, logical;  // signs
  } cases[] = {
      {L"file2", L"file10", 1, -1},   {L"file2", L"File2", 0, 0}, {L"a", L"B", -1, -1},
      {L"x9.txt", L"x10.txt", 1, -1}, {L"", L"a", -1, -1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.a) + " / " + ui::ToUtf8(c.b));
    EXPECT_EQ(Sign(CompareNames(c.a, c.b, NameOrder::Locale)), c.locale);
    EXPECT_EQ(Sign(CompareNames(c.a, c.b, NameOrder::Logical)), c.logical);
    EXPECT_EQ(Sign(CompareNames(c.b, c.a, NameOrder::Logical)), -c.logical);
  }
}

// SortNames gives what a stable sort by CompareNames gives, in both orders:
// the mixed names above, shuffled, with case twins whose places must stay.
TEST(NameOrders, SortNamesEqualsAStableSortByCompareNames) {
  std::vector<std::wstring> names(std::begin(kNames), std::end(kNames));
  for (const wchar_t* twin : {L"ABC", L"abc", L"Abc", L"file10.lnk", L"FILE10.lnk", L"file9.lnk"}) names.push_back(twin);
  std::reverse(names.begin(), names.end());
  for (size_t i = 0; i + 3 < names.size(); i += 3) std::swap(names[i], names[i + 3]);
  for (NameOrder order : {NameOrder::Locale, NameOrder::Logical}) {
    SCOPED_TRACE(order == NameOrder::Locale ? "locale" : "logical");
    std::vector<std::wstring> expected = names, sorted = names;
    std::stable_sort(expected.begin(), expected.end(),
                     [order](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b, order) < 0; });
    SortNames(sorted, order);
    EXPECT_EQ(sorted, expected);
  }
  std::vector<std::wstring> none;
  SortNames(none, NameOrder::Locale);
  EXPECT_TRUE(none.empty());
}

// Names equal to CompareStringW stay in the enumerator's order, as the stable
// sort of the two enumerations kept them.
TEST_F(FolderWalkTest, EqualNamesKeepTheEnumeratorsOrder) {
  TFolderChildren walk;
  walk.Walk(folder_.Get(), abs_.get(), 0);
  size_t ties = 0;
  for (size_t i = 1; i < walk.FileCount(); ++i) {
    if (walk.Compare(walk.File(i - 1), walk.File(i)) != 0) continue;
    ++ties;
    std::wstring a = walk.MakeObject(folder_.Get(), walk.File(i - 1))->ParsingName;
    std::wstring b = walk.MakeObject(folder_.Get(), walk.File(i))->ParsingName;
    EXPECT_EQ(ui::CompareTextLocale(a, b), 0) << ui::ToUtf8(a) << " / " << ui::ToUtf8(b);
  }
  if (ties == 0) GTEST_SKIP() << "this locale orders every fixture name apart";
  // Whichever order those came in, the two enumerations' lists agree (above):
  // the same test with the ties present shows the tie rule is the same.
  Listing before = TwoEnumerations(folder_.Get(), abs_.get(), 0);
  EXPECT_EQ(OneWalk(folder_.Get(), walk).files, before.files);
}

// What the fill makes of a child equals the first phase's object, completed.
TEST_F(FolderWalkTest, ObjectsCompleteAsTheFirstPhasesDo) {
  TFolderChildren walk;
  walk.Walk(folder_.Get(), abs_.get(), 0);
  TShellObjectList folders;
  EnumShellFolderKeys(folder_.Get(), abs_.get(), SHCONTF_FOLDERS, folders, true);
  SortShellObjectList(folders);
  ASSERT_EQ(walk.FolderCount(), folders.size());
  for (size_t i = 0; i < 5; ++i) {
    ShellObjectPtr made = walk.MakeObject(folder_.Get(), walk.Folder(i));
    TShellSpaceObject& old = *folders[i].Object;
    EXPECT_FALSE(made->Completed);
    EXPECT_EQ(made->IsFolder, old.IsFolder);
    FillShellSpaceObject(folder_.Get(), abs_.get(), *made, true);
    FillShellSpaceObject(folder_.Get(), abs_.get(), old, true);
    EXPECT_EQ(made->ParsingName, old.ParsingName);
    EXPECT_EQ(made->InFolderName, old.InFolderName);
    EXPECT_EQ(made->InFolderName, walk.NameOf(folder_.Get(), walk.Folder(i)));
    EXPECT_EQ(Bytes(made->ItemIdList.get()), Bytes(old.ItemIdList.get()));
    EXPECT_EQ(made->IconIndex, old.IconIndex);
    EXPECT_EQ(made->OpenIconIndex, old.OpenIconIndex);
    EXPECT_TRUE(made->ShellFolder);
    EXPECT_NE(made->RelativeIdList.get(), walk.IdList(walk.Folder(i))) << "a copy: the list keeps its own";
  }
}

// Virtual folders: children outside the folder's own name make every key a
// key of the whole name, and the groups still equal the two enumerations.
TEST(FolderWalkVirtual, DesktopAndMyComputerEqualTheTwoEnumerations) {
  wchar_t desktop_dir[MAX_PATH];
  ASSERT_HRESULT_SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop_dir));
  const std::wstring on_desktop[] = {std::wstring(desktop_dir) + L"\\pw walk b.txt",
                                     std::wstring(desktop_dir) + L"\\pw walk a.txt"};
  const std::wstring desk_folder = std::wstring(desktop_dir) + L"\\pw walk folder";
  for (auto& f : on_desktop) CloseHandle(CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  CreateDirectoryW(desk_folder.c_str(), nullptr);
  for (int csidl : {CSIDL_DESKTOP, CSIDL_DRIVES, CSIDL_CONTROLS}) {
    SCOPED_TRACE(csidl);
    UniquePidl root;
    auto folder = BindSpecialFolder(csidl, root);
    ASSERT_TRUE(folder);
    TFolderChildren walk;
    walk.Walk(folder.Get(), root.get(), SHCONTF_INCLUDEHIDDEN);
    Listing before = TwoEnumerations(folder.Get(), root.get(), SHCONTF_INCLUDEHIDDEN);
    EXPECT_FALSE(before.folders.empty() && before.files.empty());
    EXPECT_EQ(OneWalk(folder.Get(), walk).folders, before.folders);
    EXPECT_EQ(OneWalk(folder.Get(), walk).files, before.files);
    if (csidl == CSIDL_DESKTOP) EXPECT_EQ(walk.PrefixLength(), 0u) << "the desktop lists My Computer";
  }
  for (auto& f : on_desktop) DeleteFileW(f.c_str());
  RemoveDirectoryW(desk_folder.c_str());
}

TEST(FolderWalkVirtual, NothingToWalkGivesEmptyGroups) {
  TFolderChildren walk;
  walk.Walk(nullptr, nullptr, 0);
  EXPECT_EQ(walk.FolderCount() + walk.FileCount(), 0u);

  TempDir dir(L"pw walk gone");
  std::wstring gone = dir.MakeDir(L"Gone");
  UniquePidl abs = ParseAbsolute(gone);
  auto folder = BindFolder(abs.get());
  ASSERT_TRUE(folder);
  walk.Walk(BindFolder(ParseAbsolute(dir.Path()).get()).Get(), ParseAbsolute(dir.Path()).get(), 0);
  EXPECT_EQ(walk.FolderCount(), 1u);
  ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
  walk.Walk(folder.Get(), abs.get(), 0);
  EXPECT_EQ(walk.FolderCount() + walk.FileCount(), 0u) << "a walk replaces what the list held";
}

namespace {

// The class and the list of a folder object.
bool IsFileSystemFolderOf(IShellFolder* folder, const ITEMIDLIST* absolute) {
  ui::ComPtr<IPersistFolder2> persist;
  if (!folder || FAILED(folder->QueryInterface(IID_PPV_ARGS(persist.GetAddressOf())))) return false;
  CLSID cls{};
  UniquePidl own;
  return SUCCEEDED(persist->GetClassID(&cls)) && cls == CLSID_ShellFSFolder &&
         SUCCEEDED(persist->GetCurFolder(reinterpret_cast<LPITEMIDLIST*>(own.put()))) && ILIsEqual(own.get(), absolute);
}

}  // namespace

// A bound folder described, and made again from the description on a thread
// of its own (its own apartment, as a folder read's worker): the object made
// there walks as the bound one, child by child.
TEST_F(FolderWalkTest, ADescribedFolderMadeOnAnotherThreadWalksAsTheBoundOne) {
  const TFolderBinding binding = TFolderBinding::Of(folder_.Get(), abs_.get());
  ASSERT_TRUE(binding);
  TFolderChildren bound_walk;
  bound_walk.Walk(folder_.Get(), abs_.get(), SHCONTF_INCLUDEHIDDEN);
  const Listing bound = OneWalk(folder_.Get(), bound_walk);
  ASSERT_GT(bound.files.size(), 40u);

  const TFolderBinding copy = binding;
  HRESULT made = E_PENDING;
  bool same_object = false;
  Listing there;
  std::thread([&] {
    ui::ComInit com;
    ui::ComPtr<IShellFolder> folder;
    made = copy.Make(abs_.get(), folder);
    if (FAILED(made)) return;
    same_object = IsFileSystemFolderOf(folder.Get(), abs_.get());
    TFolderChildren walk;
    walk.Walk(folder.Get(), abs_.get(), SHCONTF_INCLUDEHIDDEN);
    there = OneWalk(folder.Get(), walk);
  }).join();
  ASSERT_HRESULT_SUCCEEDED(made);
  EXPECT_TRUE(same_object) << "the shell's file system folder, of the folder's own list";
  EXPECT_EQ(there.folders, bound.folders);
  EXPECT_EQ(there.files, bound.files);
}

// What is described: a file system folder object of the list it names. The
// desktop and the virtual folders are bound again, as is a folder described
// with another folder's list, and nothing describes nothing.
TEST(FolderBinding, OnlyFileSystemFoldersOfTheirOwnListAreDescribed) {
  TempDir dir(L"pw binding");
  const std::wstring sub = dir.MakeDir(L"sub");
  UniquePidl parent = ParseAbsolute(dir.Path());
  UniquePidl child = ParseAbsolute(sub);
  auto child_folder = BindFolder(child.get());
  ASSERT_TRUE(child_folder);
  EXPECT_TRUE(TFolderBinding::Of(child_folder.Get(), child.get()));
  EXPECT_FALSE(TFolderBinding::Of(child_folder.Get(), parent.get())) << "another folder's list";
  EXPECT_FALSE(TFolderBinding::Of(nullptr, child.get()));
  EXPECT_FALSE(TFolderBinding::Of(child_folder.Get(), nullptr));
  ui::ComPtr<IShellFolder> none;
  EXPECT_EQ(TFolderBinding().Make(child.get(), none), E_INVALIDARG);
  EXPECT_FALSE(none);

  for (int csidl : {CSIDL_DESKTOP, CSIDL_DRIVES, CSIDL_CONTROLS}) {
    SCOPED_TRACE(csidl);
    UniquePidl root;
    auto folder = BindSpecialFolder(csidl, root);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(TFolderBinding::Of(folder.Get(), root.get()));
  }
}

// Keys made in batches, by the walk alone or by another thread meanwhile (a
// walk slowed down so that the helper gets batches), belong each to its own
// child: every child's key is the key of its own name after the prefix, and
// the groups are in the two enumerations' order. The desktop's virtual
// children drop the prefix partway, and every batch made before goes.
TEST_F(FolderWalkTest, KeysMadeInBatchesByAnyThreadAreEachChildsOwn) {
  UniquePidl desktop_list;
  auto desktop = BindSpecialFolder(CSIDL_DESKTOP, desktop_list);
  ASSERT_TRUE(desktop);
  const struct {
    const char* name;
    bool desktop;
    size_t batch;
    bool helped;
  } cases[] = {
      {"one a batch", false, 1, false},         {"three a batch", false, 3, false},
      {"one batch", false, 1024, false},        {"helped, two a batch", false, 2, true},
      {"desktop, one a batch", true, 1, false}, {"desktop, helped", true, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::ComPtr<IShellFolder>& real = c.desktop ? desktop : folder_;
    const ITEMIDLIST* list = c.desktop ? desktop_list.get() : abs_.get();
    TSortKeyHelp help(c.batch);
    EXPECT_FALSE(help.HelpOnce()) << "nothing to make before the walk";
    std::atomic<bool> stop{false};
    std::thread helper;
    if (c.helped) {
      helper = std::thread([&] {
        while (!stop)
          if (!help.HelpOnce()) WaitForSingleObject(help.Wake(), 20);
      });
    }
    TWalkAid aid;
    aid.KeyHelp = &help;
    TFolderChildren walk;
    const ui::ComPtr<IShellFolder> walked = c.helped ? testsupport::SlowedFolder(real, 2) : real;
    ASSERT_EQ(walk.Walk(walked.Get(), list, SHCONTF_INCLUDEHIDDEN, true, NameOrder::Locale, aid), S_OK);
    stop = true;
    if (helper.joinable()) helper.join();
    if (c.helped) EXPECT_GT(help.Helped(), 0u) << "the other thread made some";
    EXPECT_FALSE(help.HelpOnce()) << "nothing left once walked";

    if (c.desktop) EXPECT_EQ(walk.PrefixLength(), 0u);
    const Listing before = TwoEnumerations(real.Get(), list, SHCONTF_INCLUDEHIDDEN);
    const Listing now = OneWalk(real.Get(), walk);
    EXPECT_EQ(now.folders, before.folders);
    EXPECT_EQ(now.files, before.files);
    auto own_key = [&](const TFolderChild& child) {
      const std::wstring name = walk.MakeObject(real.Get(), child)->ParsingName;
      std::string key;
      if (!name.empty()) EXPECT_TRUE(AppendSortKey(std::wstring_view(name).substr(walk.PrefixLength()), key));
      return key;
    };
    for (size_t i = 0; i < walk.FolderCount(); ++i) EXPECT_EQ(walk.Key(walk.Folder(i)), own_key(walk.Folder(i))) << i;
    for (size_t i = 0; i < walk.FileCount(); ++i) EXPECT_EQ(walk.Key(walk.File(i)), own_key(walk.File(i))) << i;
  }
}

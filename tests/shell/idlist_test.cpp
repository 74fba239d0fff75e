// Identifier lists, display names, icon indexes, the special folder tests and
// path resolution, against Wine's real shell on fixture folders.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"
#include "ui/Errors.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

// A list built by hand: items of the given byte counts (data bytes = index).
std::vector<BYTE> HandList(std::initializer_list<USHORT> counts) {
  std::vector<BYTE> out;
  for (USHORT cb : counts) {
    out.push_back(static_cast<BYTE>(cb & 0xFF));
    out.push_back(static_cast<BYTE>(cb >> 8));
    for (USHORT i = 2; i < cb; ++i) out.push_back(static_cast<BYTE>(out.size()));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}
const ITEMIDLIST* AsList(const std::vector<BYTE>& bytes) { return reinterpret_cast<const ITEMIDLIST*>(bytes.data()); }

}  // namespace

TEST(ItemIdListSize, CountsItemsAndTerminator) {
  EXPECT_EQ(ItemIdListSize(nullptr), 0u);
  EXPECT_EQ(ItemIdListSize(AsList(HandList({}))), 2u);
  EXPECT_EQ(ItemIdListSize(AsList(HandList({20}))), 22u);
  EXPECT_EQ(ItemIdListSize(AsList(HandList({20, 3, 300}))), 325u);
  UniquePidl desktop;
  ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop.put()));
  EXPECT_EQ(ItemIdListSize(desktop.get()), 2u);
}

TEST(ShellAlloc, GivesZeroFilledTaskMemory) {
  ui::CoTaskMem<BYTE> block(static_cast<BYTE*>(ShellAlloc(333)));
  ASSERT_TRUE(block);
  for (int i = 0; i < 333; ++i) ASSERT_EQ(block.get()[i], 0) << i;
  // It is the task allocator's: the shell's allocator knows its size.
  ui::ComPtr<IMalloc> malloc;
  ASSERT_HRESULT_SUCCEEDED(CoGetMalloc(MEMCTX_TASK, malloc.GetAddressOf()));
  EXPECT_EQ(malloc->GetSize(block.get()), 333u);
}

TEST(ConcatItemIdLists, JoinsItemsAndLeavesInputsAlone) {
  auto a = HandList({6, 4});
  auto b = HandList({5});
  auto a_before = a, b_before = b;
  UniquePidl joined = ConcatItemIdLists(AsList(a), AsList(b));
  ASSERT_TRUE(joined);
  std::vector<BYTE> expected(a.begin(), a.end() - 2);
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(Bytes(joined.get()), expected);
  EXPECT_EQ(a, a_before);
  EXPECT_EQ(b, b_before);

  // nil and x: a fresh copy of x.
  UniquePidl copy = ConcatItemIdLists(nullptr, AsList(b));
  ASSERT_TRUE(copy);
  EXPECT_NE(static_cast<const void*>(copy.get()), static_cast<const void*>(b.data()));
  EXPECT_EQ(Bytes(copy.get()), b);

  // The desktop's list and a child's relative list: that relative list.
  UniquePidl desktop;
  ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop.put()));
  UniquePidl same = ConcatItemIdLists(desktop.get(), AsList(a));
  EXPECT_EQ(Bytes(same.get()), a);
}

TEST(ConcatItemIdLists, FolderListAndChildGiveTheChildsAbsoluteList) {
  TempDir dir(L"concat");
  dir.MakeFile(L"child.txt");
  UniquePidl folder_abs = ParseAbsolute(dir.Path());
  UniquePidl child_abs = ParseAbsolute(dir / L"child.txt");
  ASSERT_TRUE(folder_abs && child_abs);
  auto folder = BindFolder(folder_abs.get());
  ASSERT_TRUE(folder);
  ui::ComPtr<IEnumIDList> items;
  ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, items.GetAddressOf()), S_OK);
  UniquePidl child;
  ASSERT_EQ(items->Next(1, reinterpret_cast<LPITEMIDLIST*>(child.put()), nullptr), S_OK);
  UniquePidl joined = ConcatItemIdLists(folder_abs.get(), child.get());
  // The joined list is the folder's bytes followed by the child's ...
  std::vector<BYTE> expected = Bytes(folder_abs.get());
  expected.resize(expected.size() - 2);
  std::vector<BYTE> tail = Bytes(child.get());
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(Bytes(joined.get()), expected);
  // ... and names the child as the shell's own absolute list does (compared
  // as the shell compares: items carry access times that reading moves).
  ui::ComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.GetAddressOf());
  EXPECT_EQ(HRESULT_CODE(desktop->CompareIDs(0, joined.get(), child_abs.get())), 0);
}

// A missing second list would leave the result without its terminator; it
// counts as the empty list instead.
TEST(ConcatItemIdLists, MissingSecondListGivesTerminatedCopyOfFirst) {
  auto a = HandList({6, 4});
  UniquePidl copy = ConcatItemIdLists(AsList(a), nullptr);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Bytes(copy.get()), a);
  UniquePidl empty = ConcatItemIdLists(nullptr, nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(ItemIdListSize(empty.get()), 2u);
}

TEST(StrRetToString, ReadsAllThreeKindsAndNamesAnUnknownOne) {
  // STRRET_WSTR: the shell's string, outside the ANSI code page, freed here.
  const std::wstring wide = L"\u0416\u0443\u043a \u4e2d\u6587.txt";
  STRRET w{};
  w.uType = STRRET_WSTR;
  w.pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  std::memcpy(w.pOleStr, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(StrRetToString(w, nullptr), wide);
  EXPECT_EQ(w.pOleStr, nullptr) << "the shell's string is freed and not left dangling";

  // STRRET_OFFSET: ANSI text inside the list at the byte offset.
  std::vector<BYTE> list = HandList({14});
  std::memcpy(list.data() + 4, "Offset", 7);
  STRRET o{};
  o.uType = STRRET_OFFSET;
  o.uOffset = 4;
  EXPECT_EQ(StrRetToString(o, AsList(list)), L"Offset");

  // STRRET_CSTR: the record's buffer to its first zero, at most 260 bytes.
  STRRET c{};
  c.uType = STRRET_CSTR;
  std::strcpy(c.cStr, "In the record");
  EXPECT_EQ(StrRetToString(c, nullptr), L"In the record");
  std::memset(c.cStr, 'x', sizeof c.cStr);
  EXPECT_EQ(StrRetToString(c, nullptr), std::wstring(260, L'x'));

  STRRET u{};
  u.uType = 7;
  EXPECT_EQ(StrRetToString(u, nullptr), L"Unknown string");
}

TEST(SysIconIndex, MatchesTheShellAndFailsWithMinusOne) {
  TempDir dir(L"icons");
  dir.MakeDir(L"Folder");
  dir.MakeFile(L"plain.txt");
  for (const wchar_t* name : {L"Folder", L"plain.txt"}) {
    UniquePidl abs = ParseAbsolute(dir / name);
    ASSERT_TRUE(abs) << name;
    SHFILEINFOW info{};
    ASSERT_TRUE(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(abs.get()), 0, &info, sizeof info,
                               SHGFI_SYSICONINDEX | SHGFI_PIDL));
    EXPECT_EQ(GetSysIconIndex(abs.get()), info.iIcon) << name;
    EXPECT_GE(GetSysOpenIconIndex(abs.get()), 0) << name;
  }
  EXPECT_EQ(GetSysIconIndex(nullptr), -1);
  EXPECT_EQ(GetSysOpenIconIndex(nullptr), -1);
}

TEST(SpecialFolders, KnownByDisplayName) {
  struct Case {
    int csidl;
    bool (*test)(const ITEMIDLIST*);
  } cases[] = {{CSIDL_CONTROLS, IsControlPanel},
               {CSIDL_PRINTERS, IsPrinters},
               {CSIDL_BITBUCKET, IsRecycleBin},
               {CSIDL_NETWORK, IsNetworkNeighborhood}};
  UniquePidl drives;
  ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put()));
  for (auto& c : cases) {
    UniquePidl own;
    ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, c.csidl, own.put())) << c.csidl;
    EXPECT_TRUE(c.test(own.get())) << c.csidl;
    EXPECT_FALSE(c.test(drives.get())) << c.csidl;
    EXPECT_FALSE(c.test(nullptr)) << c.csidl;
    for (auto& other : cases)
      if (other.csidl != c.csidl) {
        EXPECT_FALSE(other.test(own.get())) << c.csidl << " vs " << other.csidl;
      }
  }
}

TEST(SpecialFolders, NoDriveIsPrintersOrRecycleBin) {
  wchar_t drives[256];
  DWORD n = GetLogicalDriveStringsW(256, drives);
  ASSERT_GT(n, 0u);
  int seen = 0;
  for (const wchar_t* d = drives; *d; d += wcslen(d) + 1) {
    UniquePidl abs = ParseAbsolute(d);
    if (!abs) continue;
    ++seen;
    EXPECT_FALSE(IsPrinters(abs.get())) << d;
    EXPECT_FALSE(IsRecycleBin(abs.get())) << d;
  }
  EXPECT_GT(seen, 0);
}

TEST(SpecialFolders, AFolderWithTheSameDisplayNameCounts) {
  UniquePidl bin;
  ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, bin.put()));
  SHFILEINFOW info{};
  ASSERT_TRUE(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(bin.get()), 0, &info, sizeof info,
                             SHGFI_DISPLAYNAME | SHGFI_PIDL));
  TempDir dir(L"binname");
  std::wstring impostor = dir.MakeDir(info.szDisplayName);
  UniquePidl abs = ParseAbsolute(impostor);
  ASSERT_TRUE(abs);
  EXPECT_TRUE(IsRecycleBin(abs.get())) << "the test is by display name only";
  UniquePidl other = ParseAbsolute(dir.MakeDir(std::wstring(info.szDisplayName) + L" 2"));
  EXPECT_FALSE(IsRecycleBin(other.get()));
}

// ---- PathToItemIdList ---------------------------------------------------------

class PathToItemIdListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir(L"Sub\\Deeper");
    dir_.MakeFile(L"Sub\\file.txt");
    dir_.MakeFile(L"Mixed Case.TXT");
    dir_.MakeFile(L"hidden.txt", "h", FILE_ATTRIBUTE_HIDDEN);
    dir_.MakeFile(kUnicode);
  }
  // Resolves path; on success checks that the folder is the containing one
  // (one item, whose parsing name in that folder is the expected path).
  void ExpectResolves(const std::wstring& path, const std::wstring& expected) {
    ui::ComPtr<IShellFolder> folder;
    UniquePidl rel = PathToItemIdList(path, folder);
    ASSERT_TRUE(rel) << ui::ToUtf8(path);
    ASSERT_TRUE(folder) << ui::ToUtf8(path);
    EXPECT_EQ(ItemCount(rel.get()), 1) << ui::ToUtf8(path);
    EXPECT_TRUE(SameAsciiCase(ParsingNameIn(folder.Get(), rel.get()), expected))
        << ui::ToUtf8(path) << " -> " << ui::ToUtf8(ParsingNameIn(folder.Get(), rel.get()));
  }
  void ExpectNothing(const std::wstring& path) {
    ui::ComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(desktop.GetAddressOf());
    ui::ComPtr<IShellFolder> folder = desktop;
    UniquePidl rel = PathToItemIdList(path, folder);
    EXPECT_FALSE(rel) << ui::ToUtf8(path);
    EXPECT_EQ(folder.Get(), desktop.Get()) << "the caller's folder is left as it was: " << ui::ToUtf8(path);
  }
  static constexpr const wchar_t* kUnicode = L"\u0416\u0443\u043a.txt";  // Жук.txt
  TempDir dir_{L"resolve"};
};

TEST_F(PathToItemIdListTest, ResolvesFoldersFilesAndHiddenFiles) {
  const std::wstring d = dir_.Path();
  struct Case {
    std::wstring path, expected;
  } cases[] = {
      {d, d},
      {d + L"\\Sub", d + L"\\Sub"},
      {d + L"\\Sub\\", d + L"\\Sub"},
      {d + L"\\Sub\\Deeper", d + L"\\Sub\\Deeper"},
      {d + L"\\Sub\\file.txt", d + L"\\Sub\\file.txt"},
      {d + L"\\hidden.txt", d + L"\\hidden.txt"},
      {ui::AsciiLower(d) + L"\\mixed case.txt", d + L"\\Mixed Case.TXT"},
      {ui::AsciiUpper(d) + L"\\SUB\\FILE.TXT", d + L"\\Sub\\file.txt"},
      {d + L"\\" + kUnicode, d + L"\\" + kUnicode},
  };
  for (auto& c : cases) ExpectResolves(c.path, c.expected);
}

TEST_F(PathToItemIdListTest, DriveRootIsAChildOfMyComputer) {
  std::wstring root = dir_.Path().substr(0, 3);
  ui::ComPtr<IShellFolder> folder;
  UniquePidl rel = PathToItemIdList(root, folder);
  ASSERT_TRUE(rel);
  EXPECT_TRUE(SameAsciiCase(ParsingNameIn(folder.Get(), rel.get()), root));
  // The folder is My Computer: the drive's list from it equals the list that
  // the shell gives for the root once My Computer's list is put in front.
  UniquePidl drives;
  ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put()));
  UniquePidl abs = ConcatItemIdLists(drives.get(), rel.get());
  EXPECT_EQ(Bytes(abs.get()), Bytes(ParseAbsolute(root).get()));
}

TEST_F(PathToItemIdListTest, GivesNothingForWhatItCannotResolve) {
  const std::wstring d = dir_.Path();
  const std::wstring unicode_other_case = L"\u0436\u0423\u041a.txt";  // жУК.txt
  ASSERT_NE(GetFileAttributesW((d + L"\\" + unicode_other_case).c_str()), INVALID_FILE_ATTRIBUTES)
      << "the file system itself finds the other case";
  for (const std::wstring& path : {
           std::wstring(),
           std::wstring(L"\\\\server\\share"),
           std::wstring(L"\\\\server\\share\\file.txt"),
           std::wstring(L"Sub\\file.txt"),
           d.substr(2),  // no drive letter
           d + L"\\missing.txt",
           d + L"\\Missing\\file.txt",
           d + L"\\Sub\\file.txt\\below",
           d + L"\\" + unicode_other_case,  // only a-z fold
       })
    ExpectNothing(path);
}

TEST_F(PathToItemIdListTest, LastComponentFileOnlyWhenItIsTheWholePath) {
  // A file name in the middle of the path never matches as a folder.
  dir_.MakeFile(L"Sub\\x");
  ExpectResolves(dir_.Path() + L"\\Sub\\x", dir_.Path() + L"\\Sub\\x");
  ExpectNothing(dir_.Path() + L"\\Sub\\x\\");
}

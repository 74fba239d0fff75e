// The one-walk fill against the fill it replaced: two enumerations
// (EnumShellFolderKeys for the subfolders, then for the files), each sorted by
// CompareStringW (or StrCmpLogicalW, numbers by value, with the option), with
// "Folders" continuations enumerating again. The
// reference below is that algorithm; both fills run on the same folders, and
// every entry of every level (continuations opened all the way down) must
// match: caption, kind, group, icons, the object and whether it has a submenu.
#include "menu_fixture.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

using namespace menutest;
using testsupport::TempDir;

namespace {

struct Row {
  std::wstring caption, name, hint;
  int tag = 0;
  WORD shortcut = 0;
  std::wstring id;  // the object's parsing name
  bool submenu = false;
  std::vector<Row> more;  // a continuation's entries, opened
};

// The object's full parsing name, exact in case (identifier lists of one
// folder made by two enumerations may differ in bytes: folders carry times).
std::wstring ObjectName(const ITEMIDLIST* list) {
  if (!list) return {};
  ui::ComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.GetAddressOf());
  STRRET name{};
  if (!desktop || desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name) != S_OK) return L"?";
  return StrRetToString(name, list);
}

std::string Describe(const Row& r) {
  return ui::ToUtf8(r.caption) + " [" + ui::ToUtf8(r.name) + "|" + ui::ToUtf8(r.hint) + "] tag " +
         std::to_string(r.tag) + " shortcut " + std::to_string(r.shortcut) + (r.submenu ? " submenu" : "");
}

// ---- the reference fill -----------------------------------------------------

class ReferenceFill {
 public:
  ReferenceFill(IShellFolder* folder, const ITEMIDLIST* list, int max_items, const TOptionsType& options)
      : options_(options), folder_(folder), list_(list), max_items_(max_items) {}

  std::vector<Row> First() {
    std::vector<Row> rows;
    int count = 1;  // the placeholder
    TShellObjectList folders = Folders();
    for (auto& entry : folders) {
      if (count == max_items_ - 3) {
        rows.push_back(More(L"Folders", Continue(true, rows.back().caption)));
        ++count;
        break;
      }
      rows.push_back(ObjectRow(*entry.Object, true, false));
      ++count;
    }
    if (options_.ShowFiles) {
      files_ = Files();
      for (auto& entry : files_) {
        if (count >= max_items_ - 1) {
          rows.push_back(More(L"Files", Continue(false, rows.back().caption)));
          break;
        }
        rows.push_back(ObjectRow(*entry.Object, false, false));
        ++count;
      }
    }
    return Finish(std::move(rows));
  }

 private:
  TShellObjectList Folders() {
    TShellObjectList list;
    EnumShellFolderKeys(folder_, list_, SHCONTF_FOLDERS | Hidden(), list, true);
    Sort(list);
    return list;
  }
  TShellObjectList Files() {
    TShellObjectList list;
    EnumShellFolderKeys(folder_, list_, SHCONTF_NONFOLDERS | Hidden(), list, false);
    Sort(list);
    return list;
  }
  // CompareStringW, or numbers by value (StrCmpLogicalW) with the option;
  // stable either way.
  void Sort(TShellObjectList& list) const {
    if (!options_.SortLikeExplorer) return SortShellObjectList(list);
    std::stable_sort(list.begin(), list.end(), [](const TShellObjectEntry& a, const TShellObjectEntry& b) {
      return StrCmpLogicalW(a.Key.c_str(), b.Key.c_str()) < 0;
    });
  }
  DWORD Hidden() const { return options_.ShowHiddenFiles ? SHCONTF_INCLUDEHIDDEN : 0; }

  std::wstring CaptionOf(const TShellSpaceObject& object) {
    if (object.Completed) return object.InFolderName;
    STRRET name{};
    if (folder_->GetDisplayNameOf(object.RelativeIdList.get(), SHGDN_INFOLDER, &name) != S_OK) return {};
    return StrRetToString(name, object.RelativeIdList.get());
  }

  std::vector<Row> Continue(bool folders, const std::wstring& last) {
    TShellObjectList again;
    if (folders) again = Folders();
    TShellObjectList& list = folders ? again : files_;
    size_t start = list.size();
    for (size_t i = 0; i < list.size(); ++i)
      if (CaptionOf(*list[i].Object) == last) {
        start = i + 1;
        break;
      }
    std::vector<Row> rows;
    int count = 1;
    for (size_t i = start; i < list.size(); ++i) {
      if (count >= max_items_ - 1) {
        rows.push_back(More(folders ? L"Folders" : L"Files", Continue(folders, rows.back().caption)));
        break;
      }
      rows.push_back(ObjectRow(*list[i].Object, folders, true));
      ++count;
    }
    return Finish(std::move(rows));
  }

  Row ObjectRow(TShellSpaceObject& object, bool folder, bool continuation) {
    FillShellSpaceObject(folder_, list_, object, options_.ShowIcons);
    Row r;
    r.caption = object.InFolderName;
    r.name = folder ? L"folder" : L"object";
    r.id = ObjectName(object.ItemIdList.get());
    r.submenu = folder;
    if (options_.ShowIcons) {
      r.tag = object.IconIndex;
      r.shortcut = static_cast<WORD>(folder || continuation ? object.OpenIconIndex : object.IconIndex);
    }
    return r;
  }

  static Row More(const wchar_t* hint, std::vector<Row> rows) {
    Row r;
    r.caption = L"There is more...";
    r.name = L"ThereIsMoreItem";
    r.hint = hint;
    r.tag = -100;
    r.submenu = true;
    r.more = std::move(rows);
    return r;
  }

  static std::vector<Row> Finish(std::vector<Row> rows) {
    if (!rows.empty()) return rows;
    Row empty;
    empty.caption = L"Empty...";
    empty.name = L"AnItem";
    empty.tag = -100;
    return {empty};
  }

  const TOptionsType& options_;
  IShellFolder* folder_;
  const ITEMIDLIST* list_;
  int max_items_;
  TShellObjectList files_;
};

// ---- the engine's fill, read back -------------------------------------------

std::vector<Row> ReadBack(TTrayMenu& engine, ui::TMenuItem* item) {
  std::vector<Row> rows;
  for (int i = 0; i < item->Count(); ++i) {
    ui::TMenuItem* child = item->Item(i);
    Row r;
    r.caption = child->Caption();
    r.name = KindName(child);
    r.hint = GroupOf(child);
    r.tag = IconOf(child);
    r.shortcut = OpenIconOf(child);
    r.submenu = child->Count() > 0;
    if (auto* special = dynamic_cast<TShellObjectItem*>(child)) r.id = ObjectName(special->ItemIdList.get());
    if (dynamic_cast<TContinuationItem*>(child)) {
      engine.FillFolderMenu(child);
      r.more = ReadBack(engine, child);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

void ExpectSame(const std::vector<Row>& now, const std::vector<Row>& before, const std::string& where) {
  ASSERT_EQ(now.size(), before.size()) << where;
  for (size_t i = 0; i < now.size(); ++i) {
    const std::string at = where + "/" + std::to_string(i);
    EXPECT_EQ(Describe(now[i]), Describe(before[i])) << at;
    EXPECT_EQ(ui::ToUtf8(now[i].id), ui::ToUtf8(before[i].id)) << at;
    ExpectSame(now[i].more, before[i].more, at);
  }
}

// The entries that carry an object, at every level.
size_t CountObjects(const std::vector<Row>& rows) {
  size_t n = 0;
  for (auto& r : rows) n += (r.id.empty() ? 0 : 1) + CountObjects(r.more);
  return n;
}

// Files whose names differ only in case cannot be made through Windows calls
// (Wine matches new names without regard to case): the host's shell makes
// them. False when it cannot.
bool MakeCaseTwins(const std::wstring& dir, const char* names) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_name) return false;
  char* path = unix_name(dir.c_str());
  if (!path) return false;
  std::string unix_dir;
  for (const char* c = path; *c; ++c) unix_dir += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
  HeapFree(GetProcessHeap(), 0, path);
  std::string command = "/bin/sh -c \"cd '" + unix_dir + "' && touch " + names + " && touch twins.done\"";
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // A host process started this way may not be waitable: wait for its mark.
  const std::wstring done = dir + L"\\twins.done";
  for (int i = 0; i < 500; ++i) {
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) return DeleteFileW(done.c_str()) != 0;
    Sleep(10);
  }
  return false;
}

// Names word sort treats in its own ways, as files and as subfolders.
const wchar_t* const kMixedNames[] = {
    L"e",
    L"\u00e9",
    L"\u00c9t\u00e9",
    L"ea",
    L"\u00e9a",
    L"ss",
    L"\u00df",
    L"Stra\u00dfe",
    L"Strasse",
    L"strass",
    L"co-op",
    L"coop",
    L"co'op",
    L"coo-p",
    L"-coop",
    L"it's",
    L"its",
    L"it s",
    L"a-b",
    L"ab",
    L"a b",
    L"file10",
    L"file2",
    L"file02",
    L"file 2",
    L"file-2",
    L"1",
    L"01",
    L"r\u00e9sum\u00e9",
    L"resume",
    L"na\u00efve",
    L"naive",
    L"\u00c5ngstr\u00f6m",
    L"Angstrom",
    L"_x",
    L"~x",
    L"x~",
    L"a.b.c",
    L"a..b",
    L"\u0436\u0443\u043a",
};

class FolderFillEquivalence : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    for (const wchar_t* name : kMixedNames) {
      dir_.MakeFile(std::wstring(name) + L".txt");
      dir_.MakeFile(std::wstring(name) + L".doc");
      dir_.MakeDir(std::wstring(L"D ") + name);
    }
    dir_.MakeDir(L"D e\\inner");
    dir_.MakeFile(L"hidden file.txt", "h", FILE_ATTRIBUTE_HIDDEN);
    dir_.MakeDir(L"hidden folder");
    SetFileAttributesW((dir_ / L"hidden folder").c_str(), FILE_ATTRIBUTE_HIDDEN);
    twins_ = MakeCaseTwins(dir_.Path(), "Case.txt CASE.txt case.txt Readme readme");
  }

  // Both fills of dir_ with the options as set; the number of objects shown.
  size_t Compare(int max_items) {
    E().Painter().MaxItems = max_items;
    TShellObjectItem* f = AddFolder(dir_.Path());
    ReferenceFill reference(f->ShellFolder.Get(), f->ItemIdList.get(), max_items, host_->Options);
    std::vector<Row> before = reference.First();
    E().FillFolderMenu(f);
    std::vector<Row> now = ReadBack(E(), f);
    ExpectSame(now, before, "fill");
    host_->M->Items()->Remove(f);
    return CountObjects(before);
  }

  TempDir dir_{L"pw fill-it's"};
  bool twins_ = false;
};

}  // namespace

TEST_F(FolderFillEquivalence, EveryLevelEqualsTheTwoEnumerationFill) {
  EXPECT_TRUE(twins_) << "the case twins could not be made; the rest is compared without them";
  struct {
    int max_items;
    bool show_files, show_icons, show_hidden, by_value;
  } cases[] = {
      {30, true, true, false, false},   // subfolders and files overflow: continuations of both kinds
      {10, true, false, true, false},   // long chains of both kinds
      {200, true, true, true, false},   // everything at the first level
      {12, false, true, false, false},  // no files: subfolders only
      {30, true, true, false, true},    // numbers by value, as Explorer
      {10, true, false, true, true},   {12, false, true, false, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "MaxItems " << c.max_items << (c.show_files ? " files" : " no files")
                                    << (c.show_icons ? " icons" : "") << (c.show_hidden ? " hidden" : "")
                                    << (c.by_value ? " by value" : ""));
    host_->Options.ShowFiles = c.show_files;
    host_->Options.ShowIcons = c.show_icons;
    host_->Options.ShowHiddenFiles = c.show_hidden;
    host_->Options.SortLikeExplorer = c.by_value;
    size_t seen = Compare(c.max_items);
    const size_t folders = std::size(kMixedNames) + (c.show_hidden ? 1 : 0);
    const size_t files = c.show_files ? 2 * std::size(kMixedNames) + (twins_ ? 5 : 0) + (c.show_hidden ? 1 : 0) : 0;
    EXPECT_EQ(seen, folders + files) << "every child is shown once, somewhere";
  }
}

// A folder of only files, and one of only subfolders, across the limits.
TEST_F(FolderFillEquivalence, OneKindOnlyAcrossTheLimits) {
  TempDir files_only, folders_only;
  for (int i = 1; i <= 45; ++i) files_only.MakeFile(Numbered(L"f\u00e9", i, L".txt"));
  for (int i = 1; i <= 45; ++i) folders_only.MakeDir(Numbered(L"D-", i));
  for (const TempDir* dir : {&files_only, &folders_only}) {
    for (int max_items : {8, 30, 49, 50}) {
      SCOPED_TRACE(testing::Message() << ui::ToUtf8(dir->Path()) << " MaxItems " << max_items);
      E().Painter().MaxItems = max_items;
      TShellObjectItem* f = AddFolder(dir->Path());
      ReferenceFill reference(f->ShellFolder.Get(), f->ItemIdList.get(), max_items, host_->Options);
      std::vector<Row> before = reference.First();
      E().FillFolderMenu(f);
      ExpectSame(ReadBack(E(), f), before, "fill");
      EXPECT_EQ(KeptOf(f), nullptr) << "released once every child is shown";
      host_->M->Items()->Remove(f);
    }
  }
}

// The folder submenu itself: "file2" before "file10" with the option on, the
// other way round (as before) with it off, files and subfolders alike.
TEST_F(FolderFillEquivalence, NumbersByValueWithTheOption) {
  for (bool by_value : {false, true}) {
    SCOPED_TRACE(by_value ? "by value" : "by the locale");
    host_->Options.SortLikeExplorer = by_value;
    E().Painter().MaxItems = 400;
    TShellObjectItem* f = AddFolder(dir_.Path());
    E().FillFolderMenu(f);
    std::vector<std::wstring> shown = Captions(f);
    auto at = [&](const std::wstring& caption) {
      auto it = std::find(shown.begin(), shown.end(), caption);
      EXPECT_NE(it, shown.end()) << ui::ToUtf8(caption);
      return it - shown.begin();
    };
    EXPECT_EQ(at(L"D file2") < at(L"D file10"), by_value);
    EXPECT_EQ(at(L"file2.txt") < at(L"file10.txt"), by_value);
    EXPECT_EQ(at(L"file2.doc") < at(L"file10.doc"), by_value);
    host_->M->Items()->Remove(f);
  }
}

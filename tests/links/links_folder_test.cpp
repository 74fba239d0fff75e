// Where the links folder is (beside the executable or in the application
// data), the paths of its shortcut files, and the shortcut file a dropped
// item gets.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/LinksFolder.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

TEST(LinksMenuFolder, BesideTheExecutableAndCreatedWhenMissing) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe);
  folder = folder.substr(0, folder.find_last_of(L'\\'));
  std::wstring dir = GetLinksDir();
  EXPECT_EQ(dir, folder + L"\\Links");
  ASSERT_TRUE(RemoveTree(dir));
  ASSERT_EQ(GetFileAttributesW(dir.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLinksDir(), dir);
  DWORD a = GetFileAttributesW(dir.c_str());
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeEmptyFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The program's own rule, with the system's folders: a file named Links
// beside the executable leaves no folder to be made there, so the links go
// to "%APPDATA%\Pathwick\Links", made then; with a file in the way there too,
// the path is still that one, and why it could not be made is kept. Decided
// once: the next calls give the same folder until the decision is forgotten.
TEST(LinksMenuFolder, NoFolderBesideTheExecutableGivesTheApplicationDataOnce) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring beside(exe);
  beside = beside.substr(0, beside.find_last_of(L'\\')) + L"\\Links";
  PWSTR roaming = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming), S_OK);
  const std::wstring pathwick = std::wstring(roaming) + L"\\Pathwick";
  CoTaskMemFree(roaming);
  const std::wstring in_app_data = pathwick + L"\\Links";
  // Whatever the test's end, the files in the way go and the folder is
  // decided again for the tests after.
  struct Restore {
    const std::wstring &beside, &pathwick;
    ~Restore() {
      DeleteFileW(pathwick.c_str());
      DeleteFileW(beside.c_str());
      ForgetLinksDir();
    }
  } restore{beside, pathwick};

  ASSERT_TRUE(RemoveTree(beside));
  ASSERT_TRUE(RemoveTree(pathwick));
  ASSERT_TRUE(MakeEmptyFile(beside));
  ForgetLinksDir();
  EXPECT_EQ(GetLinksDir(), in_app_data);
  EXPECT_TRUE(IsDirectory(in_app_data)) << "made on first use";
  EXPECT_EQ(LinksDirError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Kept, also once the way beside is free again.
  ASSERT_TRUE(DeleteFileW(beside.c_str()));
  ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
  EXPECT_EQ(GetLinksDir(), in_app_data);
  ASSERT_TRUE(RemoveDirectoryW(beside.c_str()));

  // Neither place can be made.
  ASSERT_TRUE(MakeEmptyFile(beside));
  ASSERT_TRUE(RemoveTree(pathwick));
  ASSERT_TRUE(MakeEmptyFile(pathwick));
  ForgetLinksDir();
  EXPECT_EQ(GetLinksDir(), in_app_data);
  EXPECT_FALSE(IsDirectory(in_app_data));
  EXPECT_NE(LinksDirError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(ListLinkFiles(GetLinksDir(), NameOrder::Locale).empty()) << "no folder, no links";

  // Back beside the executable, as every other test has it.
  ASSERT_TRUE(DeleteFileW(pathwick.c_str()));
  ASSERT_TRUE(DeleteFileW(beside.c_str()));
  ForgetLinksDir();
  EXPECT_EQ(GetLinksDir(), beside);
  EXPECT_TRUE(IsDirectory(beside));
  EXPECT_FALSE(IsDirectory(pathwick)) << "the application data is left alone";
}

// Where the links folder is for an executable's folder, on fixture folders:
// two Program Files folders, an application data folder that does not exist
// yet, and executable folders inside and beside them. The folder beside the
// executable is made by the real call unless a case says it cannot be.
TEST(LinksFolderPlace, BesideTheExecutableUnlessInstalledOrUnwritableThenInAppData) {
  TempDir root(L"pwlinksplace");
  const std::wstring program_files = root.MakeDir(L"Program Files");
  const std::wstring program_files_x86 = root.MakeDir(L"Program Files (x86)");
  const std::wstring app_data = root / L"Users\\me\\AppData\\Roaming";  // made on first use
  const std::wstring in_app_data = app_data + L"\\Pathwick\\Links";
  enum Folder {
    Writable,  // there, and the real call makes Links in it
    Refuses,   // there, but no folder can be made in it
    Missing,   // not there: the real call cannot make Links in it
  };
  const std::vector<std::wstring> both = {program_files, program_files_x86};
  const std::vector<std::wstring> lower = {ui::AsciiLower(program_files)};
  const std::vector<std::wstring> trailing = {program_files + L"\\"};
  struct Case {
    const char* what;
    std::wstring exe_folder;
    Folder folder;
    bool links_there;                 // a Links folder beside the executable already
    std::vector<std::wstring> known;  // the Program Files folders as the system names them
    bool beside;                      // else in the application data
    bool asked;                       // whether a Links folder is tried beside the executable
  } cases[] = {
      {"existing Links beside", root / L"Tools", Writable, true, both, true, false},
      {"existing Links beside, though installed", program_files + L"\\Pathwick", Refuses, true, both, true, false},
      {"writable, not installed: made beside", root / L"Portable\\Pathwick", Writable, false, both, true, true},
      {"in Program Files", program_files + L"\\Pathwick", Writable, false, both, false, false},
      {"in Program Files (x86)", program_files_x86 + L"\\Varkel\\Pathwick", Writable, false, both, false, false},
      {"Program Files itself", program_files, Writable, false, both, false, false},
      {"Program Files named in another case", program_files + L"\\Pathwick", Writable, false, lower, false, false},
      {"Program Files named with a trailing backslash", program_files + L"\\Pathwick", Writable, false, trailing, false,
       false},
      {"a name that merely starts like Program Files", root / L"Program Files Extra\\x", Writable, false, both, true,
       true},
      {"no Program Files known", program_files + L"\\Pathwick", Writable, false, {}, true, true},
      {"unwritable folder", root / L"Locked", Refuses, false, both, false, true},
      {"folder that cannot be made", root / L"Gone\\Pathwick", Missing, false, both, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(app_data);
    const std::wstring beside = c.exe_folder + L"\\Links";
    RemoveTree(beside);
    if (c.folder != Missing)
      ASSERT_TRUE(SHCreateDirectoryExW(nullptr, c.exe_folder.c_str(), nullptr) == ERROR_SUCCESS ||
                  IsDirectory(c.exe_folder));
    if (c.links_there) ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
    std::vector<std::wstring> asked;
    FolderMaker maker = [&](const std::wstring& folder) {
      asked.push_back(folder);
      return c.folder != Refuses && MakeFolder(folder);
    };
    const std::wstring got = LinksDirFor(c.exe_folder, c.known, app_data, maker);
    EXPECT_EQ(got, c.beside ? beside : in_app_data);
    EXPECT_TRUE(IsDirectory(got)) << "the folder is there";
    if (c.beside)
      EXPECT_FALSE(IsDirectory(app_data)) << "nothing is made in the application data";
    else
      EXPECT_FALSE(IsDirectory(beside)) << "nothing is made beside the executable";
    EXPECT_EQ(asked, c.asked ? std::vector<std::wstring>{beside} : std::vector<std::wstring>{});
  }
}

// The application data's folder that cannot be made: its path all the same,
// and the callers find no folder there; without an application data folder
// the links stay beside the executable.
TEST(LinksFolderPlace, AnAppDataFolderThatCannotBeMadeIsStillThePlace) {
  TempDir root(L"pwlinksplace");
  const std::wstring program_files = root.MakeDir(L"Program Files");
  const std::wstring file = root.MakeFile(L"not a folder");
  const std::wstring exe_folder = root.MakeDir(L"Program Files\\Pathwick");
  EXPECT_EQ(LinksDirFor(exe_folder, {program_files}, file, MakeFolder), file + L"\\Pathwick\\Links");
  EXPECT_FALSE(IsDirectory(file + L"\\Pathwick\\Links"));
  EXPECT_EQ(LinksDirFor(exe_folder, {program_files}, L"", MakeFolder), exe_folder + L"\\Links");
  // Made on the first call, found on the next.
  const std::wstring app_data = root / L"Roaming";
  EXPECT_EQ(LinksDirFor(exe_folder, {program_files}, app_data, MakeFolder), app_data + L"\\Pathwick\\Links");
  EXPECT_TRUE(IsDirectory(app_data + L"\\Pathwick\\Links"));
  EXPECT_EQ(LinksDirFor(exe_folder, {program_files}, app_data + L"\\", MakeFolder), app_data + L"\\Pathwick\\Links");
}

TEST(LinksFolderPlace, InAFolderMeansAtABackslashWithoutCase) {
  struct Case {
    const wchar_t *path, *folder;
    bool inside;
  } cases[] = {
      {L"C:\\Program Files\\Pathwick", L"C:\\Program Files", true},
      {L"C:\\Program Files", L"C:\\Program Files", true},
      {L"C:\\Program Files\\", L"C:\\Program Files", true},
      {L"C:\\Program Files\\Pathwick", L"C:\\Program Files\\", true},
      {L"c:\\PROGRAM FILES\\pathwick", L"C:\\Program Files", true},
      {L"C:\\Program Files\\a\\..\\Pathwick", L"C:\\Program Files", true},
      {L"C:\\Program Files\\..\\Tools", L"C:\\Program Files", false},
      {L"C:\\Program Files Extra\\x", L"C:\\Program Files", false},
      {L"C:\\Program Files (x86)\\x", L"C:\\Program Files", false},
      {L"C:\\Program", L"C:\\Program Files", false},
      {L"D:\\Program Files\\x", L"C:\\Program Files", false},
      {L"C:\\Tools", L"C:\\", true},
      {L"C:", L"C:\\", true},
      {L"C:\\Tools", L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInFolder(c.path, c.folder), c.inside) << ui::ToUtf8(c.path) << " in " << ui::ToUtf8(c.folder);
}

TEST(LinksFolderPath, ALinkNameGivesItsShortcutFileInTheFolder) {
  struct Case {
    std::wstring dir, name, expected;
  } cases[] = {
      {L"C:\\Links", L"Report", L"C:\\Links\\Report.lnk"},
      {L"C:\\Links", L"Report.final", L"C:\\Links\\Report.final.lnk"},  // a dot in the name stays
      {L"C:\\Links", L"Report (2)", L"C:\\Links\\Report (2).lnk"},
      {L"Z:\\tmp\\x y", L"a b", L"Z:\\tmp\\x y\\a b.lnk"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkFilePath(c.dir, c.name), c.expected) << ui::ToUtf8(c.name);
  // The one-argument form is the same path in the real links folder.
  EXPECT_EQ(LinkFilePath(L"Report"), GetLinksDir() + L"\\Report.lnk");
}

TEST(LinksFolderPath, TheGivenFolderIsNotMade) {
  TempDir root(L"pwlinkpath");
  std::wstring missing = root / L"missing";
  EXPECT_EQ(LinkFilePath(missing, L"a"), missing + L"\\a.lnk");
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The links of a folder, as both lists show them: every "*.lnk" file whatever
// its attributes, no folder, no name starting with a dot, in the order asked.
TEST(LinksFolderListing, EveryLinkFileWhateverItsAttributesInTheOrderAsked) {
  TempDir links(L"pwlinklist");
  struct Case {
    const wchar_t* file;
    DWORD attributes;  // 0: a folder of that name
    bool listed;
  } cases[] = {
      {L"plain.lnk", FILE_ATTRIBUTE_NORMAL, true},
      {L"hidden.lnk", FILE_ATTRIBUTE_HIDDEN, true},
      {L"system.lnk", FILE_ATTRIBUTE_SYSTEM, true},
      {L"read-only.lnk", FILE_ATTRIBUTE_READONLY, true},
      {L"archived.lnk", FILE_ATTRIBUTE_ARCHIVE, true},
      {L"all.lnk", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY, true},
      {L"Upper.LNK", FILE_ATTRIBUTE_NORMAL, true},
      {L"file10.lnk", FILE_ATTRIBUTE_NORMAL, true},
      {L"file9.lnk", FILE_ATTRIBUTE_NORMAL, true},
      {L".dotted.lnk", FILE_ATTRIBUTE_NORMAL, false},
      {L"Folder.lnk", 0, false},
      {L"notes.txt", FILE_ATTRIBUTE_NORMAL, false},
      // Internet shortcuts, sorted among the shortcuts.
      {L"site.url", FILE_ATTRIBUTE_NORMAL, true},
      {L"Hidden site.URL", FILE_ATTRIBUTE_HIDDEN, true},
      {L"file95.url", FILE_ATTRIBUTE_NORMAL, true},
      {L"Site folder.url", 0, false},
      {L"page.url.txt", FILE_ATTRIBUTE_NORMAL, false},
      {L".dotted.url", FILE_ATTRIBUTE_NORMAL, false},
  };
  std::vector<std::wstring> expected;
  for (const auto& c : cases) {
    if (c.attributes == 0) {
      ASSERT_TRUE(CreateDirectoryW((links / c.file).c_str(), nullptr));
    } else {
      links.MakeFile(c.file);
      ASSERT_TRUE(SetFileAttributesW((links / c.file).c_str(), c.attributes)) << ui::ToUtf8(c.file);
    }
    if (c.listed) expected.push_back(c.file);
  }
  for (NameOrder order : {NameOrder::Locale, NameOrder::Logical}) {
    SCOPED_TRACE(order == NameOrder::Logical ? "logical" : "locale");
    std::vector<std::wstring> sorted = expected;
    SortNames(sorted, order);
    EXPECT_EQ(ListLinkFiles(links.Path(), order), sorted);
  }
  // The two orders differ where a name holds a number.
  auto position = [](const std::vector<std::wstring>& names, const wchar_t* name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  std::vector<std::wstring> logical = ListLinkFiles(links.Path(), NameOrder::Logical);
  std::vector<std::wstring> locale = ListLinkFiles(links.Path(), NameOrder::Locale);
  EXPECT_LT(position(logical, L"file9.lnk"), position(logical, L"file10.lnk"));
  EXPECT_LT(position(locale, L"file10.lnk"), position(locale, L"file9.lnk"));
  EmptyFolder(links.Path());
  EXPECT_TRUE(ListLinkFiles(links.Path(), NameOrder::Locale).empty());
  EXPECT_TRUE(ListLinkFiles(links / L"missing", NameOrder::Locale).empty()) << "no folder, no links";
}

// Which shortcut file a dropped item gets, in a links folder of the test's own.
TEST(FileDragLinkName, TakenNamesGetTheNextFreeNumber) {
  TempDir links(L"pwlinkname");
  TempDir docs(L"pwdocs");
  struct Case {
    std::vector<std::wstring> existing;
    std::wstring dropped;
    std::wstring expected;  // file name in the links folder; empty: none
  } cases[] = {
      {{}, docs / L"Report.final.doc", L"Report.final.lnk"},
      {{}, docs / L"Readme", L"Readme.lnk"},
      {{}, docs / L"My.Folder", L"My.lnk"},
      {{L"Report.lnk"}, docs / L"Report.doc", L"Report (2).lnk"},
      {{L"Report.lnk", L"Report (2).lnk"}, docs / L"Report.txt", L"Report (3).lnk"},
      {{L"report.lnk"}, docs / L"REPORT.doc", L"REPORT (2).lnk"},  // names compare without case
      {{L"Other.lnk"}, links / L"Other.lnk", L""},                 // already a link of the folder
      {{L"Other.lnk"}, links / L"Other.LNK", L""},                 // whatever the case of its extension
      {{}, docs / L"Other.lnk", L"Other.lnk"},                     // a shortcut from elsewhere is linked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.dropped));
    EmptyFolder(links.Path());
    for (const auto& e : c.existing) links.MakeFile(e);
    std::wstring got = LinkFileForDroppedItem(links.Path(), c.dropped);
    EXPECT_EQ(got, c.expected.empty() ? L"" : links / c.expected);
  }
  EXPECT_EQ(LinkFileForDroppedItem(L"", docs / L"a.txt"), L"") << "no links folder, no link";
}

// The tree the Links submenu shows: in every folder the links are exactly
// what ListLinkFiles lists for it, and its subfolders are every folder but
// those whose name starts with a dot or ends in ".lnk", whatever their
// attributes, each group
// in the order asked; a folder that is not there says why.
TEST(LinksFolderTree, EachFolderListsWhatTheLinkListingListsAndItsSubfolders) {
  TempDir links(L"pwlinktree");
  struct Case {
    const wchar_t* path;
    DWORD attributes;  // 0: a folder of that name
  } cases[] = {
      {L"plain.lnk", FILE_ATTRIBUTE_NORMAL},
      {L"hidden.lnk", FILE_ATTRIBUTE_HIDDEN},
      {L"system.lnk", FILE_ATTRIBUTE_SYSTEM},
      {L"Upper.LNK", FILE_ATTRIBUTE_READONLY},
      {L".dotted.lnk", FILE_ATTRIBUTE_NORMAL},
      {L"notes.txt", FILE_ATTRIBUTE_NORMAL},
      {L"b.lnk.txt", FILE_ATTRIBUTE_NORMAL},
      {L"c.lnkx", FILE_ATTRIBUTE_NORMAL},
      {L"Folder.lnk", 0},
      {L"folder 10", 0},
      {L"folder 9", 0},
      {L".dotted folder", 0},
      {L"Folder.lnk\\inner.lnk", FILE_ATTRIBUTE_NORMAL},
      {L"folder 9\\x10.lnk", FILE_ATTRIBUTE_NORMAL},
      {L"folder 9\\x9.lnk", FILE_ATTRIBUTE_HIDDEN},
      {L"folder 9\\Hidden folder", 0},
      {L"folder 9\\Hidden folder\\deep.lnk", FILE_ATTRIBUTE_NORMAL},
      {L".dotted folder\\unseen.lnk", FILE_ATTRIBUTE_NORMAL},
      {L"web.url", FILE_ATTRIBUTE_NORMAL},
      {L"Site folder.url", 0},
      {L"Site folder.url\\inside.url", FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : cases) {
    if (c.attributes == 0) {
      ASSERT_TRUE(CreateDirectoryW((links / c.path).c_str(), nullptr)) << ui::ToUtf8(c.path);
    } else {
      links.MakeFile(c.path);
      ASSERT_TRUE(SetFileAttributesW((links / c.path).c_str(), c.attributes)) << ui::ToUtf8(c.path);
    }
  }
  SetFileAttributesW((links / L"folder 9\\Hidden folder").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);

  const struct {
    NameOrder order;
    std::vector<std::wstring> top_folders, nine_links;
  } orders[] = {
      {NameOrder::Locale, {L"folder 10", L"folder 9"}, {L"x10.lnk", L"x9.lnk"}},
      {NameOrder::Logical, {L"folder 9", L"folder 10"}, {L"x9.lnk", L"x10.lnk"}},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.order == NameOrder::Logical ? "logical" : "locale");
    TLinkFolder tree = ReadLinkTree(links.Path(), o.order);
    EXPECT_EQ(tree.Path, links.Path());
    EXPECT_EQ(tree.Error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(tree.Links, ListLinkFiles(links.Path(), o.order));
    for (const wchar_t* link : {L"hidden.lnk", L"plain.lnk", L"system.lnk", L"Upper.LNK", L"web.url"})
      EXPECT_NE(std::find(tree.Links.begin(), tree.Links.end(), link), tree.Links.end()) << ui::ToUtf8(link);
    for (const wchar_t* other : {L".dotted.lnk", L"notes.txt", L"b.lnk.txt", L"Folder.lnk", L"Site folder.url"})
      EXPECT_EQ(std::find(tree.Links.begin(), tree.Links.end(), other), tree.Links.end()) << ui::ToUtf8(other);
    std::vector<std::wstring> names;
    for (const TLinkFolder& sub : tree.Folders) {
      names.push_back(sub.Name);
      EXPECT_EQ(sub.Path, links / sub.Name);
      EXPECT_EQ(sub.Links, ListLinkFiles(sub.Path, o.order)) << ui::ToUtf8(sub.Name);
    }
    ASSERT_EQ(names, o.top_folders);
    const TLinkFolder& nine = o.order == NameOrder::Logical ? tree.Folders[0] : tree.Folders[1];
    EXPECT_EQ(nine.Links, o.nine_links);
    ASSERT_EQ(nine.Folders.size(), 1u);
    EXPECT_EQ(nine.Folders[0].Name, L"Hidden folder");
    EXPECT_EQ(nine.Folders[0].Links, std::vector<std::wstring>{L"deep.lnk"});
    EXPECT_TRUE(nine.Folders[0].Folders.empty());
  }
  TLinkFolder missing = ReadLinkTree(links / L"missing", NameOrder::Locale);
  EXPECT_EQ(missing.Error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(missing.Links.empty());
  EXPECT_TRUE(missing.Folders.empty());
}

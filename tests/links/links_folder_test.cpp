// The links folder beside the executable, the paths of its shortcut files,
// and the shortcut file a dropped item gets.
#include <windows.h>
#include <gtest/gtest.h>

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

// The file-name helpers: the extension of a path's file name, the types whose
// icon lives in the file, and whether a path names anything.
#include <gtest/gtest.h>

#include <string>

#include "shell/ShellRoutines.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

TEST(FileNames, ExtensionOfCases) {
  struct Case {
    std::wstring path, ext;
  } cases[] = {
      {L"C:\\dir\\Report.DOC", L"doc"},        // lower case, no dot
      {L"C:\\dir\\Report.final.doc", L"doc"},  // after the last dot
      {L"C:\\dir\\Readme", L""},               // none
      {L"C:\\my.dir\\Readme", L""},            // a dot of the folder is not the file's
      {L"Z:/tmp.d/Readme", L""},               // forward slashes separate too
      {L"C:file.Lnk", L"lnk"},                 // after the drive's colon
      {L"C:\\dir\\.hidden", L"hidden"},        // a leading dot starts the extension
      {L"C:\\dir\\trailing.", L""},            // a dot at the end gives nothing
      {L"notes.txt", L"txt"},                  // a bare name
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.path), c.ext) << ui::ToUtf8(c.path);
  EXPECT_TRUE(HasExtension(L"C:\\Links\\A.LNK", L"lnk"));
  EXPECT_TRUE(HasExtension(L"C:\\Links\\A.lnk", L"LNK"));
  EXPECT_FALSE(HasExtension(L"C:\\Links.lnk\\A", L"lnk"));
  EXPECT_FALSE(HasExtension(L"C:\\Links\\A.lnk2", L"lnk"));
}

// One list serves the menu's icon cache and the Links page: types from both
// of the lists it replaced are in it, whatever their case.
TEST(FileNames, IconLivesInFile) {
  for (const wchar_t* ext : {L"exe", L"lnk", L"ico", L"url", L"msc", L"pif", L"dll", L"DLL", L"Url"})
    EXPECT_TRUE(IconLivesInFile(ext)) << ui::ToUtf8(ext);
  for (const wchar_t* ext : {L"txt", L"doc", L"", L"exe2", L"ex"})
    EXPECT_FALSE(IconLivesInFile(ext)) << ui::ToUtf8(ext);
}

TEST(FileNames, PathExistsForFilesAndFolders) {
  TempDir dir(L"pwnames");
  std::wstring file = dir.MakeFile(L"a.txt", "x");
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(dir.Path()));
  EXPECT_FALSE(PathExists(dir / L"missing.txt"));
}

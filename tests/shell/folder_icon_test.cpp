// Folder icons in the second phase of a listing: plain folders take the
// standard folder icons from a cache, every other folder asks the shell, and
// both give the indexes the shell gives for that folder.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

// Fills every folder child of folder with icons; per child, the indexes the
// shell itself gives for it must be the ones filled in.
void ExpectShellIndexes(IShellFolder* folder, const ITEMIDLIST* list) {
  TShellObjectList children;
  EnumShellFolderKeys(folder, list, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, children, true);
  ASSERT_FALSE(children.empty());
  for (auto& e : children) {
    SCOPED_TRACE(ui::ToUtf8(e.Key));
    FillShellSpaceObject(folder, list, *e.Object, true);
    EXPECT_EQ(e.Object->IconIndex, GetSysIconIndex(e.Object->ItemIdList.get()));
    EXPECT_EQ(e.Object->OpenIconIndex, GetSysOpenIconIndex(e.Object->ItemIdList.get()));
  }
}

}  // namespace

TEST(FolderIcons, PlainFoldersTakeTheCachedIconsOthersAskTheShell) {
  TempDir dir(L"pw folder icons");
  dir.MakeDir(L"Plain");
  dir.MakeDir(L"Plain too");
  dir.MakeDir(L"Hidden");
  SetFileAttributesW((dir / L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // A folder with an icon of its own: desktop.ini is read only because the
  // folder is read-only (or a system folder).
  const struct {
    const wchar_t* name;
    DWORD attributes;
  } custom[] = {{L"Custom", FILE_ATTRIBUTE_READONLY}, {L"System", FILE_ATTRIBUTE_SYSTEM}};
  for (auto& c : custom) {
    dir.MakeDir(c.name);
    dir.MakeFile(std::wstring(c.name) + L"\\desktop.ini",
                 "[.ShellClassInfo]\r\nIconFile=C:\\windows\\system32\\shell32.dll\r\nIconIndex=12\r\n"
                 "IconResource=C:\\windows\\system32\\shell32.dll,12\r\n",
                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(SetFileAttributesW((dir / c.name).c_str(), c.attributes));
  }
  UniquePidl abs = ParseAbsolute(dir.Path());
  auto folder = BindFolder(abs.get());
  ASSERT_TRUE(folder);

  ResetFileTypeIconCache();
  TShellObjectList children;
  EnumShellFolderKeys(folder.Get(), abs.get(), SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, children, true);
  ASSERT_EQ(children.size(), 5u);
  int32_t plain_index = -1, custom_index = -1;
  bool plain_seen = false;
  for (auto& e : children) {
    TShellSpaceObject& o = *e.Object;
    auto name = e.Key.substr(e.Key.rfind(L'\\') + 1);
    SCOPED_TRACE(ui::ToUtf8(name));
    const bool own_icon = name == L"Custom" || name == L"System";
    const uint64_t asked = ShellIconRequestCount();
    FillShellSpaceObject(folder.Get(), abs.get(), o, true);
    // The first plain folder's icons are the shell's, asked as before; the
    // other plain folders take them from the cache.
    const uint64_t expected = own_icon || !plain_seen ? 2 : 0;
    EXPECT_EQ(ShellIconRequestCount() - asked, expected) << "closed and open icons asked of the shell";
    EXPECT_EQ(o.IconIndex, GetSysIconIndex(o.ItemIdList.get()));
    EXPECT_EQ(o.OpenIconIndex, GetSysOpenIconIndex(o.ItemIdList.get()));
    if (own_icon) {
      custom_index = o.IconIndex;
    } else {
      plain_seen = true;
      EXPECT_GE(o.IconIndex, 0);
      if (plain_index >= 0) EXPECT_EQ(o.IconIndex, plain_index);
      plain_index = o.IconIndex;
    }
  }
  EXPECT_NE(custom_index, plain_index) << "the folder with desktop.ini shows its own icon";
  for (auto& c : custom) SetFileAttributesW((dir / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Folders whose icons are not the standard ones although no attribute says
// so (drives, the desktop's special folders) keep the shell's icons.
TEST(FolderIcons, VirtualFoldersAndDrivesKeepTheShellsIcons) {
  ResetFileTypeIconCache();
  for (int csidl : {CSIDL_DESKTOP, CSIDL_DRIVES, CSIDL_PERSONAL}) {
    SCOPED_TRACE(csidl);
    UniquePidl root;
    ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, root.put()));
    if (csidl == CSIDL_PERSONAL) {
      // The user's profile folder, which holds the special folders by path.
      wchar_t path[MAX_PATH];
      ASSERT_TRUE(SHGetPathFromIDListW(root.get(), path));
      std::wstring profile(path);
      while (!profile.empty() && profile.back() == L'\\') profile.pop_back();
      profile.resize(profile.rfind(L'\\'));
      root = ParseAbsolute(profile);
      ASSERT_TRUE(root);
    }
    auto folder = BindFolder(root.get());
    ASSERT_TRUE(folder);
    ExpectShellIndexes(folder.Get(), root.get());
  }
}

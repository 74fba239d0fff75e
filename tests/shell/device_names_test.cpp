// Files named like devices (COM1.lnk) against Wine's shell: the name test,
// and the readers, the folder listing and the rename, which must neither
// open the device nor lose the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

bool WriteLink(const std::wstring& file, const std::wstring& target, const std::wstring& arguments) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  link->SetArguments(arguments.c_str());
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link.As(&persist))) return false;
  return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

std::string Bytes(const std::wstring& path) {
  HANDLE h = CreateFileW(VerbatimPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(h, nullptr), '\0');
  DWORD got = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

const wchar_t* const kDeviceLinks[] = {L"COM1.lnk", L"lpt9.LNK", L"con.lnk", L"nul.lnk", L"Prn .x.lnk"};

// A folder with a good link and copies of it under device names.
class DeviceNamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = dir_.MakeFile(L"target.txt");
    ASSERT_TRUE(WriteLink(dir_ / L"good.lnk", target_, L"-g"));
    for (const wchar_t* name : kDeviceLinks)
      ASSERT_TRUE(CopyFileW((dir_ / L"good.lnk").c_str(), VerbatimPath(dir_ / name).c_str(), FALSE));
  }
  TempDir dir_{L"pwdevices"};
  std::wstring target_;
};

}  // namespace

TEST(DeviceNames, DevicesInAnyCaseWithAnyExtensionAndOnlyThem) {
  const struct {
    const wchar_t* path;
    bool device;
  } cases[] = {
      {L"CON", true},
      {L"con.lnk", true},
      {L"Nul.txt.lnk", true},
      {L"AUX", true},
      {L"prn .lnk", true},
      {L"COM1.lnk", true},
      {L"com9", true},
      {L"LPT1.LNK", true},
      {L"lpt9.x", true},
      {L"C:\\x\\COM3.lnk", true},
      {L"x/y/nul", true},
      {L"C:NUL", true},
      {L"COM0.lnk", false},
      {L"COM10.lnk", false},
      {L"LPT.lnk", false},
      {L"CONSOLE.lnk", false},
      {L"xCON.lnk", false},
      {L"CON\\a.lnk", false},
      {L"My COM1.lnk", false},
      {L"", false},
      {L"C:\\x\\good.lnk", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.path), c.device) << ui::ToUtf8(c.path);
  EXPECT_EQ(VerbatimPath(L"C:\\x\\COM1.lnk"), L"\\\\?\\C:\\x\\COM1.lnk");
  EXPECT_EQ(VerbatimPath(L"\\\\srv\\share\\COM1.lnk"), L"\\\\?\\UNC\\srv\\share\\COM1.lnk");
  EXPECT_EQ(VerbatimPath(L"\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
  EXPECT_EQ(VerbatimPath(L"relative\\COM1.lnk"), L"relative\\COM1.lnk");
}

// The readers give a device-named link the empty values of an unreadable
// one, at once; the good link beside it reads in full.
TEST_F(DeviceNamedFiles, ReadersGiveEmptyValuesWithoutOpeningTheDevice) {
  TShortcutReader reader;
  for (const wchar_t* name : kDeviceLinks) {
    SCOPED_TRACE(ui::ToUtf8(name));
    std::wstring path = dir_ / name;
    EXPECT_EQ(reader.Read(path).Target, L"");
    EXPECT_EQ(GetShortcutInfo(path).Arguments, L"");
    EXPECT_EQ(GetShortcutTarget(path), L"");
    EXPECT_EQ(reader.Read(dir_ / L"good.lnk").Arguments, L"-g") << "the next read is whole";
  }
  EXPECT_EQ(GetShortcutTarget(dir_ / L"good.lnk"), target_);
}

// The folder submenus list a folder through these calls, with icons: the
// shell would open each link for its icon.
TEST_F(DeviceNamedFiles, FolderListingWithIconsListsThemAll) {
  UniquePidl abs = ParseAbsolute(dir_.Path());
  ASSERT_TRUE(abs);
  ui::ComPtr<IShellFolder> folder = BindFolder(abs.get());
  ASSERT_TRUE(folder);
  TShellObjectList list;
  EnumShellFolder(folder.Get(), abs.get(), SHCONTF_NONFOLDERS, list, false, true);
  EXPECT_EQ(list.size(), 2u + std::size(kDeviceLinks));
  TShellObjectList keys;
  EnumShellFolderKeys(folder.Get(), abs.get(), SHCONTF_NONFOLDERS, keys, false);
  ASSERT_EQ(keys.size(), list.size());
  for (auto& entry : keys) {
    SCOPED_TRACE(ui::ToUtf8(entry.Key));
    FillShellSpaceObject(folder.Get(), abs.get(), *entry.Object, true);
    EXPECT_TRUE(entry.Object->Completed);
    EXPECT_GE(entry.Object->IconIndex, 0);
  }
}

// A device-named link can be renamed away to a usable name; the file itself
// moves, and its bytes with it.
TEST_F(DeviceNamedFiles, RenameMovesTheFileItself) {
  const std::string bytes = Bytes(dir_ / L"good.lnk");
  TFileOpResult result = RenameFileChecked(dir_ / L"COM1.lnk", dir_ / L"Serial.lnk");
  EXPECT_TRUE(result.Succeeded()) << result.Code;
  EXPECT_EQ(Bytes(dir_ / L"Serial.lnk"), bytes);
  EXPECT_EQ(GetFileAttributesW(VerbatimPath(dir_ / L"COM1.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
  // Onto a taken name the rename fails, and says so.
  result = RenameFileChecked(dir_ / L"Serial.lnk", dir_ / L"good.lnk");
  EXPECT_FALSE(result.Succeeded());
  EXPECT_FALSE(FileOpFailureText(result).empty());
  EXPECT_EQ(Bytes(dir_ / L"Serial.lnk"), bytes);
}

// My Computer's icon as its class names it, which the tray icon shows before
// the shell has been used: the same picture the shell gives for My Computer,
// and the user's own DefaultIcon for the class when there is one.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/ShellRoutines.h"
#include "ui/Handles.h"

namespace {

const wchar_t kUserClassIcon[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CLSID\\"
    L"{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\DefaultIcon";

// The icon drawn at the small icon size on white and on black, so that the
// mask counts as well as the colours.
std::vector<COLORREF> Pixels(HICON icon) {
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  std::vector<COLORREF> out;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int background : {WHITE_BRUSH, BLACK_BRUSH}) {
    RECT r{0, 0, cx, cy};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(background)));
    DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) out.push_back(GetPixel(dc, x, y));
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

std::vector<COLORREF> ShellsMyComputerIcon() {
  UniquePidl drives;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put());
  SHFILEINFOW info{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(drives.get()), 0, &info, sizeof info,
                 SHGFI_PIDL | SHGFI_ICON | SHGFI_SMALLICON);
  ui::UniqueIcon icon(info.hIcon);
  return icon ? Pixels(icon.get()) : std::vector<COLORREF>{};
}

std::vector<COLORREF> ResourceIcon(const wchar_t* file, int index) {
  HICON small_icon = nullptr;
  ExtractIconExW(file, index, nullptr, &small_icon, 1);
  ui::UniqueIcon icon(small_icon);
  return icon ? Pixels(icon.get()) : std::vector<COLORREF>{};
}

class MyComputerClassIconTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kUserClassIcon); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kUserClassIcon); }
};

}  // namespace

TEST_F(MyComputerClassIconTest, IsThePictureTheShellGivesForMyComputer) {
  ui::UniqueIcon icon = MyComputerClassIcon();
  ASSERT_TRUE(icon);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(icon.get(), &ii));
  BITMAP bm{};
  GetObjectW(ii.hbmMask, sizeof bm, &bm);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON)) << "the small size, as the tray shows it";
  std::vector<COLORREF> shells = ShellsMyComputerIcon();
  ASSERT_FALSE(shells.empty());
  EXPECT_EQ(Pixels(icon.get()), shells);
}

TEST_F(MyComputerClassIconTest, TheUsersDefaultIconForTheClassComesFirst) {
  // Expandable, as the shell writes it: the shell's folder icon.
  const std::wstring folder_icon = L"%SystemRoot%\\system32\\shell32.dll,-4";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kUserClassIcon, nullptr, REG_EXPAND_SZ, folder_icon.c_str(),
                            static_cast<DWORD>((folder_icon.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ui::UniqueIcon icon = MyComputerClassIcon();
  ASSERT_TRUE(icon);
  std::vector<COLORREF> expected = ResourceIcon(L"shell32.dll", -4);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Pixels(icon.get()), expected);
  EXPECT_NE(Pixels(icon.get()), ResourceIcon(L"shell32.dll", -16)) << "not the class's own";

  // A location that loads nothing gives no icon rather than another one.
  const std::wstring missing = L"C:\\no such folder\\none.dll,0";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kUserClassIcon, nullptr, REG_SZ, missing.c_str(),
                            static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  EXPECT_FALSE(MyComputerClassIcon());
}

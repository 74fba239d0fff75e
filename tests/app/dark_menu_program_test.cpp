// The real Pathwick.exe at 200 % (192 DPI) in the dark scheme: its tray menu
// shows no light band across the separator or anywhere else inside its
// frame, and the application icon beside "Settings" and "Exit" is drawn
// inside the frame: the frame's right and bottom edges are the same all
// along, where the icon stands as where it does not.
//
// Wine reads the DPI when a process starts (see dpi_program_test.cpp): the
// program is started while LogPixels is 192, and the value goes back once
// it is up. The apps theme is set to dark for the test and put back after.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/SingleInstance.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Handles.h"
#include "ui/Theme.h"

using namespace testsupport;

namespace {

// A REG_DWORD of HKEY_CURRENT_USER set while the object lives, then put back
// as it was (or removed).
class DwordOverride {
 public:
  DwordOverride(const wchar_t* key, const wchar_t* name, DWORD value) : name_(name) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS)
      return;
    DWORD old = 0, size = sizeof old, type = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      saved_ = old;
    set_ =
        RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
  }
  ~DwordOverride() { Restore(); }
  DwordOverride(const DwordOverride&) = delete;
  DwordOverride& operator=(const DwordOverride&) = delete;
  bool Set() const { return set_; }
  void Restore() {
    if (!key_) return;
    if (saved_)
      RegSetValueExW(key_, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*saved_), sizeof(DWORD));
    else
      RegDeleteValueW(key_, name_);
    RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
  const wchar_t* name_;
  std::optional<DWORD> saved_;
  bool set_ = false;
};

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

}  // namespace

TEST(DarkMenuProgram, At200PercentNoLightBandAndTheIconInsideTheFrame) {
  constexpr int kFrame = 3;  // the popup's frame, drawn by the system
  DwordOverride dark(ui::PersonalizeKey, ui::AppsUseLightThemeValue, 0);
  ASSERT_TRUE(dark.Set());
  std::unique_ptr<ChildProcess> app;
  HWND tray = nullptr;
  {
    DwordOverride dpi(L"Control Panel\\Desktop", L"LogPixels", 192);
    ASSERT_TRUE(dpi.Set());
    app = std::make_unique<ChildProcess>(PathwickExe());
    ASSERT_TRUE(WaitFor([&] { return (tray = app->FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  }
  ASSERT_TRUE(WaitHandled(tray)) << "start-up has run to the message loop";
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  SetCursorPos(1010, 750);  // away from where the menu opens
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root = OpenPopupMenus(ui_thread).front();
  const RECT r = ScreenRect(root);
  // Painted once the dark background is what most of it shows, and the
  // reading no longer changes.
  std::optional<ScreenPixels> pixels;
  ASSERT_TRUE(WaitFor(
      [&] {
        ScreenPixels now(r);
        const bool settled = pixels && now.CountDiffering(*pixels) == 0 && now.Commonest() == RGB(43, 43, 43);
        pixels.emplace(now);
        return settled;
      },
      10000))
      << "the dark menu is drawn";
  SaveScreenshot(L"dark-menu-200");
  const int w = pixels->Width(), h = pixels->Height();
  ASSERT_GT(w, 4 * kFrame);
  ASSERT_GT(h, 4 * kFrame);

  // No row inside the frame is mostly light: the separator's among them.
  int light_rows = 0;
  for (int y = kFrame; y < h - kFrame; ++y) {
    int light = 0;
    for (int x = kFrame; x < w - kFrame; ++x) light += Brightness(pixels->At(x, y)) > 3 * 160;
    light_rows += light * 2 > w - 2 * kFrame;
  }
  EXPECT_EQ(light_rows, 0) << "rows of a light band";

  // The right edge (the icon's side) is the same frame from top to bottom,
  // as it is at the first item's row; the bottom edge the same from left to
  // right, as it is below the captions.
  int right_differs = 0, bottom_differs = 0;
  for (int x = w - kFrame; x < w; ++x)
    for (int y = kFrame; y < h - kFrame; ++y) right_differs += pixels->At(x, y) != pixels->At(x, 2 * kFrame);
  for (int y = h - kFrame; y < h; ++y)
    for (int x = kFrame; x < w - kFrame; ++x) bottom_differs += pixels->At(x, y) != pixels->At(2 * kFrame, y);
  EXPECT_EQ(right_differs, 0) << "something drawn over the right edge";
  EXPECT_EQ(bottom_differs, 0) << "something drawn over the bottom edge";
  // And the icon whole, inside: as much ink at the right end of the last
  // two rows as the icon has at 64 pixels, the system's icon size at 200 %.
  constexpr COLORREF kDarkMenu = RGB(43, 43, 43);
  constexpr int kIcon = 64;
  int whole_ink = 0;
  {
    ui::WindowDC screen(nullptr);
    ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
    ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), kIcon, kIcon));
    ui::SelectScope selected(dc.get(), bitmap.get());
    ui::UniqueBrush brush(CreateSolidBrush(kDarkMenu));
    RECT all{0, 0, kIcon, kIcon};
    FillRect(dc.get(), &all, brush.get());
    DrawIconEx(dc.get(), 0, 0, ui::Application().Icon(), kIcon, kIcon, 0, nullptr, DI_NORMAL);
    for (int y = 0; y < kIcon; ++y)
      for (int x = 0; x < kIcon; ++x) whole_ink += GetPixel(dc.get(), x, y) != kDarkMenu;
  }
  ASSERT_GT(whole_ink, 0);
  int icon_ink = 0;
  // The two rows at 200 % are 72 pixels: 36 each, the height of a 32-pixel
  // icon with its margins.
  for (int y = h - kFrame - 72; y < h - kFrame; ++y)
    for (int x = w - kFrame - kIcon - 4; x < w - kFrame; ++x) icon_ink += pixels->At(x, y) != kDarkMenu;
  EXPECT_GE(icon_ink * 10, whole_ink * 9) << "ink of the icon: " << icon_ink << " of " << whole_ink;

  PostMessageW(root, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000));
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(app->FindWindowOfClass(L"PathwickForm"), app::HandOverMessage(),
                      static_cast<WPARAM>(app::Action::Exit), 0, SMTO_ABORTIFHUNG, 5000, &answer);
  EXPECT_TRUE(app->WaitExit(10000)) << "the program ends";
}

// The menu's hot key: pressed anywhere it opens the tray menu at the cursor
// in the real program; a combination another program holds is refused on
// Apply, with the one before still in force and stored.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/options_form_fixture.h"
#include "support/helpers.h"
#include "ui/Controls.h"

using namespace optionstest;
using namespace testsupport;

namespace {

const WORD kCtrlAltP = MAKEWORD('P', HOTKEYF_CONTROL | HOTKEYF_ALT);
const WORD kCtrlAltO = MAKEWORD('O', HOTKEYF_CONTROL | HOTKEYF_ALT);

// Ctrl+Alt and a key, pressed and released on the keyboard.
void PressCtrlAlt(WORD vk) {
  std::vector<INPUT> in;
  auto key = [&](WORD k, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k, MAPVK_VK_TO_VSC));
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  key(VK_CONTROL, false);
  key(VK_MENU, false);
  key(vk, false);
  key(vk, true);
  key(VK_MENU, true);
  key(VK_CONTROL, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// True when some window holds the combination (this test's own attempt fails
// as taken).
bool HeldElsewhere(UINT vk) {
  if (RegisterHotKey(nullptr, 0x7A00, MOD_CONTROL | MOD_ALT, vk)) {
    UnregisterHotKey(nullptr, 0x7A00);
    return false;
  }
  return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
}

class MenuHotKeyProgram : public StoreTest {
 protected:
  void TearDown() override {
    app_.reset();
    StoreTest::TearDown();
  }
  HWND Menu() const { return app_->FindWindowOfClass(L"#32768", true); }
  std::unique_ptr<ChildProcess> app_;
};

TEST_F(MenuHotKeyProgram, TheStoredHotKeyOpensTheMenuAtTheCursor) {
  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltP));
  app_ = std::make_unique<ChildProcess>(PathwickExe());
  ASSERT_TRUE(app_->Running());
  ASSERT_TRUE(WaitFor([&] { return app_->FindWindowOfClass(L"PathwickTrayIcon") != nullptr; }, 15000));
  ASSERT_TRUE(WaitFor([] { return HeldElsewhere('P'); }, 5000)) << "registered at start-up";
  EXPECT_EQ(Menu(), nullptr);
  // Another combination does nothing.
  PressCtrlAlt('O');
  // Time for a menu to come, if it did: it must not.
  PumpMessages(800);
  EXPECT_EQ(Menu(), nullptr);
  // The key opens the menu where the cursor is.
  const POINT at{340, 220};
  SetCursorPos(at.x, at.y);
  ASSERT_TRUE(WaitFor(
      [&] {
        POINT p{};
        return GetCursorPos(&p) && p.x == at.x && p.y == at.y;
      },
      5000))
      << "the pointer is where the test put it";
  PressCtrlAlt('P');
  ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr; }, 8000)) << "no menu of the program";
  RECT r{};
  GetWindowRect(Menu(), &r);
  EXPECT_EQ(r.left, at.x);
  EXPECT_EQ(r.top, at.y);
  PostMessageW(Menu(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(WaitFor([&] { return Menu() == nullptr; }, 5000));
}

TEST_F(MenuHotKeyProgram, WithNoStoredHotKeyNothingIsHeld) {
  app_ = std::make_unique<ChildProcess>(PathwickExe());
  ASSERT_TRUE(WaitFor([&] { return app_->FindWindowOfClass(L"PathwickTrayIcon") != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(app_->FindWindowOfClass(L"PathwickTrayIcon"))) << "start-up has run to the message loop";
  EXPECT_FALSE(HeldElsewhere('P'));
  EXPECT_FALSE(HeldElsewhere('O'));
}

// The main form in this process; "another program" is this test, which holds
// its combination under no window.
class MenuHotKeyApply : public OptionsPage {
 protected:
  void TearDown() override {
    if (holding_) UnregisterHotKey(nullptr, kHeld);
    OptionsPage::TearDown();
  }
  void Hold(UINT vk) { holding_ = RegisterHotKey(nullptr, kHeld, MOD_CONTROL | MOD_ALT, vk); }
  void Release() {
    if (holding_) UnregisterHotKey(nullptr, kHeld);
    holding_ = false;
  }
  void ApplyHotKey(WORD hot_key) {
    form_->OptionsPage->HotKeyMenu->SetHotKey(hot_key);
    Click(form_->OptionsPage->CheckBoxShowIcons);  // something pending, as the user's key would be
    Click(form_->OptionsPage->ButtonApply);
  }
  static constexpr int kHeld = 0x7B00;
  bool holding_ = false;
};

TEST_F(MenuHotKeyApply, ATakenHotKeyIsRefusedByNameAndTheOldOneStays) {
  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltO));
  Start();
  ASSERT_TRUE(errors_.Messages().empty());
  EXPECT_TRUE(HeldElsewhere('O')) << "the stored key is registered at start-up";
  Hold('P');
  ASSERT_TRUE(holding_);

  ApplyHotKey(kCtrlAltP);
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{L"Ctrl+Alt+P is taken by another program."});
  EXPECT_EQ(GetStored(L"MenuHotKey").text, std::to_wstring(kCtrlAltO)) << "the old one stays stored";
  EXPECT_EQ(form_->ProgramOptions().MenuHotKey, kCtrlAltO);
  EXPECT_TRUE(HeldElsewhere('O')) << "the old one stays registered";
  EXPECT_TRUE(ApplyEnabled());

  // Once free, the same Apply takes it and gives the old one up.
  Release();
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_EQ(errors_.Messages().size(), 1u);
  EXPECT_EQ(GetStored(L"MenuHotKey").text, std::to_wstring(kCtrlAltP));
  EXPECT_TRUE(HeldElsewhere('P'));
  EXPECT_FALSE(HeldElsewhere('O'));
  EXPECT_FALSE(ApplyEnabled());

  // None gives it up and stores empty text.
  ApplyHotKey(0);
  EXPECT_FALSE(HeldElsewhere('P'));
  EXPECT_EQ(GetStored(L"MenuHotKey").text, L"");
  EXPECT_EQ(errors_.Messages().size(), 1u);
}

TEST_F(MenuHotKeyApply, AStoredHotKeyTakenAtStartUpIsReportedAndKeptStored) {
  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltP));
  Hold('P');
  ASSERT_TRUE(holding_);
  Start();
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{L"Ctrl+Alt+P is taken by another program."});
  EXPECT_EQ(form_->OptionsPage->HotKeyMenu->HotKey(), kCtrlAltP) << "the page shows the stored key";
  EXPECT_EQ(form_->ProgramOptions().MenuHotKey, kCtrlAltP);
  // Freed later: an Apply of the same key takes it.
  Release();
  Click(form_->OptionsPage->CheckBoxShowIcons);
  Click(form_->OptionsPage->ButtonApply);
  EXPECT_EQ(errors_.Messages().size(), 1u);
  EXPECT_TRUE(HeldElsewhere('P'));
}

}  // namespace

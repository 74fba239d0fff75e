// The real program started with its stored hot key held by another program
// (this test): the start-up report says so, and the settings window's Options
// page shows the stored key with a note that it is not in force, until an
// Apply registers it.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/options_support.h"
#include "support/helpers.h"

using namespace optionstest;
using namespace testsupport;

namespace {

const WORD kCtrlAltP = MAKEWORD('P', HOTKEYF_CONTROL | HOTKEYF_ALT);
const wchar_t kNote[] = L"Taken by another program; not in force";

// True when some window holds Ctrl+Alt and the key (this test's own attempt
// fails as taken).
bool HeldElsewhere(UINT vk) {
  if (RegisterHotKey(nullptr, 0x7A01, MOD_CONTROL | MOD_ALT, vk)) {
    UnregisterHotKey(nullptr, 0x7A01);
    return false;
  }
  return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
}

// The descendants of a window of another process, with their class and text
// as that process gives them (WM_GETTEXT).
struct Child {
  HWND hwnd;
  std::wstring cls, text;
};
BOOL CALLBACK AddChild(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<Child>*>(lp)->push_back({hwnd, ClassName(hwnd), WindowText(hwnd)});
  return TRUE;
}
std::vector<Child> Descendants(HWND parent) {
  std::vector<Child> out;
  EnumChildWindows(parent, &AddChild, reinterpret_cast<LPARAM>(&out));
  return out;
}
HWND FindDescendant(HWND parent, const std::wstring& cls, const std::wstring& text = L"") {
  for (const Child& c : Descendants(parent))
    if (_wcsicmp(c.cls.c_str(), cls.c_str()) == 0 && (text.empty() || c.text == text)) return c.hwnd;
  return nullptr;
}

class TakenHotKeyProgram : public StoreTest {
 protected:
  void TearDown() override {
    app_.reset();
    if (holding_) UnregisterHotKey(nullptr, kHeld);
    StoreTest::TearDown();
  }
  HWND Form() const { return app_->FindWindowOfClass(L"PathwickForm"); }
  static constexpr int kHeld = 0x7B01;
  bool holding_ = false;
  std::unique_ptr<ChildProcess> app_;
};

TEST_F(TakenHotKeyProgram, TheOptionsPageNotesTheStoredKeyIsNotInForceUntilApplyRegistersIt) {
  PutText(L"MenuHotKey", std::to_wstring(kCtrlAltP));
  holding_ = RegisterHotKey(nullptr, kHeld, MOD_CONTROL | MOD_ALT, 'P') != FALSE;
  ASSERT_TRUE(holding_);
  app_ = std::make_unique<ChildProcess>(PathwickExe(), L"/settings");
  ASSERT_TRUE(app_->Running());

  // Start-up reports the key taken; the user closes the report.
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = app_->FindWindowOfClass(L"#32770", true)) != nullptr; }, 15000));
  EXPECT_NE(FindDescendant(box, L"Static", L"Ctrl+Alt+P is taken by another program."), nullptr);
  HWND ok = FindDescendant(box, L"Button");
  ASSERT_NE(ok, nullptr);
  PostMessageW(ok, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return Form() != nullptr && IsWindowVisible(Form()); }, 15000)) << "the settings window";

  // The Options page, chosen as its tab is.
  HWND tabs = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tabs = FindDescendant(Form(), WC_TABCONTROLW)) != nullptr; }, 5000));
  SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);
  HWND note = FindDescendant(Form(), L"Static", kNote);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(note) != FALSE; }, 5000)) << "the note is on screen";
  EXPECT_TRUE(WaitPainted(note, 2)) << "the note's text is drawn";
  EXPECT_FALSE(SaveScreenshot(L"taken-hotkey-note").empty());
  HWND hot_key = FindDescendant(Form(), HOTKEY_CLASSW);
  ASSERT_NE(hot_key, nullptr);
  EXPECT_EQ(static_cast<WORD>(SendMessageW(hot_key, HKM_GETHOTKEY, 0, 0)), kCtrlAltP) << "the stored key";
  EXPECT_TRUE(HeldElsewhere('P'));

  // Freed, and applied: the program holds it and the note goes.
  UnregisterHotKey(nullptr, kHeld);
  holding_ = false;
  EXPECT_FALSE(HeldElsewhere('P'));
  HWND icons = FindDescendant(Form(), L"Button", L"Show icons in menu");
  HWND apply = FindDescendant(Form(), L"Button", L"Apply");
  ASSERT_TRUE(icons && apply);
  SendMessageW(icons, BM_CLICK, 0, 0);  // something pending
  ASSERT_TRUE(IsWindowEnabled(apply));
  SendMessageW(apply, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(note); }, 5000)) << "the note goes";
  EXPECT_TRUE(WaitFor([] { return HeldElsewhere('P'); }, 5000)) << "in force now";
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no report";
  EXPECT_EQ(GetStored(L"MenuHotKey").text, std::to_wstring(kCtrlAltP));
}

}  // namespace

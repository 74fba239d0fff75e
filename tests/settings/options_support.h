#pragma once
// Shared by the options tests: the real store key (HKCU, Software\Varkel\Pathwick)
// put back to "absent" around each test, raw value access, and the
// main form as start-up leaves it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/Main.h"
#include "menu/Options.h"
#include "support/helpers.h"
#include "settings/AboutPage.h"
#include "settings/FontComboBox.h"
#include "settings/OptionsPage.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace optionstest {

inline const wchar_t kVarkel[] = L"Software\\Varkel";
inline const wchar_t kPathwick[] = L"Software\\Varkel\\Pathwick";

inline const wchar_t* const kBoolNames[] = {
    L"ShowIcons",        L"ShowFiles",          L"ShowHiddenFiles",         L"ShowFloppyDrives",
    L"ShowOtherObjectsThanDrives", L"ShowRecycleBin", L"ShowNetworkNeighborhood", L"ShowControlPanel",
    L"ShowPrinters",     L"ShowRemainingObjects",
};
inline bool TOptionsType::*const kBoolFields[] = {
    &TOptionsType::ShowIcons,        &TOptionsType::ShowFiles,          &TOptionsType::ShowHiddenFiles,
    &TOptionsType::ShowFloppyDrives, &TOptionsType::ShowOtherObjectsThanDrives, &TOptionsType::ShowRecycleBin,
    &TOptionsType::ShowNetworkNeighborhood, &TOptionsType::ShowControlPanel, &TOptionsType::ShowPrinters,
    &TOptionsType::ShowRemainingObjects,
};

inline bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Writes a value of any type into the Pathwick subkey (created when missing).
inline void PutRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPathwick, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  RegCloseKey(key);
}
inline void PutText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  PutRaw(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

struct Stored {
  bool exists = false;
  DWORD type = 0;
  DWORD bytes = 0;
  std::wstring text;
};
inline Stored GetStored(const wchar_t* name) {
  Stored s;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPathwick, 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
    s.exists = true;
    s.bytes = size;
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(key, name, nullptr, &s.type, reinterpret_cast<BYTE*>(buf.data()), &size);
    s.text = buf.c_str();
  }
  RegCloseKey(key);
  return s;
}
inline DWORD ValueCount() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPathwick, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return values;
}

// The store and the record as a first start finds them; put back afterwards
// for whatever test runs next in this process.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kPathwick);
    OptionsStoreLocation() = TOptionsStoreLocation{};
    Options = TOptionsType{};
  }
};

// The main form after FormCreate, the application minimised as the message
// loop would leave it.
class FormTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Prepare();
  }
  // Tests store values first, then start the form.
  virtual void Prepare() {}
  void Start() {
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    ui::Application().Minimize();
  }
  void Stop() {
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    Stop();
    StoreTest::TearDown();
  }
  // The user clicks a tab of the page control.
  void UserSelectsPage(ui::TTabSheet* page);
  // The user presses a key in the closed font box.
  void UserKeyInFontBox(UINT vk);

  testsupport::ErrorCapture errors_;
  std::unique_ptr<TMainForm> form_;
};

inline void FormTest::UserSelectsPage(ui::TTabSheet* page) {
  ui::TPageControl* pc = form_->PageControl;
  for (int i = 0; i < pc->PageCount(); ++i) {
    if (pc->Page(i) != page) continue;
    RECT r{};
    SendMessageW(pc->Handle(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(pc->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(pc->Handle(), WM_LBUTTONUP, 0, at);
  }
  ASSERT_EQ(pc->ActivePage(), page);
}

inline void FormTest::UserKeyInFontBox(UINT vk) {
  SendMessageW(form_->OptionsPage->FontComboBox->Handle(), WM_KEYDOWN, vk, 0);
}

}  // namespace optionstest

#pragma once
// The options store's tests: the real store key (HKCU, Software\Varkel\Pathwick)
// put back to "absent" around each test, and raw value access.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "options/Options.h"

namespace optionstest {

inline const wchar_t kVarkel[] = L"Software\\Varkel";
inline const wchar_t kPathwick[] = L"Software\\Varkel\\Pathwick";

inline const wchar_t* const kBoolNames[] = {
    L"ShowIcons",        L"ShowFiles",          L"ShowHiddenFiles",         L"ShowFloppyDrives",
    L"ShowOtherObjectsThanDrives", L"ShowRecycleBin", L"ShowNetworkNeighborhood", L"ShowControlPanel",
    L"ShowPrinters",     L"ShowRemainingObjects",
};
// Runs parallel to kBoolNames, so both must keep the same order: index 3 is ShowFloppyDrives in
// each.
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
  // A fatal failure leaves only this function, not the calling test.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPathwick, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  RegCloseKey(key);
}
inline void PutText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  // The size is in bytes and counts the terminator: "1" is stored as 4.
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
    // The extra character keeps the text terminated even if the stored value is not: 4 bytes give
    // a buffer of 3.
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(key, name, nullptr, &s.type, reinterpret_cast<BYTE*>(buf.data()), &size);
    // Stops at the first null, so the terminator is dropped.
    s.text = buf.c_str();
  }
  RegCloseKey(key);
  return s;
}
// 0 stands for a missing key as well as an empty one; KeyExists tells them apart.
inline DWORD ValueCount() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPathwick, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return values;
}

// The store as a first start finds it; put back afterwards for whatever test
// runs next in this process.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kPathwick);
    OptionsStoreLocation() = TOptionsStoreLocation{};
  }
};

}  // namespace optionstest

// The owning registry key against Wine's real registry.
#include <gtest/gtest.h>

#include <string>

#include "ui/Registry.h"

namespace {

// Runs ui::TRegistryKey against real keys under HKEY_CURRENT_USER. The tests share one path,
// kTestKey, whose whole tree is deleted before and after each of them, so none sees values left by
// another. Plain Win32 calls stand on the other side of the class: SetRaw stores data that
// WriteString would not produce for Read to cope with, and RegOpenKeyExW and RegQueryValueExW
// check what Create, Open and WriteString left in the registry.
const wchar_t kTestKey[] = L"Software\\PathwickTests\\RegistryKey";

class RegistryKeyTest : public ::testing::Test {
 protected:
  // The result is ignored because the key is normally absent here; the call matters after a run
  // that ended before TearDown.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  // The byte count goes to the registry as given, so a caller can store a length that does not fit
  // the text. A failed ASSERT_EQ leaves only this helper, and the calling test runs on.
  static void SetRaw(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  }
};

TEST_F(RegistryKeyTest, CreateMakesTheWholePathAndALeadingBackslashMeansTheRoot) {
  std::wstring path = std::wstring(L"\\") + kTestKey + L"\\A\\B";
  // Starts as a value other than ERROR_SUCCESS, so the check below passes only if Create sets it.
  LSTATUS status = -1;
  ui::TRegistryKey key = ui::TRegistryKey::Create(HKEY_CURRENT_USER, path, KEY_READ, &status);
  ASSERT_TRUE(key);
  EXPECT_EQ(status, ERROR_SUCCESS);
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestKey) + L"\\A\\B").c_str(), 0, KEY_READ, &raw),
            ERROR_SUCCESS);
  RegCloseKey(raw);
}

TEST_F(RegistryKeyTest, OpenOfAMissingKeyIsEmptyAndCreatesNothing) {
  LSTATUS status = ERROR_SUCCESS;
  ui::TRegistryKey key = ui::TRegistryKey::Open(HKEY_CURRENT_USER, std::wstring(kTestKey) + L"\\Missing", KEY_READ,
                                                &status);
  EXPECT_FALSE(key);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  HKEY raw = nullptr;
  // Looking at the parent is enough: SetUp deleted it, and a created Missing subkey would have
  // brought it back.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &raw), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, ReadTakesTheTextUpToTheFirstZeroWhateverTheStoredLength) {
  ui::TRegistryKey key = ui::TRegistryKey::Create(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS);
  ASSERT_TRUE(key);
  const wchar_t embedded[] = L"Arial\0junk";  // two zeros: the inner one and the literal's
  // Stores 11 characters: 5 of Arial, a zero, 4 of junk and the final zero.
  SetRaw(key.get(), L"Embedded", REG_SZ, embedded, sizeof embedded);
  const wchar_t unterminated[] = {L'a', L'b', L'c'};
  SetRaw(key.get(), L"Unterminated", REG_SZ, unterminated, sizeof unterminated);
  // An odd byte count: the half character at the end is no character.
  SetRaw(key.get(), L"Odd", REG_SZ, L"xy", 5);
  // Zero bytes, not even a terminator: the value must still count as existing.
  SetRaw(key.get(), L"Empty", REG_SZ, L"", 0);
  SetRaw(key.get(), L"Expand", REG_EXPAND_SZ, L"%WINDIR%\\x", sizeof L"%WINDIR%\\x");

  struct Case {
    const wchar_t* name;
    const wchar_t* text;
    DWORD type;
  } cases[] = {
      {L"Embedded", L"Arial", REG_SZ},    {L"Unterminated", L"abc", REG_SZ},
      {L"Odd", L"xy", REG_SZ},            {L"Empty", L"", REG_SZ},
      {L"Expand", L"%WINDIR%\\x", REG_EXPAND_SZ},
  };
  for (const Case& c : cases) {
    ui::TRegistryKey::Value v = key.Read(c.name);
    EXPECT_TRUE(v.exists) << c.name;
    EXPECT_EQ(v.type, c.type) << c.name;
    EXPECT_EQ(v.text, c.text) << c.name;
  }
  EXPECT_FALSE(key.Read(L"Absent").exists);
}

TEST_F(RegistryKeyTest, ReadReportsOtherTypesWithoutText) {
  ui::TRegistryKey key = ui::TRegistryKey::Create(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS);
  DWORD one = 1;
  SetRaw(key.get(), L"Dword", REG_DWORD, &one, sizeof one);
  // Five characters are stored: a, zero, b, zero and the literal's own zero, which closes the
  // list.
  SetRaw(key.get(), L"Multi", REG_MULTI_SZ, L"a\0b\0", sizeof L"a\0b\0");
  ui::TRegistryKey::Value d = key.Read(L"Dword");
  EXPECT_TRUE(d.exists);
  EXPECT_EQ(d.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_TRUE(d.text.empty());
  EXPECT_EQ(key.Read(L"Multi").type, static_cast<DWORD>(REG_MULTI_SZ));
}

TEST_F(RegistryKeyTest, WriteStringStoresRegSzWithTheTerminatingZeroCounted) {
  ui::TRegistryKey key = ui::TRegistryKey::Create(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS);
  ASSERT_EQ(key.WriteString(L"Face", L"Tahoma"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"Face", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Six letters and the zero.
  EXPECT_EQ(size, 7 * sizeof(wchar_t));
  EXPECT_EQ(key.Read(L"Face").text, L"Tahoma");
}

TEST_F(RegistryKeyTest, AMegabyteValueRoundTrips) {
  ui::TRegistryKey key = ui::TRegistryKey::Create(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS);
  std::wstring big(1 << 20, L'q');
  // One odd character inside the run shows up shifted or repeated pieces, which equal letters
  // would hide.
  big[12345] = L'Z';
  ASSERT_EQ(key.WriteString(L"Big", big), ERROR_SUCCESS);
  EXPECT_EQ(key.Read(L"Big").text, big);
}

TEST_F(RegistryKeyTest, AWriteThroughAHandleWithoutSetValueRightFails) {
  // The returned object is dropped at once; the key itself stays in the registry for Open.
  ui::TRegistryKey::Create(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS);
  // KEY_QUERY_VALUE still permits reading, so the last check can tell that nothing was stored.
  ui::TRegistryKey read_only = ui::TRegistryKey::Open(HKEY_CURRENT_USER, kTestKey, KEY_QUERY_VALUE);
  ASSERT_TRUE(read_only);
  EXPECT_NE(read_only.WriteString(L"Face", L"x"), ERROR_SUCCESS);
  EXPECT_FALSE(read_only.Read(L"Face").exists);
}

}  // namespace

// LoadOptions and SaveOptions against Wine's real registry, at the real
// HKCU\Software\Varkel\Pathwick (the test prefix is fresh for every run).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "options/options_fixture.h"
#include "ui/Errors.h"
#include "ui/Registry.h"

using namespace optionstest;

namespace {

// The store as a first start finds it, and a record to load into and save.
class OptionsStore : public StoreTest {
 protected:
  TOptionsType record;
};

// A record whose every field differs from both the defaults and the values
// the tests store, to see which fields a load assigned.
TOptionsType Sentinel() {
  TOptionsType o;
  for (auto f : kBoolFields) o.*f = false;
  o.FontName = L"Sentinel";
  o.ViewStyle = 1;
  o.MenuHotKey = 0x0201;
  o.SortLikeExplorer = true;
  o.ShowDesktopFiles = true;
  return o;
}

void ExpectDefaults(const TOptionsType& o) {
  const TOptionsType d;
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(o.*kBoolFields[i], d.*kBoolFields[i]) << kBoolNames[i];
  EXPECT_EQ(o.FontName, L"MS Sans Serif");
  EXPECT_EQ(o.ViewStyle, 3);
  EXPECT_EQ(o.MenuHotKey, 0);
  EXPECT_FALSE(o.SortLikeExplorer) << "the order as before";
  EXPECT_FALSE(o.ShowDesktopFiles) << "the top level as before";
}

TEST_F(OptionsStore, FirstStartCreatesTheKeyButNotTheSubkeyAndTheFirstSaveWritesAllFifteen) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kVarkel);
  ASSERT_FALSE(KeyExists(kVarkel));
  record = Sentinel();
  LoadOptions(record);
  ExpectDefaults(record);
  EXPECT_TRUE(KeyExists(kVarkel)) << "opening the store creates \\Software\\Varkel, for reading too";
  EXPECT_FALSE(KeyExists(kPathwick)) << "reading creates no subkey";

  SaveOptions(record);
  ASSERT_TRUE(KeyExists(kPathwick));
  EXPECT_EQ(ValueCount(), 15u);
  for (const wchar_t* name : kBoolNames) {
    Stored s = GetStored(name);
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ)) << name;
    EXPECT_EQ(s.text, L"1") << name;
    EXPECT_EQ(s.bytes, 2 * sizeof(wchar_t)) << name << ": the length counts the terminating zero";
  }
  Stored font = GetStored(L"FontName");
  EXPECT_EQ(font.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(font.text, L"MS Sans Serif");
  EXPECT_EQ(font.bytes, 14 * sizeof(wchar_t));
  Stored style = GetStored(L"ViewStyle");
  EXPECT_EQ(style.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(style.text, L"3");
  Stored hot_key = GetStored(L"MenuHotKey");
  EXPECT_TRUE(hot_key.exists);
  EXPECT_EQ(hot_key.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(hot_key.text, L"") << "no hot key is stored as empty text";
  Stored sort = GetStored(L"SortLikeExplorer");
  EXPECT_EQ(sort.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(sort.text, L"0");
  Stored desktop_files = GetStored(L"ShowDesktopFiles");
  EXPECT_EQ(desktop_files.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(desktop_files.text, L"0");
}

TEST_F(OptionsStore, SaveThenLoadGivesTheRecordBack) {
  TOptionsType saved;
  saved.ShowIcons = false;
  saved.ShowHiddenFiles = false;
  saved.ShowPrinters = false;
  saved.FontName = L"Courier";
  saved.ViewStyle = 0;
  saved.MenuHotKey = static_cast<uint16_t>(MAKEWORD('P', HOTKEYF_CONTROL | HOTKEYF_ALT));
  record = saved;
  SaveOptions(record);
  EXPECT_EQ(GetStored(L"MenuHotKey").text, L"1616");
  EXPECT_EQ(GetStored(L"ShowIcons").text, L"0");
  EXPECT_EQ(GetStored(L"ShowFiles").text, L"1");
  EXPECT_EQ(GetStored(L"ViewStyle").text, L"0");
  record = Sentinel();
  LoadOptions(record);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(record.*kBoolFields[i], saved.*kBoolFields[i]) << kBoolNames[i];
  EXPECT_EQ(record.FontName, L"Courier");
  EXPECT_EQ(record.ViewStyle, 0);
  EXPECT_EQ(record.MenuHotKey, saved.MenuHotKey);
}

TEST_F(OptionsStore, AnAbsentSubkeyOrValueGivesTheDefaults) {
  record = Sentinel();
  LoadOptions(record);
  ExpectDefaults(record);
  // The subkey exists but holds only one value.
  PutText(L"ShowPrinters", L"0");
  record = Sentinel();
  LoadOptions(record);
  EXPECT_FALSE(record.ShowPrinters);
  EXPECT_TRUE(record.ShowIcons);
  EXPECT_EQ(record.FontName, L"MS Sans Serif");
  EXPECT_EQ(record.ViewStyle, 3);
}

// Stored text -> boolean, the same text in all ten values.
TEST_F(OptionsStore, BooleanTexts) {
  struct Case {
    const wchar_t* text;
    bool value;
  } cases[] = {
      {L"0", false},     {L"1", true},     {L"2", true},      {L"7", true},    {L"-1", true},
      {L"0x10", true},   {L"0X10", true},  {L"0x0", false},   {L"0x00", false}, {L"$0", false},
      {L"$1F", true},    {L"$ff", true},   {L"+0", false},    {L"-0", false},   {L"00", false},
      {L"", true},       {L"no", true},    {L"false", true},  {L"yes", true},  {L"0x", true},
      {L"0X", true},     {L"$", true},     {L"12abc", true},  {L"-", true},     {L"+", true},
      {L" 0", true},     {L"0 ", true},    {L"0x1g", true},   {L"$-1", true},   {L"0x-0", true},
      {L"2147483647", true}, {L"-2147483648", true},
      // Out of the 32-bit range: not an integer, so the default.
      {L"2147483648", true}, {L"99999999999", true}, {L"$100000000", true}, {L"0x000000000", false},
      {L"$FFFFFFFF", true},
  };
  for (const Case& c : cases) {
    for (const wchar_t* name : kBoolNames) PutText(name, c.text);
    record = Sentinel();
    LoadOptions(record);
    for (size_t i = 0; i < 10; ++i)
      EXPECT_EQ(record.*kBoolFields[i], c.value) << "'" << testing::PrintToString(std::wstring(c.text)) << "' in "
                                                 << testing::PrintToString(std::wstring(kBoolNames[i]));
  }
}

// Stored text -> the booleans off by default (SortLikeExplorer,
// ShowDesktopFiles): the booleans' rule, so text that is no integer (or an
// absent value) keeps the program as before; a save and a new load give each
// back, and neither value moves the other.
TEST_F(OptionsStore, OffByDefaultBooleanTexts) {
  struct Field {
    const wchar_t* name;
    bool TOptionsType::*field;
  } fields[] = {
      {L"SortLikeExplorer", &TOptionsType::SortLikeExplorer},
      {L"ShowDesktopFiles", &TOptionsType::ShowDesktopFiles},
  };
  struct Case {
    const wchar_t* text;
    bool value;
  } cases[] = {
      {L"0", false},    {L"1", true},      {L"2", true},   {L"-1", true},  {L"0x10", true},
      {L"$1F", true},   {L"$0", false},    {L"00", false}, {L"", false},   {L"yes", false},
      {L"true", false}, {L"12abc", false}, {L" 1", false}, {L"0x", false}, {L"99999999999", false},
  };
  for (const Field& f : fields) {
    std::string what = testing::PrintToString(std::wstring(f.name));
    StoreTest::Reset();
    record = Sentinel();
    LoadOptions(record);
    EXPECT_FALSE(record.*f.field) << what << ": absent is off";
    for (const Case& c : cases) {
      PutText(f.name, c.text);
      record = Sentinel();
      record.*f.field = !c.value;
      LoadOptions(record);
      EXPECT_EQ(record.*f.field, c.value) << what << " " << testing::PrintToString(std::wstring(c.text));
    }
    for (bool on : {true, false}) {
      record = TOptionsType{};
      record.*f.field = on;
      SaveOptions(record);
      EXPECT_EQ(GetStored(f.name).text, on ? L"1" : L"0") << what;
      EXPECT_EQ(GetStored(f.name).type, static_cast<DWORD>(REG_SZ)) << what;
      for (const Field& other : fields)
        if (other.field != f.field) EXPECT_EQ(GetStored(other.name).text, L"0") << what << " moved " << other.name;
      record = Sentinel();
      record.*f.field = !on;
      LoadOptions(record);
      EXPECT_EQ(record.*f.field, on) << what;
    }
  }
}

// Stored text -> ViewStyle: the low byte, a low byte above 3 becoming 3.
TEST_F(OptionsStore, ViewStyleTexts) {
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"0", 0},     {L"1", 1},        {L"2", 2},      {L"3", 3},       {L"0x2", 2},    {L"$2", 2},
      {L"abc", 3},   {L"", 3},         {L"259", 3},    {L"258", 2},     {L"256", 0},    {L"0x102", 2},
      {L"4", 3},     {L"255", 3},      {L"-1", 3},     {L"-254", 2},    {L"-256", 0},   {L"0x", 3},
      {L"$", 3},     {L"12abc", 3},    {L"-", 3},      {L"99999999999", 3}, {L"0xFFFFFF01", 1},
  };
  for (const Case& c : cases) {
    PutText(L"ViewStyle", c.text);
    record = Sentinel();
    LoadOptions(record);
    EXPECT_EQ(record.ViewStyle, c.value) << testing::PrintToString(std::wstring(c.text));
  }
}

// Stored text -> MenuHotKey: only the decimal word a save writes is a key;
// everything else is none.
TEST_F(OptionsStore, MenuHotKeyTexts) {
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"1616", 0x0650},  // Ctrl+Alt+P
      {L"80", 0x0050},    // P alone (the control's rules never give it, but it is a word)
      {L"2164", 0x0874},  // F5 with the extended bit
      {L"3912", 0x0F48},  // every modifier bit
      {L"01616", 0x0650}, {L"", 0},        {L"0", 0},          {L"junk", 0},       {L"16x6", 0},
      {L" 1616", 0},      {L"1616 ", 0},   {L"+1616", 0},      {L"-1616", 0},      {L"0x650", 0},
      {L"$650", 0},       {L"1536", 0},    // Ctrl+Alt and no key
      {L"4176", 0},       // 0x1050: a bit above the modifiers
      {L"65535", 0},      {L"65616", 0},   // 0x10050: out of the word's range
      {L"99999999999", 0}, {L"001616", 0}, // more digits than a word has
  };
  for (const Case& c : cases) {
    PutText(L"MenuHotKey", c.text);
    record = Sentinel();
    LoadOptions(record);
    EXPECT_EQ(record.MenuHotKey, c.value) << testing::PrintToString(std::wstring(c.text));
  }
  // An absent value is none too.
  RegDeleteTreeW(HKEY_CURRENT_USER, kPathwick);
  record = Sentinel();
  LoadOptions(record);
  EXPECT_EQ(record.MenuHotKey, 0);
}

TEST_F(OptionsStore, FontNameIsTakenAsStoredAndExpandableStringsLiterally) {
  struct Case {
    const wchar_t* text;
    DWORD type;
  } cases[] = {
      {L"", REG_SZ},  // empty is a name of its own, not the default
      {L"Tahoma", REG_SZ},
      {L"no such face", REG_SZ},
      {L"%WINDIR%", REG_EXPAND_SZ},
      {L"Courier", REG_EXPAND_SZ},
  };
  for (const Case& c : cases) {
    PutText(L"FontName", c.text, c.type);
    record = Sentinel();
    LoadOptions(record);
    EXPECT_EQ(record.FontName, c.text);
  }
  // Integers and booleans read through expandable strings alike.
  PutText(L"ShowFiles", L"0", REG_EXPAND_SZ);
  PutText(L"ViewStyle", L"%1", REG_EXPAND_SZ);
  LoadOptions(record);
  EXPECT_FALSE(record.ShowFiles);
  EXPECT_EQ(record.ViewStyle, 3);
}

const wchar_t* const kAllNames[15] = {
    L"ShowIcons",
    L"ShowFiles",
    L"ShowHiddenFiles",
    L"ShowFloppyDrives",
    L"ShowOtherObjectsThanDrives",
    L"ShowRecycleBin",
    L"ShowNetworkNeighborhood",
    L"ShowControlPanel",
    L"ShowPrinters",
    L"ShowRemainingObjects",
    L"FontName",
    L"ViewStyle",
    L"MenuHotKey",
    L"SortLikeExplorer",
    L"ShowDesktopFiles",
};

// Each of the fifteen values in each of three wrong types: the error names the
// value, every other field took its stored value, and that one its default.
TEST_F(OptionsStore, AWrongTypeIsReportedAndOnlyThatFieldTakesItsDefault) {
  const DWORD one = 1;
  struct Bad {
    DWORD type;
    const void* data;
    DWORD bytes;
  } bads[] = {
      {REG_DWORD, &one, sizeof one},
      {REG_BINARY, "\x01\x02", 2},
      {REG_MULTI_SZ, L"1\0\0", 3 * sizeof(wchar_t)},
  };
  const TOptionsType defaults;
  for (int bad = 0; bad < 15; ++bad) {
    for (const Bad& b : bads) {
      for (const wchar_t* name : kBoolNames) PutText(name, L"0");
      PutText(L"FontName", L"Courier");
      PutText(L"ViewStyle", L"2");
      PutText(L"MenuHotKey", L"1616");
      PutText(L"SortLikeExplorer", L"1");
      PutText(L"ShowDesktopFiles", L"1");
      PutRaw(kAllNames[bad], b.type, b.data, b.bytes);
      record = Sentinel();
      std::wstring message;
      try {
        LoadOptions(record);
      } catch (const ui::Error& e) {
        message = e.Message();
      }
      std::string what = testing::PrintToString(std::wstring(kAllNames[bad])) + " as type " + std::to_string(b.type);
      EXPECT_EQ(message, std::wstring(L"Invalid data type for '") + kAllNames[bad] + L"'") << what;
      for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record.*kBoolFields[i], i == bad ? defaults.*kBoolFields[i] : false) << what << ", field " << i;
      EXPECT_EQ(record.FontName, bad == 10 ? defaults.FontName : L"Courier") << what;
      EXPECT_EQ(record.ViewStyle, bad == 11 ? defaults.ViewStyle : 2) << what;
      EXPECT_EQ(record.MenuHotKey, bad == 12 ? defaults.MenuHotKey : 0x0650) << what;
      EXPECT_EQ(record.SortLikeExplorer, bad == 13 ? defaults.SortLikeExplorer : true) << what;
      EXPECT_EQ(record.ShowDesktopFiles, bad == 14 ? defaults.ShowDesktopFiles : true) << what;
    }
  }
}

// All fifteen stored as REG_DWORD (a registry tweak, an older tool): one
// error, the first value by its usual text and the others after it; the
// record is all defaults, and a save puts every value back as text.
TEST_F(OptionsStore, AllValuesOfTheWrongTypeGiveOneErrorAndTheDefaults) {
  const DWORD zero = 0;
  for (const wchar_t* name : kAllNames) PutRaw(name, REG_DWORD, &zero, sizeof zero);
  record = Sentinel();
  int raised = 0;
  std::wstring message;
  try {
    LoadOptions(record);
  } catch (const ui::Error& e) {
    ++raised;
    message = e.Message();
  }
  EXPECT_EQ(raised, 1);
  const std::wstring first = L"Invalid data type for 'ShowIcons'";
  EXPECT_EQ(message.substr(0, first.size() + 1), first + L"\n") << testing::PrintToString(message);
  for (int i = 1; i < 15; ++i)
    EXPECT_NE(message.find(std::wstring(L"'") + kAllNames[i] + L"'"), std::wstring::npos) << i;
  ExpectDefaults(record);
  SaveOptions(record);
  for (const wchar_t* name : kAllNames) EXPECT_EQ(GetStored(name).type, static_cast<DWORD>(REG_SZ)) << name;
  EXPECT_EQ(GetStored(L"ShowIcons").text, L"1");
  EXPECT_EQ(GetStored(L"ViewStyle").text, L"3");
}

TEST_F(OptionsStore, MegabyteValuesAreReadWholeAndParsed) {
  std::wstring face(1 << 20, L'F');
  PutText(L"FontName", face);
  // A megabyte of zeros is still the integer 0; a megabyte of nines is out
  // of range; a megabyte of letters is no integer.
  PutText(L"ShowIcons", std::wstring(1 << 20, L'0'));
  PutText(L"ShowFiles", std::wstring(1 << 20, L'9'));
  PutText(L"ShowPrinters", std::wstring(1 << 20, L'x'));
  std::wstring style(1 << 20, L'0');
  style.back() = L'2';
  PutText(L"ViewStyle", style);
  record = Sentinel();
  LoadOptions(record);
  EXPECT_EQ(record.FontName.size(), face.size());
  EXPECT_EQ(record.FontName, face);
  EXPECT_FALSE(record.ShowIcons);
  EXPECT_TRUE(record.ShowFiles);
  EXPECT_TRUE(record.ShowPrinters);
  EXPECT_EQ(record.ViewStyle, 2);
  // And written back whole.
  SaveOptions(record);
  EXPECT_EQ(GetStored(L"FontName").text, face);
}

TEST_F(OptionsStore, SaveRewritesAllFifteenWhateverTheyHeld) {
  for (const wchar_t* name : kBoolNames) PutText(name, L"0x10");
  PutText(L"MenuHotKey", L"1616");
  const DWORD seven = 7;
  PutRaw(L"ViewStyle", REG_DWORD, &seven, sizeof seven);
  PutText(L"FontName", L"%TEMP%", REG_EXPAND_SZ);
  record = TOptionsType{};
  record.ShowRecycleBin = false;
  SaveOptions(record);
  EXPECT_EQ(ValueCount(), 15u);
  for (size_t i = 0; i < 10; ++i) {
    Stored s = GetStored(kBoolNames[i]);
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(s.text, kBoolFields[i] == &TOptionsType::ShowRecycleBin ? L"0" : L"1") << i;
  }
  EXPECT_EQ(GetStored(L"ViewStyle").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(GetStored(L"ViewStyle").text, L"3");
  EXPECT_EQ(GetStored(L"FontName").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(GetStored(L"FontName").text, L"MS Sans Serif");
  EXPECT_EQ(GetStored(L"MenuHotKey").text, L"") << "the record's none, not the stored key";
}

// A key that cannot hold the subkey: a volatile key takes no lasting
// children, so creating "Pathwick" below it fails.
TEST_F(OptionsStore, ASubkeyThatCannotBeCreatedGivesFailedToCreateKey) {
  const wchar_t parent[] = L"Software\\PathwickTests";
  const wchar_t key[] = L"Software\\PathwickTests\\VolatileStore";
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
  ASSERT_TRUE(ui::TRegistryKey::Create(HKEY_CURRENT_USER, parent, KEY_READ));
  ASSERT_TRUE(ui::TRegistryKey::Create(HKEY_CURRENT_USER, key, KEY_READ, nullptr, REG_OPTION_VOLATILE));
  OptionsStoreLocation().Key = std::wstring(L"\\") + key;
  std::wstring message;
  try {
    SaveOptions(record);
  } catch (const ui::Error& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, L"Failed to create key Pathwick");
  // Loading from there still works: all defaults.
  record = Sentinel();
  LoadOptions(record);
  ExpectDefaults(record);
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

TEST_F(OptionsStore, AValueThatCannotBeWrittenGivesFailedToSetData) {
  // The subkey opens, but without the right to set values.
  OptionsStoreLocation().SectionWriteAccess = KEY_QUERY_VALUE;
  std::wstring message;
  try {
    SaveOptions(record);
  } catch (const ui::Error& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, L"Failed to set data for 'ShowIcons'");
  EXPECT_TRUE(KeyExists(kPathwick));
  EXPECT_EQ(ValueCount(), 0u);
}

}  // namespace

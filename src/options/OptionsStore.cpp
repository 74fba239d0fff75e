// The registry store of the options record.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "options/Options.h"
#include "ui/Errors.h"
#include "ui/Registry.h"

namespace {

const TOptionsType kDefaults;

// The ten booleans in field (and storage) order.
struct BoolField {
  const wchar_t* name;
  bool TOptionsType::*field;
};
const BoolField kBoolFields[] = {
    {L"ShowIcons", &TOptionsType::ShowIcons},
    {L"ShowFiles", &TOptionsType::ShowFiles},
    {L"ShowHiddenFiles", &TOptionsType::ShowHiddenFiles},
    {L"ShowFloppyDrives", &TOptionsType::ShowFloppyDrives},
    {L"ShowOtherObjectsThanDrives", &TOptionsType::ShowOtherObjectsThanDrives},
    {L"ShowRecycleBin", &TOptionsType::ShowRecycleBin},
    {L"ShowNetworkNeighborhood", &TOptionsType::ShowNetworkNeighborhood},
    {L"ShowControlPanel", &TOptionsType::ShowControlPanel},
    {L"ShowPrinters", &TOptionsType::ShowPrinters},
    {L"ShowRemainingObjects", &TOptionsType::ShowRemainingObjects},
};
const wchar_t kFontName[] = L"FontName";
const wchar_t kViewStyle[] = L"ViewStyle";
const wchar_t kMenuHotKey[] = L"MenuHotKey";
// A boolean stored after the others, so that the older values keep their
// order (and the first one of a wrong type is still named first).
const BoolField kSortLikeExplorer = {L"SortLikeExplorer", &TOptionsType::SortLikeExplorer};
// The newest boolean, after it for the same reason.
const BoolField kShowDesktopFiles = {L"ShowDesktopFiles", &TOptionsType::ShowDesktopFiles};

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Hex digits into 32 bits (wrapping into the negative range, as "$FFFFFFFF"
// is -1); more than 32 bits of value do not parse.
std::optional<int32_t> ParseHex(std::wstring_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (wchar_t c : digits) {
    int d = HexDigit(c);
    if (d < 0 || value > 0x0FFFFFFFu) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseDecimal(std::wstring_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The stored integer forms: decimal, "0x"/"0X" hex when the text is longer
// than two characters, "$" hex.
std::optional<int32_t> ParseInteger(std::wstring_view text) {
  if (!text.empty() && text.front() == L'$') return ParseHex(text.substr(1));
  if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) return ParseHex(text.substr(2));
  return ParseDecimal(text);
}

// The stored text of a value, or nothing when it is absent. A value of any
// type but the two string types reads as absent and its name is added to
// wrong_types.
std::optional<std::wstring> ReadText(const ui::TRegistryKey& section, const wchar_t* name,
                                     std::vector<std::wstring>& wrong_types) {
  ui::TRegistryKey::Value value = section.Read(name);
  if (!value.exists) return std::nullopt;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
    wrong_types.emplace_back(name);
    return std::nullopt;
  }
  return std::move(value.text);
}

std::optional<int32_t> ReadInteger(const ui::TRegistryKey& section, const wchar_t* name,
                                   std::vector<std::wstring>& wrong_types) {
  std::optional<std::wstring> text = ReadText(section, name, wrong_types);
  if (!text) return std::nullopt;
  return ParseInteger(*text);
}

// The hot key control's word from its stored text. Stricter than the other
// integers: only what SaveOptions writes reads as a key, so that a stray
// value never grabs a combination system-wide.
uint16_t ParseHotKey(std::wstring_view text) {
  if (text.empty() || text.size() > 5) return 0;
  uint32_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    value = value * 10 + (c - L'0');
  }
  const uint32_t kModifiers = HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT;
  if (value > 0xFFFF || (value & 0xFF) == 0 || (value >> 8 & ~kModifiers) != 0) return 0;
  return static_cast<uint16_t>(value);
}

// One message for all values of a wrong type: the first by name, as the user
// knows it, then the others.
std::wstring WrongTypeMessage(const std::vector<std::wstring>& names) {
  std::wstring text = L"Invalid data type for '" + names.front() + L"'";
  if (names.size() > 1) {
    text += L"\n\nAlso of the wrong type:";
    for (size_t i = 1; i < names.size(); ++i) text += (i > 1 ? L", '" : L" '") + names[i] + L"'";
    text += L".";
  }
  return text;
}

// The store key, created when missing. When it cannot be created (no right
// to), an existing key is still read.
ui::TRegistryKey OpenStoreForReading(const TOptionsStoreLocation& at) {
  ui::TRegistryKey key = ui::TRegistryKey::Create(at.Root, at.Key, KEY_READ | KEY_CREATE_SUB_KEY);
  if (!key) key = ui::TRegistryKey::Open(at.Root, at.Key, KEY_READ);
  return key;
}

}  // namespace

TOptionsStoreLocation& OptionsStoreLocation() {
  static TOptionsStoreLocation location;
  return location;
}

void LoadOptions(TOptionsType& into) {
  const TOptionsStoreLocation& at = OptionsStoreLocation();
  ui::TRegistryKey store = OpenStoreForReading(at);
  // A missing subkey reads as an empty one: every field takes its default.
  ui::TRegistryKey section;
  if (store) section = ui::TRegistryKey::Open(store.get(), at.Section, KEY_QUERY_VALUE);

  std::vector<std::wstring> wrong_types;
  auto read_bool = [&](const BoolField& f) {
    std::optional<int32_t> value = ReadInteger(section, f.name, wrong_types);
    into.*f.field = value ? *value != 0 : kDefaults.*f.field;
  };
  for (const BoolField& f : kBoolFields) read_bool(f);
  std::optional<std::wstring> font = ReadText(section, kFontName, wrong_types);
  into.FontName = font ? std::move(*font) : kDefaults.FontName;
  // The low byte; the list view knows four styles only, so a byte above 3
  // falls back to the default.
  std::optional<int32_t> style = ReadInteger(section, kViewStyle, wrong_types);
  uint8_t low = style ? static_cast<uint8_t>(*style & 0xFF) : kDefaults.ViewStyle;
  into.ViewStyle = low <= 3 ? low : kDefaults.ViewStyle;
  std::optional<std::wstring> hot_key = ReadText(section, kMenuHotKey, wrong_types);
  into.MenuHotKey = hot_key ? ParseHotKey(*hot_key) : kDefaults.MenuHotKey;
  read_bool(kSortLikeExplorer);
  read_bool(kShowDesktopFiles);
  // Reported only now, so that one bad value costs the user that value alone.
  if (!wrong_types.empty()) throw ui::Error(WrongTypeMessage(wrong_types));
}

void SaveOptions(const TOptionsType& options) {
  const TOptionsStoreLocation& at = OptionsStoreLocation();
  ui::TRegistryKey store = ui::TRegistryKey::Create(at.Root, at.Key, KEY_CREATE_SUB_KEY);

  // Every write opens (and if need be creates) the subkey first.
  auto write = [&](const wchar_t* name, const std::wstring& text) {
    ui::TRegistryKey section;
    if (store) section = ui::TRegistryKey::Create(store.get(), at.Section, at.SectionWriteAccess);
    if (!section) throw ui::Error(L"Failed to create key " + at.Section);
    if (section.WriteString(name, text) != ERROR_SUCCESS)
      throw ui::Error(std::wstring(L"Failed to set data for '") + name + L"'");
  };
  for (const BoolField& f : kBoolFields) write(f.name, options.*f.field ? L"1" : L"0");
  write(kFontName, options.FontName);
  write(kViewStyle, std::to_wstring(options.ViewStyle));
  write(kMenuHotKey, options.MenuHotKey ? std::to_wstring(options.MenuHotKey) : std::wstring());
  write(kSortLikeExplorer.name, options.SortLikeExplorer ? L"1" : L"0");
  write(kShowDesktopFiles.name, options.ShowDesktopFiles ? L"1" : L"0");
}

SIZE LoadSettingsWindowSize() {
  const TOptionsStoreLocation& at = OptionsStoreLocation();
  ui::TRegistryKey store = ui::TRegistryKey::Open(at.Root, at.Key, KEY_READ);
  ui::TRegistryKey section;
  if (store) section = ui::TRegistryKey::Open(store.get(), at.Section, KEY_QUERY_VALUE);
  if (!section) return SIZE{0, 0};
  std::vector<std::wstring> wrong_types;
  std::optional<std::wstring> text = ReadText(section, SettingsWindowSizeValue, wrong_types);
  if (!text) return SIZE{0, 0};
  const size_t x = text->find(L'x');
  if (x == std::wstring::npos) return SIZE{0, 0};
  std::optional<int32_t> width = ParseDecimal(std::wstring_view(*text).substr(0, x));
  std::optional<int32_t> height = ParseDecimal(std::wstring_view(*text).substr(x + 1));
  if (!width || !height || *width <= 0 || *height <= 0) return SIZE{0, 0};
  return SIZE{*width, *height};
}

void SaveSettingsWindowSize(SIZE size) {
  const TOptionsStoreLocation& at = OptionsStoreLocation();
  ui::TRegistryKey store = ui::TRegistryKey::Create(at.Root, at.Key, KEY_CREATE_SUB_KEY);
  ui::TRegistryKey section;
  if (store) section = ui::TRegistryKey::Create(store.get(), at.Section, at.SectionWriteAccess);
  if (!section) throw ui::Error(L"Failed to create key " + at.Section);
  const std::wstring text = std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy);
  if (section.WriteString(SettingsWindowSizeValue, text) != ERROR_SUCCESS)
    throw ui::Error(std::wstring(L"Failed to set data for '") + SettingsWindowSizeValue + L"'");
}

std::wstring OptionsNotSavedText(const std::wstring& failure, const std::wstring& log_path) {
  std::wstring text = failure + L"\n\nThe options were not saved.";
  if (!log_path.empty()) text += L" Details are in " + log_path + L".";
  return text;
}

TRunKeyLocation& RunKeyLocation() {
  static TRunKeyLocation location;
  return location;
}

bool StartsAtSignIn() {
  const TRunKeyLocation& at = RunKeyLocation();
  ui::TRegistryKey run = ui::TRegistryKey::Open(at.Root, at.Key, KEY_QUERY_VALUE);
  return run && run.Read(at.Value).exists;
}

std::wstring StartAtSignInCommand() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) throw ui::Error(L"Cannot find the path of Pathwick: " + ui::SysErrorMessage(GetLastError()));
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  // Quoted: the system splits an unquoted path with spaces at the first one.
  return L"\"" + exe + L"\"";
}

void SetStartAtSignIn(bool on) {
  const TRunKeyLocation& at = RunKeyLocation();
  LSTATUS status = ERROR_SUCCESS;
  if (on) {
    std::wstring command = StartAtSignInCommand();
    ui::TRegistryKey run = ui::TRegistryKey::Create(at.Root, at.Key, KEY_SET_VALUE, &status);
    if (run) status = run.WriteString(at.Value, command);
    if (status != ERROR_SUCCESS)
      throw ui::Error(L"Failed to set data for '" + at.Value + L"': " + ui::SysErrorMessage(status));
    return;
  }
  ui::TRegistryKey run = ui::TRegistryKey::Open(at.Root, at.Key, KEY_SET_VALUE, &status);
  if (!run) {
    if (status == ERROR_FILE_NOT_FOUND) return;  // no Run key: nothing starts
    throw ui::Error(L"Failed to delete '" + at.Value + L"': " + ui::SysErrorMessage(status));
  }
  status = RegDeleteValueW(run.get(), at.Value.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    throw ui::Error(L"Failed to delete '" + at.Value + L"': " + ui::SysErrorMessage(status));
}

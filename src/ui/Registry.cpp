/*
 * Each registry call here turns into an owning TRegistryKey, a Value or a status code. Create and
 * Open clean the path, ask the system for the key and wrap the handle only on success. Read then
 * works in two stages, first asking for type and size, then fetching the bytes, while WriteString
 * stores text in one call. Read and WriteString both accept an empty key and answer it without
 * calling the system.
 */
#include "ui/Registry.h"

#include <vector>

namespace ui {
namespace {

std::wstring RelativePath(std::wstring_view path) {
  while (!path.empty() && path.front() == L'\\') path.remove_prefix(1);
  return std::wstring(path);
}

}  // namespace

TRegistryKey TRegistryKey::Create(HKEY parent, std::wstring_view path, REGSAM access, LSTATUS* status, DWORD options) {
  HKEY key = nullptr;
  std::wstring relative = RelativePath(path);
  LSTATUS rc = RegCreateKeyExW(parent, relative.c_str(), 0, nullptr, options, access, nullptr, &key, nullptr);
  if (status) *status = rc;
  return rc == ERROR_SUCCESS ? TRegistryKey(key) : TRegistryKey();
}

TRegistryKey TRegistryKey::Open(HKEY parent, std::wstring_view path, REGSAM access, LSTATUS* status) {
  HKEY key = nullptr;
  std::wstring relative = RelativePath(path);
  LSTATUS rc = RegOpenKeyExW(parent, relative.c_str(), 0, access, &key);
  if (status) *status = rc;
  return rc == ERROR_SUCCESS ? TRegistryKey(key) : TRegistryKey();
}

TRegistryKey::Value TRegistryKey::Read(const std::wstring& name) const {
  Value value;
  if (!key_) return value;
  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS rc = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return value;
  // Values of other types are reported as existing with their type, but their data is never
  // fetched.
  value.exists = true;
  value.type = type;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return value;
  // The value may grow between the two queries: ask again until it fits.
  std::vector<BYTE> data;
  for (;;) {
    // The spare character keeps the buffer non-empty for a value of size 0: a null data pointer
    // would only ask for the size again.
    data.resize(size + sizeof(wchar_t));
    DWORD got = size;
    rc = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, data.data(), &got);
    if (rc == ERROR_MORE_DATA) {
      // Grows even when the reported size is no larger than the last: 100 becomes 264, and 0
      // becomes 64.
      size = got > size ? got : size * 2 + 64;
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      value.exists = false;  // gone meanwhile
      return value;
    }
    size = got;
    break;
  }
  value.type = type;
  // The type is checked again because the value may have been replaced between the queries.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return value;
  // Stored strings need not end with a zero, nor have an even length.
  const wchar_t* chars = reinterpret_cast<const wchar_t*>(data.data());
  // An odd last byte is dropped, so 7 bytes give 3 characters.
  size_t count = size / sizeof(wchar_t);
  size_t length = 0;
  while (length < count && chars[length] != L'\0') ++length;
  value.text.assign(chars, length);
  return value;
}

LSTATUS TRegistryKey::WriteString(const std::wstring& name, const std::wstring& text) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

}  // namespace ui

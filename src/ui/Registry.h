#pragma once
// Registry keys, owned.
//
// A TRegistryKey holds one open HKEY and closes it when it goes. Opening and
// writing report the system's status code instead of raising: the callers
// (the options store) know which of their own messages a failure means.
// Paths may start with a backslash: they are always taken from the given
// parent (the hive root, for the options store).

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/Handles.h"

namespace ui {

class TRegistryKey {
 public:
  TRegistryKey() = default;
  explicit TRegistryKey(HKEY key) : key_(key) {}

  // Opens parent\path, creating every missing key on the way. On failure the
  // result is empty and *status (when given) says why.
  static TRegistryKey Create(HKEY parent, std::wstring_view path, REGSAM access, LSTATUS* status = nullptr,
                             DWORD options = REG_OPTION_NON_VOLATILE);
  // Opens an existing parent\path; empty when it is missing or denied.
  static TRegistryKey Open(HKEY parent, std::wstring_view path, REGSAM access, LSTATUS* status = nullptr);

  HKEY get() const { return key_.get(); }
  explicit operator bool() const { return static_cast<bool>(key_); }

  // A value as the store reads it.
  struct Value {
    bool exists = false;
    DWORD type = REG_NONE;
    // For REG_SZ and REG_EXPAND_SZ: the text up to the first zero character
    // (an expandable string is not expanded). Empty for other types.
    std::wstring text;
  };
  // Reads a value of any size; a missing value gives exists == false.
  Value Read(const std::wstring& name) const;

  // Writes text as REG_SZ; the stored length counts the terminating zero.
  LSTATUS WriteString(const std::wstring& name, const std::wstring& text) const;

 private:
  UniqueKey key_;
};

}  // namespace ui

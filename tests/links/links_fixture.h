#pragma once
// Helpers of the links tests: a links folder emptied around each test,
// shortcut files written through the shell's own link object, files read and
// written byte for byte, and reading the popup menu that is open.

#include <windows.h>
#include <shlobj.h>
#include <objidl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/LinksFolder.h"
#include "shell/DeviceNames.h"
#include "support/helpers.h"
#include "ui/Com.h"

namespace linkstest {

// Empties the links folder, keeping the folder itself, which the links
// watcher may be watching.
inline void EmptyLinksFolder() { testsupport::EmptyFolder(GetLinksDir()); }

struct LinkFields {
  LinkFields(std::wstring t, std::wstring args = {}, std::wstring dir = {}, WORD key = 0, int show = SW_SHOWNORMAL)
      : target(std::move(t)), arguments(std::move(args)), working_dir(std::move(dir)), hot_key(key), show_cmd(show) {}
  std::wstring target;
  std::wstring arguments;
  std::wstring working_dir;
  WORD hot_key;
  int show_cmd;
};

// Writes a shortcut file through IShellLinkW; true when it was saved.
inline bool WriteLink(const std::wstring& file, const LinkFields& fields) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(fields.target.c_str());
  if (!fields.arguments.empty()) link->SetArguments(fields.arguments.c_str());
  if (!fields.working_dir.empty()) link->SetWorkingDirectory(fields.working_dir.c_str());
  link->SetHotkey(fields.hot_key);
  link->SetShowCmd(fields.show_cmd);
  ui::ComPtr<IPersistFile> file_object;
  if (FAILED(link->QueryInterface(IID_PPV_ARGS(file_object.GetAddressOf())))) return false;
  return SUCCEEDED(file_object->Save(file.c_str(), TRUE));
}

inline std::wstring LinkPath(const std::wstring& file_name) { return GetLinksDir() + L"\\" + file_name; }

// A copy of a link under a device's name ("COM1.lnk"): only the verbatim
// path form makes such a file; the plain one would open the device.
inline bool CopyUnderDeviceName(const std::wstring& link, const std::wstring& device_file) {
  return CopyFileW(link.c_str(), VerbatimPath(device_file).c_str(), FALSE) != FALSE;
}

// The bytes of a file, also of one named like a device; empty when unreadable.
inline std::string FileBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(VerbatimPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(h, nullptr), '\0');
  DWORD got = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

inline bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// One line of a Windows menu as the user sees it.
struct MenuLine {
  std::wstring text;
  UINT state = 0;  // GetMenuState: MF_DISABLED, MF_GRAYED, MF_SEPARATOR ...
  UINT id = 0;
};

inline std::vector<MenuLine> ReadMenu(HMENU menu) {
  std::vector<MenuLine> lines;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t buffer[512] = {};
    GetMenuStringW(menu, i, buffer, 512, MF_BYPOSITION);
    lines.push_back({buffer, GetMenuState(menu, i, MF_BYPOSITION), GetMenuItemID(menu, i)});
  }
  return lines;
}

// The innermost popup menu open on this thread (the one on top), or null.
inline HMENU InnermostOpenMenu() {
  auto popups = testsupport::OpenPopupMenus();
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    for (HWND p : popups)
      if (p == w) return testsupport::PopupMenuHandle(p);
  return popups.empty() ? nullptr : testsupport::PopupMenuHandle(popups.back());
}

// The command the shell opens files of a class with (HKLM, which Wine's
// shell reads; HKCU classes are not merged), set for the life of the object
// and put back afterwards. So what the shell opened shows as a window the
// command opens.
class OpenCommand {
 public:
  OpenCommand(const std::wstring& file_class, const std::wstring& command)
      : key_(L"Software\\Classes\\" + file_class + L"\\shell\\open\\command") {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    wchar_t old[1024] = {};
    DWORD size = sizeof old - sizeof(wchar_t), type = 0;
    had_ = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
           type == REG_SZ;
    if (had_) old_ = old;
    made_ = Set(key, command);
    RegCloseKey(key);
  }
  ~OpenCommand() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (had_)
      Set(key, old_);
    else
      RegDeleteValueW(key, nullptr);
    RegCloseKey(key);
  }
  bool Made() const { return made_; }

 private:
  static bool Set(HKEY key, const std::wstring& value) {
    return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  std::wstring key_, old_;
  bool had_ = false, made_ = false;
};

inline std::vector<std::wstring> Texts(const std::vector<MenuLine>& lines) {
  std::vector<std::wstring> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

}  // namespace linkstest

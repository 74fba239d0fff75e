#pragma once
// Files that only the Unix side can make, for tests under Wine: a named pipe
// (FIFO) and a symbolic link to a device, made by the Unix programs that Wine
// starts when given their Unix path.

#include <windows.h>

#include <string>
#include <vector>

#include "support/helpers.h"
#include "ui/Strings.h"

namespace unixfiles {

// The Unix path of a Windows path, from Wine's own conversion; empty where
// there is none (not under Wine).
inline std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return {};
  char* unix_path = to_unix(path.c_str());
  if (!unix_path) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

// Runs a Unix program (Wine starts one given by its Unix path) and waits for
// it; true once it ran.
inline bool RunUnix(const std::wstring& program, const std::wstring& arguments) {
  std::wstring command = program + L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW((L"Z:" + program).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return false;
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Whether the folder lists the entry (the Unix program that makes it may
// still be running when Wine says it has ended).
inline bool Listed(const std::wstring& path) {
  return testsupport::WaitFor(
      [&] {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(path.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return true;
      },
      10000);
}

// A named pipe of the file system (a FIFO) at path: no writer ever opens it,
// so a reader that opens it may wait for good.
inline bool MakeFifo(const std::wstring& path) {
  std::string unix_path = UnixPathOf(path);
  if (unix_path.empty() || !RunUnix(L"/usr/bin/mkfifo", L"\"" + ui::FromUtf8(unix_path) + L"\"")) return false;
  return Listed(path);
}

// A symbolic link at path to a device of the system (Unix path).
inline bool MakeDeviceLink(const std::wstring& path, const std::wstring& device) {
  std::string unix_path = UnixPathOf(path);
  return !unix_path.empty() && RunUnix(L"/usr/bin/ln", L"-s " + device + L" \"" + ui::FromUtf8(unix_path) + L"\"") &&
         Listed(path);
}

// Removes what the Unix side made at path (Wine's file calls cannot remove
// a named pipe); nothing when there is nothing.
inline void RemoveUnixEntry(const std::wstring& path) {
  std::string unix_path = UnixPathOf(path);
  if (unix_path.empty()) return;
  RunUnix(L"/usr/bin/rm", L"-f \"" + ui::FromUtf8(unix_path) + L"\"");
  testsupport::WaitFor(
      [&] {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(path.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return true;
        FindClose(find);
        return false;
      },
      10000);
}

// The entries made here, removed when the object goes.
class UnixEntries {
 public:
  UnixEntries() = default;
  ~UnixEntries() {
    for (const std::wstring& path : paths_) RemoveUnixEntry(path);
  }
  UnixEntries(const UnixEntries&) = delete;
  UnixEntries& operator=(const UnixEntries&) = delete;
  bool Fifo(const std::wstring& path) {
    paths_.push_back(path);
    return MakeFifo(path);
  }
  bool DeviceLink(const std::wstring& path, const std::wstring& device) {
    paths_.push_back(path);
    return MakeDeviceLink(path, device);
  }

 private:
  std::vector<std::wstring> paths_;
};

}  // namespace unixfiles

#pragma once
// Folders that hang when they are listed, as an offline share or a sleeping
// disk does: tests/support/hangfs.py, a FUSE file system the test scripts
// mount for the run (scripts/fuse-fixtures.sh). Each HungFolders is a fresh
// folder of its own in it: fixtures are made in its backing folder, read
// through the file system, and a folder made to hang (Hang) answers nothing
// inside it until it is released (Release, or the end of the object).

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "support/helpers.h"
#include "ui/Strings.h"

namespace testsupport {

class HungFolders {
 public:
  HungFolders() {
    const wchar_t* backing = _wgetenv(L"PW_HANGFS_BACKING");
    const wchar_t* mount = _wgetenv(L"PW_HANGFS_MOUNT");
    const wchar_t* log = _wgetenv(L"PW_HANGFS_LOG");
    if (!backing || !mount || !log || !*backing || !*mount) {
      const wchar_t* why = _wgetenv(L"PW_HANGFS_ERROR");
      error_ =
          "the hung-folder file system is not mounted (run the tests through scripts/test or "
          "scripts/dev-test)";
      if (why && *why) error_ += ": " + ui::ToUtf8(why);
      return;
    }
    static std::atomic<int> counter{0};
    name_ = L"t" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    backing_ = std::wstring(backing) + L"\\" + name_;
    served_ = std::wstring(mount) + L"\\" + name_;
    log_ = log;
    if (!CreateDirectoryW(backing_.c_str(), nullptr)) {
      error_ = "cannot make " + ui::ToUtf8(backing_);
      return;
    }
    // The file system's attributes may lag its backing by a moment: the
    // folder is there once it is served.
    if (!WaitFor([&] { return GetFileAttributesW(served_.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5000))
      error_ = ui::ToUtf8(served_) + " is not served";
  }
  ~HungFolders() {
    for (const std::wstring& folder : hung_) DeleteFileW(Marker(folder).c_str());
  }
  HungFolders(const HungFolders&) = delete;
  HungFolders& operator=(const HungFolders&) = delete;

  // Empty when the folders can be used; otherwise why not (for the failure).
  const std::string& Error() const { return error_; }

  // A path in the backing folder (where fixtures are made) and the same path
  // served by the file system.
  std::wstring Backing(const std::wstring& relative = L"") const {
    return relative.empty() ? backing_ : backing_ + L"\\" + relative;
  }
  std::wstring Served(const std::wstring& relative = L"") const {
    return relative.empty() ? served_ : served_ + L"\\" + relative;
  }
  bool MakeDir(const std::wstring& relative) const { return CreateDirectoryW(Backing(relative).c_str(), nullptr); }
  bool MakeFile(const std::wstring& relative) const {
    HANDLE file = CreateFileW(Backing(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  // Makes the folder relative hang: nothing inside it answers until Release.
  bool Hang(const std::wstring& relative) {
    hung_.insert(relative);
    HANDLE file = CreateFileW(Marker(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }
  bool Release(const std::wstring& relative) {
    hung_.erase(relative);
    return DeleteFileW(Marker(relative).c_str()) != 0;
  }

  // How many listings and lookups have reached inside the folder relative
  // (its own listing, and any name looked up in it at any depth) since the
  // file system was mounted.
  size_t LooksInside(const std::wstring& relative) const {
    std::string inside = "/" + ui::ToUtf8(name_) + "/" + ui::ToUtf8(relative);
    for (char& c : inside)
      if (c == '\\') c = '/';
    std::ifstream in(ui::ToUtf8(log_));
    size_t count = 0;
    std::string op, path;
    while (in >> op && std::getline(in >> std::ws, path)) {
      const bool below =
          path.size() > inside.size() && path.compare(0, inside.size(), inside) == 0 && path[inside.size()] == '/';
      if (below || (op == "list" && path == inside)) ++count;
    }
    return count;
  }

 private:
  std::wstring Marker(const std::wstring& relative) const { return Backing(relative) + L"\\.hang"; }

  std::string error_;
  std::wstring name_, backing_, served_, log_;
  std::set<std::wstring> hung_;
};

}  // namespace testsupport

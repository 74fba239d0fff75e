#pragma once
// Fixtures of the Links tests: the main form after the real start-up, or a
// tray menu engine in its test host built as start-up builds it, a links
// folder emptied before and after each test, shortcut files written through
// the shell's own link object, and reading the popup menu that is open.

#include <windows.h>
#include <shlobj.h>
#include <objidl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "menu/LinksMenu.h"
#include "menu/menu_host.h"
#include "menu/Options.h"
#include "shell/DeviceNames.h"
#include "shell/Varkel_ShellRoutines.h"
#include "support/helpers.h"
#include "ui/application.h"
#include "ui/com.h"
#include "ui/strings.h"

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

inline std::vector<std::wstring> Texts(const std::vector<MenuLine>& lines) {
  std::vector<std::wstring> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// The main form as the program's start-up leaves it, on an empty links folder.
class LinksFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    Options = TOptionsType{};
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
  }
  void TearDown() override {
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    EmptyLinksFolder();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  TMainForm* Form() const { return form_.get(); }

  testsupport::ErrorCapture errors_;
  testsupport::TempDir fixture_{L"pwlinks"};
  std::unique_ptr<TMainForm> form_;
};

// A tray menu engine in the test host, on an empty links folder, with the
// measures, the scratch, the root menu and the Links submenu made in
// start-up's order.
class LinksMenuHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    Options = TOptionsType{};
    host_ = std::make_unique<menutest::TestMenuHost>();
    E().UpdateMeasures();
    E().CreateOwnerDrawScratch();
    E().BuildRootMenu();
    E().BuildLinksMenu();
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
  }
  void TearDown() override {
    host_.reset();
    EmptyLinksFolder();
  }
  menutest::TestMenuHost* Form() const { return host_.get(); }
  TTrayMenu& E() const { return *host_->Engine; }

  testsupport::ErrorCapture errors_;
  testsupport::TempDir fixture_{L"pwlinks"};
  std::unique_ptr<menutest::TestMenuHost> host_;
};

}  // namespace linkstest

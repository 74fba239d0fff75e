#pragma once
// The tray menu engine's tests run against an engine of their own in a small
// host (menu_host.h: the system image list, a real owner window and tray
// menu) and the real shell, on fixture folders each test makes.

#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "menu/menu_host.h"
#include "options/Options.h"
#include "support/helpers.h"
#include "ui/Strings.h"

namespace menutest {

using testsupport::ParseAbsolute;

// A folder item for a file-system folder, as the root menu would make it:
// its own folder interface, its absolute list, one placeholder child.
inline std::unique_ptr<TFolderItem> FolderItemFor(const std::wstring& path) {
  auto item = std::make_unique<TFolderItem>(path);
  UniquePidl absolute = ParseAbsolute(path);
  if (absolute) {
    ui::ComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(desktop.GetAddressOf());
    desktop->BindToObject(absolute.get(), nullptr, IID_PPV_ARGS(item->ShellFolder.GetAddressOf()));
  }
  item->ItemIdList = MakeShared(std::move(absolute));
  item->Add(PlaceholderItem());
  return item;
}

// The walk item keeps for its continuations; null when it keeps none (or
// is not a folder item).
inline TKeptListing* KeptOf(ui::TMenuItem* item) {
  auto* folder = dynamic_cast<TFolderItem*>(item);
  return folder ? folder->Kept.get() : nullptr;
}

inline std::vector<std::wstring> Captions(const ui::TMenuItem* item) {
  std::vector<std::wstring> out;
  for (int i = 0; i < item->Count(); ++i) out.push_back(item->Item(i)->Caption());
  return out;
}

// "prefix01".."prefixNN" style names with a fixed width, so that their
// parsing names sort as their numbers do.
inline std::wstring Numbered(const std::wstring& prefix, int n, const std::wstring& suffix = L"") {
  wchar_t buf[16];
  swprintf(buf, 16, L"%03d", n);
  return prefix + buf + suffix;
}

class MenuEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<TestMenuHost>();
    E().Painter().ItemHeight = E().Painter().ComputeItemHeight();
    E().Painter().MaxItems = 30;
    E().CreateOwnerDrawScratch();
  }
  void TearDown() override { host_.reset(); }

  // Puts a folder item for path into the tray menu, directly above Separator.
  TFolderItem* AddFolder(const std::wstring& path) {
    ui::TMenuItem* root = host_->M->Items();
    auto item = FolderItemFor(path);
    if (!item->ShellFolder) ADD_FAILURE() << "cannot bind the fixture folder " << ui::ToUtf8(path);
    return static_cast<TFolderItem*>(root->Insert(host_->Separator->MenuIndex(), std::move(item)));
  }

  // The engine under test.
  TTrayMenu& E() { return *host_->Engine; }

  // The engine's options are the host's own (host_->Options), the defaults
  // until a test sets them.
  std::unique_ptr<TestMenuHost> host_;
};

}  // namespace menutest

#pragma once
// The main form after the real start-up, on an emptied links folder, with
// readers of what the Links page and the Links submenu show.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "links/LinksFolder.h"
#include "links/LinksWatcher.h"
#include "options/Options.h"
#include "settings/LinksPage.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Strings.h"

namespace watchtest {

using testsupport::EmptyFolder;

// The ".lnk" names of the folder without the extension, sorted.
inline std::vector<std::wstring> FolderLinks(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*.lnk").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::wstring n = fd.cFileName;
      names.push_back(n.substr(0, n.size() - 4));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return ui::CompareTextLocale(a, b) < 0; });
  return names;
}

// Writes a shortcut through the shell's link object; true when saved.
inline bool WriteLink(const std::wstring& file, const std::wstring& target, const std::wstring& description = L"") {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  if (!description.empty()) link->SetDescription(description.c_str());
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link.As(&persist))) return false;
  return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

inline std::wstring LinkDescription(const std::wstring& file) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return {};
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link.As(&persist)) || FAILED(persist->Load(file.c_str(), STGM_READ))) return {};
  wchar_t buffer[1024] = {};
  link->GetDescription(buffer, 1024);
  return buffer;
}

// Counts the links watcher's reports to a form: from construction on, each
// change the watcher reports runs the form's own handler (the refill of the
// Links page and submenu) and then counts. A test writes into the folder,
// then waits for the count to pass what it was before the writes: the refill
// that follows has run, and none is left pending for those writes (the
// watcher that reports next is armed after them, as nothing runs in between).
class RefillCounter {
 public:
  explicit RefillCounter(TMainForm& form) {
    auto inner = std::move(form.Watcher->OnChange);
    form.Watcher->OnChange = [inner = std::move(inner), count = count_] {
      if (inner) inner();
      ++*count;
    };
  }
  int Count() const { return *count_; }
  // Waits until more than before refills have run; true when they have.
  bool WaitPast(int before, int timeout_ms = 5000) const {
    return testsupport::WaitFor([&] { return Count() > before; }, timeout_ms);
  }

 private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

class WatcherFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    links_ = GetLinksDir();
    ASSERT_FALSE(links_.empty());
    EmptyFolder(links_);
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    form_->EnsurePages();  // the settings pages at once, as showing the window would build them
    form_->TrayMenu->EnsureIcons();  // and the menu's icons, as the pointer over the tray icon has them made
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
    ASSERT_NE(form_->Watcher->LinksWatcher(), nullptr);
  }
  void TearDown() override {
    // A test may have destroyed the form, which stops its watcher.
    EXPECT_TRUE(!form_ || form_->Watcher->StopLinksWatcher());
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    EmptyFolder(links_);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  std::vector<std::wstring> Page() const {
    std::vector<std::wstring> names;
    for (int i = 0; i < form_->LinksPage->ListView->Count(); ++i) names.push_back(form_->LinksPage->ListView->ItemCaption(i));
    return names;
  }
  std::wstring PageTarget(const std::wstring& caption) const {
    for (int i = 0; i < form_->LinksPage->ListView->Count(); ++i)
      if (form_->LinksPage->ListView->ItemCaption(i) == caption) return form_->LinksPage->ListView->SubItem(i, 0);
    return L"<missing>";
  }
  // The link items of the Links submenu (a link to a folder is a folder
  // shortcut), from the model and from the Windows menu; the two must agree.
  std::vector<std::wstring> Submenu() const {
    std::vector<std::wstring> names;
    ui::TMenuItem* links = form_->MenuItemLinks;
    for (int i = 0; i < links->Count(); ++i)
      if (LinkPathOf(links->Item(i))) names.push_back(links->Item(i)->Caption());
    return names;
  }
  std::vector<std::wstring> SubmenuWindowsTexts() const {
    std::vector<std::wstring> texts;
    HMENU menu = form_->MenuItemLinks->Handle();
    int n = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < n; ++i) {
      MENUITEMINFOW mii{};
      mii.cbSize = sizeof mii;
      mii.fMask = MIIM_ID;
      GetMenuItemInfoW(menu, i, TRUE, &mii);
      ui::TMenuItem* item = ui::TMenuItem::FindByCommand(static_cast<WORD>(mii.wID));
      texts.push_back(item ? item->Caption() : L"<dead item>");
    }
    return texts;
  }
  // Both views show exactly the folder's links.
  // (The order is the views' own business; compared as sets here.)
  bool ShowsFolder() const {
    auto sorted = [](std::vector<std::wstring> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    auto folder = sorted(FolderLinks(links_));
    return sorted(Page()) == folder && sorted(Submenu()) == folder;
  }
  std::wstring Link(const std::wstring& name) const { return links_ + L"\\" + name + L".lnk"; }

  testsupport::ErrorCapture errors_;
  testsupport::TempDir fixture_{L"pwwatch"};
  std::wstring links_;
  std::unique_ptr<TMainForm> form_;
};

inline std::string Show(const std::vector<std::wstring>& v) {
  std::wstring s;
  for (const auto& x : v) s += L"[" + x + L"]";
  return ui::ToUtf8(s);
}

}  // namespace watchtest

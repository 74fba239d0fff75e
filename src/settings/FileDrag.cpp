/*
 * Turns a WM_DROPFILES message into lists of paths, names and extensions, and makes a link for
 * each dropped file that can have one. The message hook calls Drop, which refills the lists,
 * releases the system's drop handle and then raises OnDrop. The Links page's handler reads the
 * paths from the drag object, skips names that would denote a device, and reports refusals and
 * failures once the whole drop has been worked through. The global FileDrag is set by
 * CreateFileDrag and cleared when that object is destroyed.
 */
#include "settings/FileDrag.h"

#include <shellapi.h>

#include "links/LinksFolder.h"
#include "settings/LinksPage.h"
#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/ListView.h"
#include "ui/Window.h"

TFileDrag* FileDrag = nullptr;

namespace {

// The drop handle of a WM_DROPFILES, released with DragFinish.
struct DropTraits {
  using Type = HDROP;
  static constexpr bool Counted = false;
  static HDROP Invalid() { return nullptr; }
  static void Close(HDROP h) { DragFinish(h); }
};
using UniqueDrop = ui::UniqueHandle<DropTraits>;

}  // namespace

TFileDrag::TFileDrag(ui::TComponent* owner) : ui::TComponent(owner) {
  auto* control = dynamic_cast<ui::TWinControl*>(owner);
  HWND hwnd = control ? control->Handle() : nullptr;
  if (!hwnd) {
    // The field starts out true, so it has to be cleared when there is no window to register.
    enable_drop_ = false;
    return;
  }
  window_handle_ = hwnd;
  hook_ = control->AddMessageHook(WM_DROPFILES, [this](ui::TMessage& m) {
    Drop(reinterpret_cast<HDROP>(m.WParam));
    m.Result = 0;
    return true;
  });
  SetEnableDrop(true);
}

TFileDrag::~TFileDrag() {
  // Compared first, so destroying another instance leaves the global alone.
  if (FileDrag == this) FileDrag = nullptr;
  // The handle is borrowed and its window may already be destroyed.
  if (window_handle_ && IsWindow(window_handle_)) SetEnableDrop(false);
  hook_.reset();
}

void TFileDrag::SetEnableDrop(bool enable) {
  if (!window_handle_) {
    enable_drop_ = false;
    return;
  }
  enable_drop_ = enable;
  DragAcceptFiles(window_handle_, enable ? TRUE : FALSE);
}

// For "C:\d\a.tar.gz" the scan meets the dot before "gz", then the one before "tar", and stops at
// the backslash: the name is "a.tar.gz", the extension "tar.gz". A path ending in a backslash
// gives an empty name.
void TFileDrag::SplitDroppedPath(const std::wstring& path, std::wstring& name_only, std::wstring& extension) {
  // From the last character back to the first backslash; every dot on the way
  // moves the extension's start, so it ends up after the name's first dot.
  size_t name_start = 0;
  size_t ext_start = std::wstring::npos;
  for (size_t i = path.size(); i > 0; --i) {
    wchar_t c = path[i - 1];
    if (c == L'\\') {
      name_start = i;
      break;
    }
    if (c == L'.') ext_start = i;
  }
  name_only = path.substr(name_start);
  extension = ext_start == std::wstring::npos ? std::wstring() : path.substr(ext_start);
}

void TFileDrag::Drop(HDROP drop) {
  UniqueDrop owner(drop);  // DragFinish on every way out
  name_with_path_.clear();
  name_only_.clear();
  extension_.clear();
  // Index 0xFFFFFFFF asks for the number of files instead of a path.
  file_count_ = static_cast<int>(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  std::vector<wchar_t> buffer(260);
  for (int i = 0; i < file_count_; ++i) {
    UINT length = DragQueryFileW(drop, static_cast<UINT>(i), nullptr, 0);
    // The length excludes the terminating null. A path of 259 characters just fits the initial
    // 260; one of 300 grows the buffer to 301, and later files reuse it.
    if (length + 1 > buffer.size()) buffer.assign(length + 1, L'\0');
    UINT got = DragQueryFileW(drop, static_cast<UINT>(i), buffer.data(), static_cast<UINT>(buffer.size()));
    std::wstring path(buffer.data(), got);
    std::wstring name, ext;
    SplitDroppedPath(path, name, ext);
    name_with_path_.push_back(std::move(path));
    name_only_.push_back(std::move(name));
    extension_.push_back(std::move(ext));
  }
  // Released before the handler runs, so the drop's memory is not held while links are made or
  // errors shown.
  owner.reset();
  if (OnDrop) OnDrop(this);
}

void TLinksPage::FileDragDrop(ui::TComponent* sender) {
  auto* drag = dynamic_cast<TFileDrag*>(sender);
  if (!drag) drag = ::FileDrag;
  if (!drag) return;
  // A copy, because another drop handled during this loop would refill the lists being walked.
  const std::vector<std::wstring> names = drag->NameWithPath();
  std::wstring refused, failed, failure;
  for (const auto& name : names) {
    // Its link would be named after a device: writing it would open the
    // device instead.
    if (IsDeviceName(RemoveFileExt(name))) {
      // Without a backslash, npos + 1 wraps to 0 and the whole string is quoted.
      refused += (refused.empty() ? L"\"" : L", \"") + name.substr(name.find_last_of(L'\\') + 1) + L"\"";
      continue;
    }
    // A shortcut that cannot be written is told after the others of the
    // drop are made, with the system's reason.
    HRESULT hr = E_FAIL;
    try {
      // An exception leaves hr at E_FAIL, so it counts as a failure and the loop goes on.
      hr = CreateLinkForFile(name);
    } catch (const std::exception&) {
    }
    if (FAILED(hr)) {
      failed += (failed.empty() ? L"\"" : L", \"") + name.substr(name.find_last_of(L'\\') + 1) + L"\"";
      failure = ui::SysErrorMessage(static_cast<DWORD>(hr)) + L".";
    }
  }
  if (!refused.empty())
    ui::Application().HandleException(ui::Error(L"No link was made for " + refused +
                                                L": a link of that name would be the name of a device on Windows."));
  if (!failed.empty())
    ui::Application().HandleException(ui::Error(L"No link could be written for " + failed + L": " + failure));
}

// The handler captures the page, which must outlive any drop on the list view.
void TLinksPage::CreateFileDrag() {
  ::FileDrag = new TFileDrag(ListView);
  ::FileDrag->SetEnableDrop(true);
  ::FileDrag->OnDrop = [this](ui::TComponent* sender) { FileDragDrop(sender); };
}

TFileDrag* TLinksPage::FileDrag() const { return ::FileDrag; }

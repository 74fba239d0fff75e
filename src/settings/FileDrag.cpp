#include "settings/FileDrag.h"

#include <shellapi.h>

#include "ui/Handles.h"
#include "ui/Window.h"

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
  file_count_ = static_cast<int>(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  std::vector<wchar_t> buffer(260);
  for (int i = 0; i < file_count_; ++i) {
    UINT length = DragQueryFileW(drop, static_cast<UINT>(i), nullptr, 0);
    if (length + 1 > buffer.size()) buffer.assign(length + 1, L'\0');
    UINT got = DragQueryFileW(drop, static_cast<UINT>(i), buffer.data(), static_cast<UINT>(buffer.size()));
    std::wstring path(buffer.data(), got);
    std::wstring name, ext;
    SplitDroppedPath(path, name, ext);
    name_with_path_.push_back(std::move(path));
    name_only_.push_back(std::move(name));
    extension_.push_back(std::move(ext));
  }
  owner.reset();
  // The handler gets a copy: a drop that arrives while it runs (an error box
  // pumps messages) refills the lists, never the paths it is going through.
  if (OnDrop) OnDrop(std::vector<std::wstring>(name_with_path_));
}

// Shell verbs: an object's context menu is built off screen only to find one
// command in it and run that command.
#include "shell/ShellRoutines.h"

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

namespace {

constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0x7FFF;

ui::ComPtr<IContextMenu> ContextMenuOf(IShellFolder* folder, const ITEMIDLIST* relative) {
  ui::ComPtr<IContextMenu> menu;
  const ITEMIDLIST* children[1] = {relative};
  ui::OleCheck(folder->GetUIObjectOf(ShellOwnerWindow(), 1, children, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void**>(menu.GetAddressOf())));
  return menu;
}

// The handler's commands in a fresh popup menu; an empty owner when no popup
// menu could be had.
ui::UniqueMenu FillPopup(IContextMenu* menu) {
  ui::UniqueMenu popup(CreatePopupMenu());
  if (!popup) return popup;
  ui::OleCheck(menu->QueryContextMenu(popup.get(), 0, kFirstCommand, kLastCommand, CMF_NORMAL));
  return popup;
}

bool IsCommand(UINT id) { return id >= kFirstCommand && id <= kLastCommand; }

// While a handler runs one chosen command, a message box it shows a second
// time with the same caption and text is not shown again: one failure of one
// choice is one box. (Some handlers report a failed start at two levels of
// their own.) A box is judged when its set-up is done, its text in place
// (the control 0xFFFF of a dialog window); a dialog ended there is never
// shown.
std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

class OneBoxPerCommand {
 public:
  OneBoxPerCommand()
      : hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, &OneBoxPerCommand::Hook, nullptr, GetCurrentThreadId())) {
    if (hook_) previous_ = std::exchange(current_, this);
  }
  ~OneBoxPerCommand() {
    if (!hook_) return;
    UnhookWindowsHookEx(hook_);
    current_ = previous_;
  }
  OneBoxPerCommand(const OneBoxPerCommand&) = delete;
  OneBoxPerCommand& operator=(const OneBoxPerCommand&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lp);
    if (code == HC_ACTION && ret && ret->message == WM_INITDIALOG && current_ && current_->IsRepeatedBox(ret->hwnd))
      EndDialog(ret->hwnd, IDOK);
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  bool IsRepeatedBox(HWND box) {
    wchar_t window_class[16] = {};
    GetClassNameW(box, window_class, 16);
    if (wcscmp(window_class, L"#32770") != 0) return false;
    HWND text_control = GetDlgItem(box, 0xFFFF);
    if (!text_control) return false;
    std::wstring key = TextOf(box) + L'\n' + TextOf(text_control);
    for (const std::wstring& seen : shown_)
      if (seen == key) return true;
    shown_.push_back(std::move(key));
    return false;
  }

  static inline OneBoxPerCommand* current_ = nullptr;  // user-interface thread only
  HHOOK hook_;
  OneBoxPerCommand* previous_ = nullptr;
  std::vector<std::wstring> shown_;
};

}  // namespace

void RunContextMenuCommand(IContextMenu* menu, UINT id) {
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = ShellOwnerWindow();
  info.lpVerb = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id - 1));
  info.nShow = SW_SHOWNORMAL;
  OneBoxPerCommand one_box;
  try {
    menu->InvokeCommand(&info);  // the shell reports its own failures
  } catch (...) {
    throw ui::Error(L"The system menu for this file could not be created.");
  }
}

UINT FindMenuVerb(HMENU popup, const std::wstring& verb) {
  int count = GetMenuItemCount(popup);
  wchar_t text[MAX_PATH];
  for (int i = 0; i < count; ++i) {
    text[0] = 0;
    GetMenuStringW(popup, i, text, MAX_PATH, MF_BYPOSITION);
    if (ui::StripFirstAmpersand(text) != verb) continue;
    UINT id = GetMenuItemID(popup, i);  // 0xFFFFFFFF for an item that opens a submenu
    return IsCommand(id) ? id : 0;
  }
  return 0;
}

void InvokeDefaultVerbOf(IContextMenu* menu) {
  ui::UniqueMenu popup = FillPopup(menu);
  if (!popup) return;
  UINT id = GetMenuDefaultItem(popup.get(), FALSE, 0);
  if (id == static_cast<UINT>(-1) || !IsCommand(id)) return;
  RunContextMenuCommand(menu, id);
}

void InvokeMenuVerbOf(IContextMenu* menu, const std::wstring& verb) {
  ui::UniqueMenu popup = FillPopup(menu);
  if (!popup) return;
  if (UINT id = FindMenuVerb(popup.get(), verb)) RunContextMenuCommand(menu, id);
}

void InvokeDefaultVerb(IShellFolder* folder, const ITEMIDLIST* relative) {
  InvokeDefaultVerbOf(ContextMenuOf(folder, relative).Get());
}

void InvokeMenuVerb(IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& verb) {
  InvokeMenuVerbOf(ContextMenuOf(folder, relative).Get(), verb);
}

void OpenPath(const std::wstring& path) {
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative) return;
  InvokeDefaultVerb(folder.Get(), relative.get());
}

void InvokeMenuVerbOnPath(const std::wstring& path, const std::wstring& verb) {
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative) return;
  InvokeMenuVerb(folder.Get(), relative.get(), verb);
}

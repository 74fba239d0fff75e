// Shell verbs: choosing an item runs its default action through the shell's
// execute call, as Explorer's double click does; a command named from an
// object's context menu is found in that menu, built off screen, and run
// there.
#include "shell/ShellRoutines.h"

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/DeviceNames.h"
#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

namespace {

constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0x7FFF;

ui::ComPtr<IContextMenu> ContextMenuOf(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative) {
  ui::ComPtr<IContextMenu> menu;
  const ITEMIDLIST* children[1] = {relative};
  ui::OleCheck(folder->GetUIObjectOf(owner, 1, children, IID_IContextMenu, nullptr,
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
    // Called from inside the system: nothing may unwind through it (the
    // comparison allocates), so a box it cannot judge is left alone.
    try {
      if (code == HC_ACTION && ret && ret->message == WM_INITDIALOG && current_ && current_->IsRepeatedBox(ret->hwnd))
        EndDialog(ret->hwnd, IDOK);
    } catch (...) {
    }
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

// The absolute list of a folder object; null when it cannot tell.
UniquePidl FolderIdListOf(IShellFolder* folder) {
  ui::ComPtr<IPersistFolder2> persist;
  UniquePidl list;
  if (!folder || FAILED(folder->QueryInterface(IID_PPV_ARGS(persist.GetAddressOf()))) ||
      FAILED(persist->GetCurFolder(list.put())))
    return {};
  return list;
}

// The file-system path of an absolute list; empty for a virtual item.
std::wstring FileSystemPathOf(const ITEMIDLIST* absolute) {
  wchar_t path[MAX_PATH] = {};
  if (!absolute || !SHGetPathFromIDListW(absolute, path)) return {};
  return path;
}

std::wstring FileNameOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring DisplayNameOf(const ITEMIDLIST* absolute) {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
    return {};
  return info.szDisplayName;
}

// The system error of a failed execute call. The thread's last error says
// more than the old-style result, except when that result is "no program for
// this type": the shell may have tried to run the file itself first (Wine
// leaves that try's "bad format" behind). A shell that sets no last error is
// read by its result alone.
DWORD ErrorOfExecute(DWORD last_error, HINSTANCE result) {
  const int code = static_cast<int>(reinterpret_cast<INT_PTR>(result));
  if (code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE) return ERROR_NO_ASSOCIATION;
  if (last_error != ERROR_SUCCESS) return last_error;
  switch (code) {
    case 0:
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case ERROR_BAD_FORMAT: return ERROR_BAD_FORMAT;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
    default: return ERROR_NO_ASSOCIATION;
  }
}

}  // namespace

void RunContextMenuCommand(HWND owner, IContextMenu* menu, UINT id) {
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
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

void InvokeDefaultVerbOf(HWND owner, IContextMenu* menu) {
  ui::UniqueMenu popup = FillPopup(menu);
  if (!popup) return;
  UINT id = GetMenuDefaultItem(popup.get(), FALSE, 0);
  if (id == static_cast<UINT>(-1) || !IsCommand(id)) return;
  RunContextMenuCommand(owner, menu, id);
}

void InvokeMenuVerbOf(HWND owner, IContextMenu* menu, const std::wstring& verb) {
  ui::UniqueMenu popup = FillPopup(menu);
  if (!popup) return;
  if (UINT id = FindMenuVerb(popup.get(), verb)) RunContextMenuCommand(owner, menu, id);
}

namespace {

// Whether the file-system item at path may be handed to the shell: a device
// name is refused, and so is a shortcut whose chain of targets does not end
// or ends nowhere, or an Internet shortcut without an address
// (shell/ShellRoutines.h, ShortcutRefusal). The refusal is reported.
bool MayOpen(const std::wstring& path) {
  std::wstring refusal;
  if (IsDeviceName(path))
    refusal = DeviceNameOpenRefusal(L"file", FileNameOf(path));
  else if (HasExtension(path, L"lnk") || HasExtension(path, L"url"))
    refusal = ShortcutRefusal(path);
  if (refusal.empty()) return true;
  ui::Application().HandleException(ui::Error(refusal));
  return false;
}

// InvokeDefaultAction once the item's path (if any) has passed MayOpen.
void RunDefaultAction(HWND owner, const ITEMIDLIST* absolute, const std::wstring& working_dir) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The shell is asked to show nothing of its own for a failure, so that the
  // user reads it once, in the program's box. Some items (Control Panel
  // applets) report inside what they start and return success all the same;
  // their own box is then the one report.
  info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpIDList = const_cast<ITEMIDLIST*>(absolute);
  info.lpDirectory = working_dir.empty() ? nullptr : working_dir.c_str();
  info.nShow = SW_SHOWNORMAL;
  DWORD last_error = ERROR_SUCCESS;
  {
    OneBoxPerCommand one_box;
    if (ShellExecuteExW(&info)) return;
    last_error = GetLastError();  // before the hook goes, which may set it again
  }
  DWORD code = ErrorOfExecute(last_error, info.hInstApp);
  if (code == ERROR_CANCELLED) return;  // the user said no to something the shell asked
  std::wstring name = DisplayNameOf(absolute);
  std::wstring reason = ui::SysErrorMessage(code) + L".";
  // Some of the system's texts name the file as "%1".
  if (size_t insert = reason.find(L"%1"); insert != std::wstring::npos)
    reason.replace(insert, 2, name.empty() ? L"the file" : L"\"" + name + L"\"");
  ui::Application().HandleException(
      ui::Error(name.empty() ? reason : L"\"" + name + L"\" cannot be opened: " + reason));
}

}  // namespace

void InvokeDefaultAction(HWND owner, const ITEMIDLIST* absolute, const std::wstring& working_dir) {
  if (!absolute) return;
  std::wstring path = FileSystemPathOf(absolute);
  if (!path.empty() && !MayOpen(path)) return;
  RunDefaultAction(owner, absolute, working_dir);
}

void InvokeDefaultVerb(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative) {
  UniquePidl folder_list = FolderIdListOf(folder);
  UniquePidl absolute = folder_list ? ConcatItemIdLists(folder_list.get(), relative) : UniquePidl();
  if (!absolute) {
    // A folder that cannot name itself: its context menu still knows the item.
    InvokeDefaultVerbOf(owner, ContextMenuOf(owner, folder, relative).Get());
    return;
  }
  InvokeDefaultAction(owner, absolute.get(), FileSystemPathOf(folder_list.get()));
}

void InvokeMenuVerb(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& verb) {
  InvokeMenuVerbOf(owner, ContextMenuOf(owner, folder, relative).Get(), verb);
}

void OpenPath(HWND owner, const std::wstring& path) {
  // Checked before the shell parses the path: it cannot parse some files
  // that are no shortcuts but carry the name of one (a pipe), and would say
  // only "File not found".
  if (!path.empty() && !MayOpen(path)) return;
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative) return;
  UniquePidl folder_list = FolderIdListOf(folder.Get());
  UniquePidl absolute = folder_list ? ConcatItemIdLists(folder_list.get(), relative.get()) : UniquePidl();
  if (!absolute) {
    InvokeDefaultVerbOf(owner, ContextMenuOf(owner, folder.Get(), relative.get()).Get());
    return;
  }
  RunDefaultAction(owner, absolute.get(), FileSystemPathOf(folder_list.get()));
}

void OpenListedShortcut(HWND owner, const std::wstring& link_file) {
  // Listed by its folder, whatever it is (a pipe has no attributes to give).
  WIN32_FIND_DATAW data{};
  ui::UniqueFind find(FindFirstFileW(VerbatimPath(link_file).c_str(), &data));
  if (!find) {
    ui::Application().HandleException(ui::Error(ShortcutGone(RemoveFileExt(link_file))));
    return;
  }
  OpenPath(owner, link_file);
}

void InvokeMenuVerbOnPath(HWND owner, const std::wstring& path, const std::wstring& verb) {
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative) return;
  InvokeMenuVerb(owner, folder.Get(), relative.get(), verb);
}

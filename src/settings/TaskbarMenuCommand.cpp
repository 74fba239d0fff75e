// "Make a taskbar menu…" of the Links page (settings/TaskbarMenuCommand.h).
#include "settings/TaskbarMenuCommand.h"

#include <shobjidl.h>

#include <exception>
#include <utility>

#include "shell/TaskbarShortcut.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Errors.h"

namespace {

// Built on first use and shared by the setter and MakeTaskbarMenuFor; an empty function stands for
// the system's dialog. No lock guards it.
TFolderPicker& Picker() {
  static TFolderPicker picker;
  return picker;
}

void Tell(const std::exception& error) { ui::Application().HandleException(error); }

}  // namespace

UniquePidl PickFolderWithDialog(HWND owner) {
  ui::ComPtr<IFileOpenDialog> dialog;
  ui::OleCheck(
      CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.GetAddressOf())));
  FILEOPENDIALOGOPTIONS options = 0;
  // SetOptions replaces the whole set, so the dialog's present options are read first and kept.
  ui::OleCheck(dialog->GetOptions(&options));
  // Virtual folders too (My Computer, Control Panel): the menu opens any.
  ui::OleCheck(dialog->SetOptions((options | FOS_PICKFOLDERS | FOS_ALLNONSTORAGEITEMS) & ~FOS_FORCEFILESYSTEM));
  ui::OleCheck(dialog->SetTitle(L"Make a taskbar menu of a folder"));
  HRESULT hr = dialog->Show(owner);
  // A cancel arrives as a failure code, so it must be tested before OleCheck, which would raise
  // it.
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
  ui::OleCheck(hr);
  ui::ComPtr<IShellItem> chosen;
  ui::OleCheck(dialog->GetResult(chosen.GetAddressOf()));
  UniquePidl list;
  // An item list rather than a path, because a virtual folder such as Control Panel has no
  // file-system path.
  ui::OleCheck(SHGetIDListFromObject(chosen.Get(), list.put()));
  return list;
}

void SetTaskbarMenuFolderPicker(TFolderPicker picker) { Picker() = std::move(picker); }

std::wstring MakeTaskbarMenuFor(HWND owner, const std::wstring& folder) {
  if (!folder.empty()) return MakeTaskbarMenuShortcutOfPath(owner, folder);
  UniquePidl list;
  // Only picking is covered: an error raised while the shortcut is made, on either route, goes on
  // to the caller.
  try {
    list = Picker() ? Picker()(owner) : PickFolderWithDialog(owner);
  } catch (const ui::Error& e) {
    Tell(ui::Error(L"The folder picker could not be shown: " + e.Message()));
    return {};
  }
  if (!list) return {};  // cancelled
  return MakeTaskbarMenuShortcut(owner, list.get());
}

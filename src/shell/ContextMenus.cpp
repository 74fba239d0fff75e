// The shell's context menus of an object and of a link file.
//
// Each context menu lives for one showing: created, filled by the object's
// context-menu handler with identifiers 1 to 32767, given our own lines at
// the top (identifier 0, so choosing them runs nothing), stripped of the
// "Send To" block, tracked at the cursor with TPM_RETURNCMD, and the chosen
// command run as the shell would.
#include "shell/ContextMenus.h"

#include "shell/ShellRoutines.h"
#include "ui/Com.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/Menu.h"
#include "ui/Strings.h"

namespace {

std::wstring MenuText(HMENU menu, int position) {
  wchar_t buffer[260] = {};
  GetMenuStringW(menu, position, buffer, 260, MF_BYPOSITION);
  return buffer;
}

// Removes the top-level item whose text without its first "&" is "Send To",
// the item above it and the three below it. Nothing when there is none.
void RemoveSendToBlock(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int p = 0; p < count; ++p) {
    if (ui::StripFirstAmpersand(MenuText(menu, p)) != L"Send To") continue;
    for (int k = 0; k < 5; ++k) DeleteMenu(menu, p - 1, MF_BYPOSITION);
    return;
  }
}

void InsertLine(HMENU menu, UINT position, UINT flags, const std::wstring& text) {
  InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING | flags, 0, text.c_str());
}

void InsertSeparator(HMENU menu, UINT position) {
  InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

std::wstring TitleOf(const std::wstring& path) {
  if (path.size() <= 3) return path;
  size_t cut = path.find_last_of(L"\\:");
  return (cut == std::wstring::npos ? path : path.substr(cut + 1)) + L":";
}

void InsertLinkLines(HMENU menu, const std::wstring& link_file) {
  TShortcutInfo info = GetShortcutInfo(link_file);
  InsertLine(menu, 0, MF_DISABLED, RemoveFileExt(link_file) + L" properties :");
  InsertSeparator(menu, 1);
  InsertLine(menu, 2, MF_DISABLED, L"Target:\t" + info.Target);
  InsertLine(menu, 3, MF_DISABLED, L"Arguments:\t" + info.Arguments);
  InsertLine(menu, 4, MF_DISABLED, L"Start in:\t" + info.WorkingDir);
  InsertLine(menu, 5, MF_DISABLED, L"Shortcut key:\t" + HotKeyToText(info.HotKey));
  InsertLine(menu, 6, MF_DISABLED, L"Run:\t" + ShowCmdToText(info.ShowCmd));
  InsertSeparator(menu, 7);
}

void ShowMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path, bool link) {
  POINT at{};
  GetCursorPos(&at);

  ui::ComPtr<IContextMenu> handler;
  LPCITEMIDLIST lists[1] = {relative};
  ui::OleCheck(folder->GetUIObjectOf(owner, 1, lists, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void**>(handler.GetAddressOf())));
  ui::UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  ui::OleCheck(handler->QueryContextMenu(menu.get(), 0, 1, 0x7FFF, CMF_NORMAL));

  if (link) {
    InsertLinkLines(menu.get(), path);
  } else {
    InsertLine(menu.get(), 0, 0, TitleOf(path));
    InsertSeparator(menu.get(), 1);
  }
  RemoveSendToBlock(menu.get());

  UINT id = ui::ShowPopupMenu(menu.get(), TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON, at.x, at.y, owner);
  if (id != 0) RunContextMenuCommand(handler.Get(), id);
}

void ShowOnPath(HWND owner, const std::wstring& path, bool link) {
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative || !folder) return;
  ShowMenu(owner, folder.Get(), relative.get(), path, link);
}

}  // namespace

void ShowContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path) {
  ShowMenu(owner, folder, relative, path, false);
}

void ShowLinkContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path) {
  ShowMenu(owner, folder, relative, path, true);
}

void ShowContextMenuOnPath(HWND owner, const std::wstring& path) { ShowOnPath(owner, path, false); }
void ShowLinkContextMenuOnPath(HWND owner, const std::wstring& path) { ShowOnPath(owner, path, true); }

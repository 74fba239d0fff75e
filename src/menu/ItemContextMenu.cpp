#include "menu/ContextMenus.h"

#include "app/Main.h"
#include "menu/LinksMenu.h"
#include "menu/TrayMenu.h"
#include "shell/DeviceNames.h"
#include "shell/Varkel_ShellRoutines.h"
#include "ui/application.h"
#include "ui/com.h"
#include "ui/errors.h"
#include "ui/handles.h"
#include "ui/strings.h"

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

void InsertSeparator(HMENU menu, UINT position) { InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr); }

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

void ShowMenu(IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path, bool link) {
  POINT at{};
  GetCursorPos(&at);
  HWND owner = MainForm->Handle();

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

void ShowOnPath(const std::wstring& path, bool link) {
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative || !folder) return;
  ShowMenu(folder.Get(), relative.get(), path, link);
}

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool HasLinkExtension(const std::wstring& path) {
  size_t dot = path.find_last_of(L'.');
  size_t sep = path.find_last_of(L"\\:");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return false;
  return ui::AsciiLower(path.substr(dot)) == L".lnk";
}

// The folder that lists the item's object: the shell folder of the folder
// item that owns the item's submenu (across "There is more..." items). For a
// file item that is the item's own ShellFolder; a folder item's own
// ShellFolder is the folder itself, which does not know the item's
// RelativeIdList.
IShellFolder* ListingFolder(TSpecialMenuItem* item) {
  ui::TMenuItem* owner = FindOwnerFolderItem(item);
  if (auto* special = dynamic_cast<TSpecialMenuItem*>(owner); special && special->ShellFolder)
    return special->ShellFolder.Get();
  if (item->Count() == 0) return item->ShellFolder.Get();
  return nullptr;
}

}  // namespace

int MenuItemDepth(const ui::TMenuItem* item) {
  int depth = 0;
  for (const ui::TMenuItem* p = item ? item->Parent() : nullptr; p; p = p->Parent()) ++depth;
  return depth;
}

std::wstring MenuItemPath(const ui::TMenuItem* item) {
  std::wstring result;
  for (int n = MenuItemDepth(item) - 1; n > 0; --n) {
    if (item->Caption() != menutext::ThereIsMore) result = item->Caption() + L"\\" + result;
    item = item->Parent();
  }
  const std::wstring& caption = item->Caption();
  std::wstring drive =
      caption.size() >= 3 ? caption.substr(caption.size() - 3, 2) : caption.substr(0, caption.empty() ? 0 : caption.size() - 1);
  return drive + L"\\" + result;
}

void ShowContextMenu(IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path) {
  ShowMenu(folder, relative, path, false);
}

void ShowLinkContextMenu(IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path) {
  ShowMenu(folder, relative, path, true);
}

void ShowContextMenuOnPath(const std::wstring& path) { ShowOnPath(path, false); }
void ShowLinkContextMenuOnPath(const std::wstring& path) { ShowOnPath(path, true); }

void TTrayMenu::ShowSelectedItemContextMenu() {
  ui::TMenuItem* item = SelectedMenuItem;
  // The root of M (nothing painted highlighted since the last rebuild) stands
  // for no object: its guessed path "\" names nothing.
  if (!item || !item->Parent()) return;
  if (item == items_.MenuItemLinks || item == items_.MenuItemSettings || item == items_.MenuItemExit) return;

  std::wstring path = MenuItemPath(item);
  if (path.size() > 3) path.pop_back();
  if (item->Parent() == items_.MenuItemLinks) path = GetLinksDir() + L"\\" + item->Caption() + L".lnk";
  // The shell's commands on such a file would open the device.
  if (path.size() > 3 && IsDeviceName(path)) {
    ui::Application().HandleException(ui::Error(DeviceNameOpenRefusal(L"item", item->Caption())));
    return;
  }

  if (PathExists(path)) {
    SetForegroundWindow(GetDesktopWindow());
    if (HasLinkExtension(path))
      ShowLinkContextMenuOnPath(path);
    else
      ShowContextMenuOnPath(path);
    return;
  }
  auto* special = dynamic_cast<TSpecialMenuItem*>(item);
  if (!special || !special->RelativeIdList) return;
  // References of our own: the menu loop below may outlive the item.
  ui::ComPtr<IShellFolder> folder = ListingFolder(special);
  SharedPidl relative = special->RelativeIdList;
  if (!folder) return;
  SetForegroundWindow(GetDesktopWindow());
  ShowContextMenu(folder.Get(), relative.get(), path);
}

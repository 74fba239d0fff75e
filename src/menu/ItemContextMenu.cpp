#include "links/LinksFolder.h"
#include "menu/TrayMenu.h"
#include "shell/ContextMenus.h"
#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

namespace {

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

void TTrayMenu::ShowSelectedItemContextMenu() {
  ui::TMenuItem* item = SelectedMenuItem;
  // The root of M (nothing painted highlighted since the last rebuild) stands
  // for no object: its guessed path "\" names nothing.
  if (!item || !item->Parent()) return;
  if (item == items_.MenuItemLinks || item == items_.MenuItemSettings || item == items_.MenuItemExit) return;

  std::wstring path = MenuItemPath(item);
  if (path.size() > 3) path.pop_back();
  if (item->Parent() == items_.MenuItemLinks) path = LinkFilePath(item->Caption());
  // The shell's commands on such a file would open the device.
  if (path.size() > 3 && IsDeviceName(path)) {
    ui::Application().HandleException(ui::Error(DeviceNameOpenRefusal(L"item", item->Caption())));
    return;
  }

  if (PathExists(path)) {
    SetForegroundWindow(GetDesktopWindow());
    if (HasExtension(path, L"lnk"))
      ShowLinkContextMenuOnPath(host_.OwnerWindow(), path);
    else
      ShowContextMenuOnPath(host_.OwnerWindow(), path);
    return;
  }
  auto* special = dynamic_cast<TSpecialMenuItem*>(item);
  if (!special || !special->RelativeIdList) return;
  // References of our own: the menu loop below may outlive the item.
  ui::ComPtr<IShellFolder> folder = ListingFolder(special);
  SharedPidl relative = special->RelativeIdList;
  if (!folder) return;
  SetForegroundWindow(GetDesktopWindow());
  ShowContextMenu(host_.OwnerWindow(), folder.Get(), relative.get(), path);
}

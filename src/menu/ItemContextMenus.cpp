// Item context menus: the object an item stands for, the shell's menu of
// it, the context keys of the menu loop and the command chosen until the tray
// menu has closed (menu/ItemContextMenus.h).
#include <cwchar>
#include <exception>
#include <utility>
#include <vector>

#include "menu/ItemContextMenus.h"
#include "shell/ContextMenus.h"
#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "shell/TaskbarShortcut.h"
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
IShellFolder* ListingFolder(TShellObjectItem* item) {
  if (TFolderItem* owner = FindOwnerFolderItem(item); owner && owner->ShellFolder) return owner->ShellFolder.Get();
  if (!dynamic_cast<TFolderItem*>(item)) return item->ShellFolder.Get();
  return nullptr;
}

// The file name the object of item has in its folder, the name a device name
// would be: the link's file, else what the folder that lists the object
// parses it as (empty for an object with no such name, or a top-level one).
std::wstring OwnFileName(TShellObjectItem* object, const ui::TMenuItem* item) {
  if (const std::wstring* link = LinkPathOf(item)) return *link;
  if (auto* folder = dynamic_cast<const TLinkFolderItem*>(item)) return folder->FolderPath;
  IShellFolder* folder = object && object->RelativeIdList ? ListingFolder(object) : nullptr;
  STRRET name{};
  if (!folder ||
      FAILED(folder->GetDisplayNameOf(object->RelativeIdList.get(), SHGDN_INFOLDER | SHGDN_FORPARSING, &name)))
    return {};
  return StrRetToString(name, object->RelativeIdList.get());
}

// Whether the shell takes the object child of parent for a folder (not a
// file it can also browse, such as an archive).
bool IsFolderObject(IShellFolder* parent, const ITEMIDLIST* child) {
  SFGAOF attributes = SFGAO_FOLDER | SFGAO_STREAM;
  LPCITEMIDLIST lists[1] = {child};
  return parent && child && SUCCEEDED(parent->GetAttributesOf(1, lists, &attributes)) && (attributes & SFGAO_FOLDER) &&
         !(attributes & SFGAO_STREAM);
}

// The program's commands on a folder item's object: "Make a taskbar menu…",
// which writes the shortcut that opens the folder as a menu. None for any
// other object. Each command holds shares of its own of the lists and the
// folder: it runs once the menus have closed, when the item may be gone.
std::vector<TOwnCommand> FolderCommands(HWND owner, const TItemContextMenus::TObject& target) {
  using Kind = TItemContextMenus::TObject::Kind;
  // A subfolder of the links folder, by its path.
  if (target.What == Kind::File && dynamic_cast<const TLinkFolderItem*>(target.Named)) {
    std::wstring path = target.LinkPath;
    return {{kMakeTaskbarMenuCaption, [owner, path] { MakeTaskbarMenuShortcutOfPath(owner, path); }}};
  }
  // A link of the Links submenu to a folder: the command is for its target.
  if (auto* shortcut = dynamic_cast<const TFolderShortcutItem*>(target.Named)) {
    SharedPidl list = shortcut->ItemIdList;
    if (target.What != Kind::LinkFile || !list) return {};
    return {{kMakeTaskbarMenuCaption, [owner, list] { MakeTaskbarMenuShortcut(owner, list.get()); }}};
  }
  if (!dynamic_cast<const TFolderItem*>(target.Named)) return {};
  if (target.What == Kind::Absolute) {
    ui::ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(target.List.get(), IID_IShellFolder, reinterpret_cast<void**>(parent.GetAddressOf()),
                              &child)) ||
        !IsFolderObject(parent.Get(), child))
      return {};
    SharedPidl list = target.List;
    return {{kMakeTaskbarMenuCaption, [owner, list] { MakeTaskbarMenuShortcut(owner, list.get()); }}};
  }
  if (target.What == Kind::InFolder && IsFolderObject(target.Folder.Get(), target.List.get())) {
    ui::ComPtr<IShellFolder> folder = target.Folder;
    SharedPidl list = target.List;
    return {
        {kMakeTaskbarMenuCaption, [owner, folder, list] { MakeTaskbarMenuShortcut(owner, folder.Get(), list.get()); }}};
  }
  return {};
}

// Collects the visible popup menu windows of the thread, in the order the
// system lists them: the innermost open menu first.
BOOL CALLBACK CollectVisiblePopup(HWND hwnd, LPARAM lp) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32768") == 0 && IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

// The context menus whose context-key timer is pending (a timer procedure has
// no other way to find them).
thread_local TItemContextMenus* context_key_menus = nullptr;

std::vector<HWND> VisiblePopups() {
  std::vector<HWND> popups;
  EnumThreadWindows(GetCurrentThreadId(), &CollectVisiblePopup, reinterpret_cast<LPARAM>(&popups));
  return popups;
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
    if (!dynamic_cast<const TContinuationItem*>(item)) result = item->Caption() + L"\\" + result;
    item = item->Parent();
  }
  const std::wstring& caption = item->Caption();
  std::wstring drive = caption.size() >= 3 ? caption.substr(caption.size() - 3, 2)
                                           : caption.substr(0, caption.empty() ? 0 : caption.size() - 1);
  return drive + L"\\" + result;
}

TItemContextMenus::TItemContextMenus(TItemContextMenusHost& host, ui::TPopupMenu& M) : host_(host), tray_menu_(M) {
  observer_id_ = ui::TMenuItem::AddDestroyObserver([this](ui::TMenuItem* dying) {
    if (dying == selected_) selected_ = nullptr;
    if (dying == clicked_) clicked_ = nullptr;
  });
}

TItemContextMenus::~TItemContextMenus() {
  ui::TMenuItem::RemoveDestroyObserver(observer_id_);
  if (context_key_menus == this) context_key_menus = nullptr;
}

ui::TMenuItem* TItemContextMenus::ItemAt(HMENU menu, int position) const {
  if (!menu) return nullptr;
  ui::TMenuItem* parent = FindMenuItemByHandle(tray_menu_.Items(), menu);
  if (!parent || position < 0 || position >= parent->Count()) return nullptr;
  return parent->Item(position);
}

void TItemContextMenus::ShowSelected() { Show(selected_, {std::nullopt, host_.TrayMenuOpen()}); }

void TItemContextMenus::MenuRButtonUp(HMENU menu, UINT position) {
  if (ui::TMenuItem* item = ItemAt(menu, static_cast<int>(position))) Show(item, {std::nullopt, host_.TrayMenuOpen()});
}

bool TItemContextMenus::MenuContextKey(const MSG& msg) {
  bool apps = msg.message == WM_KEYDOWN && msg.wParam == VK_APPS;
  bool shift_f10 =
      (msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYDOWN) && msg.wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0;
  // The item's own context menu runs a menu loop of its own.
  if ((!apps && !shift_f10) || item_menu_open_) return false;
  // The key stays in the queue until the filter returns: a menu shown from
  // here would find it in its own loop, and F10 there closes every menu. So
  // the menu comes from a timer, which the menu loop runs once the key is gone.
  if (!context_key_timer_) {
    context_key_menus = this;
    context_key_timer_ = SetTimer(nullptr, 0, 0, &TItemContextMenus::ContextKeyTimer);
  }
  // Handled even with nothing highlighted: F10 would close the menu.
  return true;
}

bool TItemContextMenus::MenuButtonUp(const MSG& msg) {
  if (msg.message != WM_LBUTTONUP || item_menu_open_) return false;
  POINT at = msg.pt;
  HWND popup = WindowFromPoint(at);
  wchar_t name[16] = {};
  if (!popup || !GetClassNameW(popup, name, 16) || wcscmp(name, L"#32768") != 0) return false;
  auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  auto* shortcut = dynamic_cast<TFolderShortcutItem*>(ItemAt(menu, MenuItemFromPoint(nullptr, menu, at)));
  if (!shortcut || !shortcut->Enabled()) return false;
  // The menu loop opens the submenu and sends nothing: the item is clicked
  // once tracking has ended.
  clicked_ = shortcut;
  EndMenu();
  return true;
}

TContextCommand TItemContextMenus::TrackingEnded() {
  if (context_key_timer_) KillTimer(nullptr, context_key_timer_);  // the menu closed first
  context_key_timer_ = 0;
  if (ui::TMenuItem* clicked = std::exchange(clicked_, nullptr)) {
    // As a chosen item's click runs: an error is shown, nothing escapes.
    try {
      clicked->Click();
    } catch (const std::exception& e) {
      ui::Application().HandleException(e);
    } catch (...) {
      ui::Application().HandleException(ui::Error(L"Unknown error"));
    }
  }
  TContextCommand command = std::move(chosen_command_);
  chosen_command_ = TContextCommand();
  return command;
}

void CALLBACK TItemContextMenus::ContextKeyTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  TItemContextMenus* menus = context_key_menus;
  context_key_menus = nullptr;
  if (!menus || menus->context_key_timer_ != id) return;
  menus->context_key_timer_ = 0;
  // A timer procedure is called by the menu loop, outside any window procedure.
  try {
    if (menus->host_.TrayMenuOpen()) menus->ShowHighlighted();
  } catch (const std::exception& e) {
    ui::Application().HandleException(e);
  } catch (...) {
    ui::Application().HandleException(ui::Error(L"Unknown error"));
  }
}

void TItemContextMenus::ShowHighlighted() {
  // The innermost open menu comes first among the thread's popup windows.
  std::vector<HWND> popups = VisiblePopups();
  if (popups.empty()) return;
  auto menu = reinterpret_cast<HMENU>(SendMessageW(popups.front(), MN_GETHMENU, 0, 0));
  if (!FindMenuItemByHandle(tray_menu_.Items(), menu)) return;

  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (!(GetMenuState(menu, position, MF_BYPOSITION) & MF_HILITE)) continue;
    ui::TMenuItem* item = ItemAt(menu, position);
    RECT rc{};
    // A null window gives screen coordinates (a window would give its own).
    if (!item || !GetMenuItemRect(nullptr, menu, position, &rc)) break;
    Show(item, {POINT{rc.left, rc.bottom}, true});
    break;
  }
}

void TItemContextMenus::Show(ui::TMenuItem* item, TContextMenuPlacement placement) {
  // The root of M (nothing painted highlighted since the last rebuild) and
  // the fixed items stand for no object.
  if (!item || !item->Parent() || dynamic_cast<TFixedItem*>(item)) return;
  // A continuation stands for the folder it continues.
  auto* more = dynamic_cast<TContinuationItem*>(item);
  auto* object = more ? more->Owner : dynamic_cast<TShellObjectItem*>(item);
  // Placeholders carry nothing.
  if (!object && !LinkPathOf(item) && !dynamic_cast<TLinkFolderItem*>(item)) return;
  // The shell's commands on such a file would open the device.
  if (IsDeviceName(OwnFileName(object, item))) {
    ui::Application().HandleException(ui::Error(DeviceNameOpenRefusal(L"item", item->Caption())));
    return;
  }
  // The guessed path titles the menu; a file of the top level (one of the
  // Desktop's) has no drive to guess, and is titled by its own caption.
  std::wstring title = MenuItemPath(item);
  if (title.size() > 3) title.pop_back();
  if (MenuItemDepth(item) == 1 && object && !dynamic_cast<TFolderItem*>(object)) title = item->Caption();

  struct OpenFlag {
    bool& flag;
    explicit OpenFlag(bool& f) : flag(f) { flag = true; }
    ~OpenFlag() { flag = false; }
  };
  TContextCommand command;
  const TObject target = ObjectOf(item);
  switch (target.What) {
    case TObject::Kind::LinkFile: {
      if (!PathExists(target.LinkPath)) return;
      OpenFlag open(item_menu_open_);
      SetForegroundWindow(GetDesktopWindow());
      command = ShowLinkContextMenuOnPath(host_.OwnerWindow(), target.LinkPath, placement,
                                          FolderCommands(host_.OwnerWindow(), target));
      break;
    }
    case TObject::Kind::File: {
      if (!PathExists(target.LinkPath)) return;
      OpenFlag open(item_menu_open_);
      SetForegroundWindow(GetDesktopWindow());
      command = ShowContextMenuOnPath(host_.OwnerWindow(), target.LinkPath, placement,
                                      FolderCommands(host_.OwnerWindow(), target));
      break;
    }
    case TObject::Kind::Absolute: {
      OpenFlag open(item_menu_open_);
      SetForegroundWindow(GetDesktopWindow());
      command = ShowContextMenuOf(host_.OwnerWindow(), target.List.get(), title, placement,
                                  FolderCommands(host_.OwnerWindow(), target));
      break;
    }
    case TObject::Kind::InFolder: {
      OpenFlag open(item_menu_open_);
      SetForegroundWindow(GetDesktopWindow());
      command = ShowContextMenu(host_.OwnerWindow(), target.Folder.Get(), target.List.get(), title, placement,
                                FolderCommands(host_.OwnerWindow(), target));
      break;
    }
    case TObject::Kind::None: break;
  }
  if (!command) return;
  // Chosen in a menu nested in the tray menu, which is closing now: the
  // command runs once it has closed (TrackTrayMenu).
  if (host_.TrayMenuOpen())
    chosen_command_ = std::move(command);
  else
    command.Run();
}

// An item that carries its object gets the menu of that object, asked of the
// folder that lists it: the path guessed from the captions can name another
// file ("report" for report.txt with extensions hidden, beside a file
// "report"), and an item's own ShellFolder is the folder itself for a folder
// item. A link's object is its link file, also for a folder shortcut (not
// its target); an Internet shortcut's and a links subfolder's are the file
// and the folder themselves. The lists and the folder are shares of their
// own: the menu loop may outlive the item.
TItemContextMenus::TObject TItemContextMenus::ObjectOf(ui::TMenuItem* item) {
  TObject target;
  if (!item || !item->Parent() || dynamic_cast<TFixedItem*>(item)) return target;
  auto* more = dynamic_cast<TContinuationItem*>(item);
  auto* object = more ? more->Owner : dynamic_cast<TShellObjectItem*>(item);
  target.Named = object ? object : item;
  if (const std::wstring* link = LinkPathOf(item)) {
    target.What = HasExtension(*link, L"url") ? TObject::Kind::File : TObject::Kind::LinkFile;
    target.LinkPath = *link;
  } else if (auto* folder = dynamic_cast<TLinkFolderItem*>(item)) {
    target.What = TObject::Kind::File;
    target.LinkPath = folder->FolderPath;
  } else if (object && object->ItemIdList) {
    target.What = TObject::Kind::Absolute;
    target.List = object->ItemIdList;
  } else if (ui::ComPtr<IShellFolder> folder = object && object->RelativeIdList ? ListingFolder(object) : nullptr) {
    // An object without an absolute list, known only by the folder that
    // lists it.
    target.What = TObject::Kind::InFolder;
    target.List = object->RelativeIdList;
    target.Folder = folder;
  }
  return target;
}

// The shell's context menus of an object and of a link file.
//
// Each context menu lives for one showing: created, filled by the object's
// context-menu handler with identifiers 1 to 32767, given our own lines at
// the top (identifier 0, so choosing them runs nothing), stripped of the
// "Send To" block and of the shell's rename, given the program's own commands
// at the bottom (identifiers from 32768 on), tracked with TPM_RETURNCMD, and
// the chosen command run as the shell would (from a nested menu: handed back,
// with the handler, to run once every menu has closed). The handler draws and
// fills its own submenus through the owner's menu messages, which a forwarder
// hands it while the menu is open.
#include "shell/ContextMenus.h"

#include <cwchar>
#include <iterator>
#include <utility>
#include <vector>

#include "shell/ShellRoutines.h"
#include "ui/Com.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/Menu.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0x7FFF;
// The program's own commands (TOwnCommand), above the handler's range.
constexpr UINT kFirstOwnCommand = kLastCommand + 1;

// Whether sub is menu or one of its submenus, at any depth.
bool MenuContains(HMENU menu, HMENU sub, int depth = 0) {
  if (!menu || !sub) return false;
  if (menu == sub) return true;
  if (depth > 16) return false;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (HMENU child = GetSubMenu(menu, i); child && MenuContains(child, sub, depth + 1)) return true;
  return false;
}

// Hands the owner's menu messages about the handler's own items and
// submenus to the handler for as long as it lives; every other message of
// the owner (the tray menu's items below a nested menu among them) goes on
// as before.
class TMenuMessageForwarder {
 public:
  TMenuMessageForwarder(HWND owner, IContextMenu* handler, HMENU menu) : menu_(menu) {
    handler->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(menu3_.GetAddressOf()));
    if (!menu3_) handler->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(menu2_.GetAddressOf()));
    ui::TWinControl* control = ui::TWinControl::FromHandle(owner);
    if (!control || (!menu3_ && !menu2_)) return;
    for (UINT msg : {WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM, WM_MENUCHAR})
      hooks_.push_back(control->AddMessageHook(msg, [this](ui::TMessage& m) { return Forward(m); }));
  }
  TMenuMessageForwarder(const TMenuMessageForwarder&) = delete;
  TMenuMessageForwarder& operator=(const TMenuMessageForwarder&) = delete;

  // Stops forwarding.
  void reset() { hooks_.clear(); }

 private:
  bool Concerns(const ui::TMessage& m) const {
    switch (m.Msg) {
      case WM_INITMENUPOPUP: {
        // The menu itself is ours, filled before it is shown.
        HMENU sub = reinterpret_cast<HMENU>(m.WParam);
        return sub != menu_ && MenuContains(menu_, sub);
      }
      case WM_MENUCHAR: return MenuContains(menu_, reinterpret_cast<HMENU>(m.LParam));
      case WM_MEASUREITEM: {
        // The structure does not name the menu: the item's identifier must be
        // one of the handler's, found in this menu.
        auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(m.LParam);
        return mis && mis->CtlType == ODT_MENU && mis->itemID >= kFirstCommand && mis->itemID <= kLastCommand &&
               GetMenuState(menu_, mis->itemID, MF_BYCOMMAND) != static_cast<UINT>(-1);
      }
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
        return dis && dis->CtlType == ODT_MENU && MenuContains(menu_, reinterpret_cast<HMENU>(dis->hwndItem));
      }
    }
    return false;
  }

  bool Forward(ui::TMessage& m) {
    if (!Concerns(m)) return false;
    LRESULT result = 0;
    HRESULT hr = menu3_ ? menu3_->HandleMenuMsg2(m.Msg, m.WParam, m.LParam, &result)
                        : menu2_->HandleMenuMsg(m.Msg, m.WParam, m.LParam);
    if (m.Msg == WM_MEASUREITEM || m.Msg == WM_DRAWITEM) result = SUCCEEDED(hr);
    // A handler that does not answer WM_MENUCHAR leaves the key ignored.
    else if (FAILED(hr))
      result = 0;
    m.Result = result;
    return true;  // messages about the handler's items are for no one else
  }

  HMENU menu_;
  ui::ComPtr<IContextMenu3> menu3_;
  ui::ComPtr<IContextMenu2> menu2_;
  std::vector<ui::TMessageHookHandle> hooks_;
};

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

// Removes the handler's commands whose verb (GCS_VERBW) is "rename": the
// shell's rename edits the name in a view of the folder, and without one it
// runs nothing. The verb names the command whatever its caption.
void RemoveRenameCommands(IContextMenu* handler, HMENU menu) {
  for (int p = GetMenuItemCount(menu) - 1; p >= 0; --p) {
    UINT id = GetMenuItemID(menu, p);  // 0xFFFFFFFF for a submenu
    if (id < kFirstCommand || id > kLastCommand) continue;
    wchar_t verb[64] = {};
    if (FAILED(handler->GetCommandString(id - kFirstCommand, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(verb),
                                         static_cast<UINT>(std::size(verb)))))
      continue;
    verb[std::size(verb) - 1] = 0;
    if (_wcsicmp(verb, L"rename") == 0) DeleteMenu(menu, p, MF_BYPOSITION);
  }
}

// Whether command id of handler is its "open". The shell's handler may take
// it and start nothing (Wine's does, for a file); the item's default action,
// which the menus run on a click, opens it and says why when it cannot.
bool IsOpenCommand(IContextMenu* handler, UINT id) {
  wchar_t verb[64] = {};
  if (FAILED(handler->GetCommandString(id - kFirstCommand, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(verb),
                                       static_cast<UINT>(std::size(verb)))))
    return false;
  verb[std::size(verb) - 1] = 0;
  return _wcsicmp(verb, L"open") == 0;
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

TContextCommand ShowMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path,
                         bool link, const TContextMenuPlacement& placement,
                         const std::vector<TOwnCommand>& own_commands = {}) {
  POINT at{};
  if (placement.At)
    at = *placement.At;
  else
    GetCursorPos(&at);

  ui::ComPtr<IContextMenu> handler;
  LPCITEMIDLIST lists[1] = {relative};
  ui::OleCheck(folder->GetUIObjectOf(owner, 1, lists, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void**>(handler.GetAddressOf())));
  ui::UniqueMenu menu(CreatePopupMenu());
  if (!menu) return {};
  // Shift asks for the commands the shell shows only then.
  UINT query = CMF_NORMAL | (GetKeyState(VK_SHIFT) < 0 ? CMF_EXTENDEDVERBS : 0);
  ui::OleCheck(handler->QueryContextMenu(menu.get(), 0, kFirstCommand, kLastCommand, query));
  RemoveRenameCommands(handler.Get(), menu.get());

  if (link) {
    InsertLinkLines(menu.get(), path);
  } else {
    InsertLine(menu.get(), 0, 0, TitleOf(path));
    InsertSeparator(menu.get(), 1);
  }
  RemoveSendToBlock(menu.get());
  if (!own_commands.empty()) {
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < own_commands.size(); ++i)
      AppendMenuW(menu.get(), MF_STRING, kFirstOwnCommand + i, own_commands[i].Caption.c_str());
  }

  UINT flags = TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON | (placement.Nested ? TPM_RECURSE : 0);
  TMenuMessageForwarder forwarder(owner, handler.Get(), menu.get());
  UINT id = ui::ShowPopupMenu(menu.get(), flags, at.x, at.y, owner);
  forwarder.reset();
  if (id == 0) return {};
  TContextCommand command;
  if (id >= kFirstOwnCommand && id - kFirstOwnCommand < own_commands.size())
    command = TContextCommand(own_commands[id - kFirstOwnCommand].Run);
  else if (IsOpenCommand(handler.Get(), id)) {
    UniquePidl own = ConcatItemIdLists(nullptr, relative);
    if (own) command = TContextCommand(owner, std::move(handler), ui::ComPtr<IShellFolder>(folder), std::move(own));
  }
  if (!command) command = TContextCommand(owner, std::move(handler), std::move(menu), id);
  if (!placement.Nested) {
    command.Run();
    return {};
  }
  // Every open menu closes first; the command waits for the caller.
  EndMenu();
  return command;
}

TContextCommand ShowOnPath(HWND owner, const std::wstring& path, bool link, const TContextMenuPlacement& placement,
                           const std::vector<TOwnCommand>& own_commands = {}) {
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(path, folder);
  if (!relative || !folder) return {};
  return ShowMenu(owner, folder.Get(), relative.get(), path, link, placement, own_commands);
}

// The list of a file-system object as the desktop parses its path (from the
// drive down), or null for an object without a path. The shell's Properties
// under Wine looks the object up in the desktop itself when the folder that
// lists it has a one-item list (Documents as the desktop lists it), and so
// shows the desktop's file of the same name, or nothing; the object's own
// path places it below a folder whose list is that of its drive and path.
UniquePidl PathPlacedList(const ITEMIDLIST* absolute) {
  wchar_t path[MAX_PATH] = {};
  // A path of MAX_PATH - 1 characters may have been cut (Wine cuts and still
  // succeeds): it could name another object.
  if (!SHGetPathFromIDListW(absolute, path) || !path[0] || wcslen(path) >= MAX_PATH - 1) return {};
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf())) || !desktop) return {};
  UniquePidl parsed;
  ULONG eaten = 0;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, path, &eaten, parsed.put(), nullptr))) return {};
  return parsed;
}

}  // namespace

void TContextCommand::Run() {
  if (std::function<void()> own = std::move(own_)) {
    own_ = nullptr;
    own();
    return;
  }
  if (!handler_) return;
  ui::ComPtr<IContextMenu> handler = std::move(handler_);
  ui::UniqueMenu menu = std::move(menu_);
  ui::ComPtr<IShellFolder> folder = std::move(folder_);
  UniquePidl relative = std::move(relative_);
  if (folder)
    InvokeDefaultVerb(owner_, folder.Get(), relative.get());
  else
    RunContextMenuCommand(owner_, handler.Get(), id_);
}

TContextCommand ShowContextMenu(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& path,
                                const TContextMenuPlacement& placement, const std::vector<TOwnCommand>& own) {
  return ShowMenu(owner, folder, relative, path, false, placement, own);
}

TContextCommand ShowContextMenuOf(HWND owner, const ITEMIDLIST* absolute, const std::wstring& path,
                                  const TContextMenuPlacement& placement, const std::vector<TOwnCommand>& own) {
  if (!absolute) return {};
  UniquePidl placed = PathPlacedList(absolute);
  const ITEMIDLIST* list = placed ? placed.get() : absolute;
  ui::ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD child = nullptr;
  if (FAILED(SHBindToParent(list, IID_IShellFolder, reinterpret_cast<void**>(parent.GetAddressOf()), &child)) ||
      !parent || !child)
    return {};
  return ShowMenu(owner, parent.Get(), child, path, false, placement, own);
}

TContextCommand ShowContextMenuOnPath(HWND owner, const std::wstring& path, const TContextMenuPlacement& placement,
                                      const std::vector<TOwnCommand>& own) {
  return ShowOnPath(owner, path, false, placement, own);
}
TContextCommand ShowLinkContextMenuOnPath(HWND owner, const std::wstring& path, const TContextMenuPlacement& placement,
                                          const std::vector<TOwnCommand>& own) {
  return ShowOnPath(owner, path, true, placement, own);
}

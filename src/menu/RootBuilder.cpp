// The top level of the tray menu: the included children of the desktop
// (each inserted at the top, so they appear in reverse enumeration order),
// then, with ShowDesktopFiles, the Desktop's files and shortcuts (in
// enumeration order, right after its folders), then the included children of
// My Computer (inserted directly above Separator, so in enumeration order),
// then the fixed tail. Folders come first and the files right after them,
// whichever of the Desktop's children My Computer is.
//
// A top-level item asks the shell only what it shows: names, its attributes
// and its icons (plain folders' from the folder icon cache). It is not bound
// and never asked whether it has subfolders, which the shell answers by
// listing the item's own contents: a drive that is offline or asleep, or a
// folder of 100,000 files on the Desktop, costs the build nothing. The item
// binds its folder when first used (EnsureItemFolder).
//
// The enumeration results are dropped when the build ends: each item holds
// its own share of the identifier lists and its own folder reference, so the
// lists live exactly as long as the items that use them.
#include "menu/RootBuilder.h"

#include <algorithm>

#include "shell/FolderWalk.h"
#include "ui/Errors.h"

namespace {

std::unique_ptr<TFolderItem> RootItem(const TShellSpaceObject& object) {
  auto item = std::make_unique<TFolderItem>(object.DisplayName);
  item->ShellFolder = object.ShellFolder;
  item->ItemIdList = object.ItemIdList;
  item->RelativeIdList = nullptr;
  return item;
}

bool IncludeMyComputerChild(const TOptionsType& options, const TShellSpaceObject& child,
                            const TSpecialFolderTest& special) {
  if (child.IsFileSystem)
    return options.ShowFloppyDrives || GetDriveTypeW(child.ParsingName.c_str()) != DRIVE_REMOVABLE;
  if (!options.ShowOtherObjectsThanDrives) return false;
  const auto name = TSpecialFolderTest::Of(child.ItemIdList.get());
  bool control_panel = special.Is(name, CSIDL_CONTROLS);
  bool printers = special.Is(name, CSIDL_PRINTERS);
  return (options.ShowControlPanel && control_panel) || (options.ShowPrinters && printers) ||
         (options.ShowRemainingObjects && !control_panel && !printers);
}

bool IncludeDesktopChild(const TOptionsType& options, const TShellSpaceObject& child,
                         const TSpecialFolderTest& special) {
  if (!options.ShowOtherObjectsThanDrives) return false;
  const auto name = TSpecialFolderTest::Of(child.ItemIdList.get());
  bool recycle_bin = special.Is(name, CSIDL_BITBUCKET);
  bool network = special.Is(name, CSIDL_NETWORK);
  return (options.ShowRecycleBin && recycle_bin) || (options.ShowNetworkNeighborhood && network) ||
         (options.ShowRemainingObjects && !recycle_bin && !network);
}

// A file of the Desktop that is hidden: listed only with ShowHiddenFiles, as
// the hidden files of every folder's submenu.
bool HiddenFile(const TShellSpaceObject& child) {
  if (!child.IsFileSystem) return false;
  const DWORD attributes = GetFileAttributesW(child.ParsingName.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

}  // namespace

TRootBuilder::TRootBuilder(TRootBuilderHost& host, ui::TPopupMenu& M, const TTrayMenuItems& items,
                           const TOptionsType& options)
    : host_(host), tray_menu_(M), items_(items), options_(options) {
  observer_id_ = ui::TMenuItem::AddDestroyObserver([this](ui::TMenuItem* dying) {
    // Nor are its icons left to EnsureIcons (empty once the icons are asked).
    if (!deferred_icons_.empty())
      std::erase_if(deferred_icons_, [dying](const TDeferredIcon& deferred) { return deferred.Item == dying; });
  });
}

TRootBuilder::~TRootBuilder() { ui::TMenuItem::RemoveDestroyObserver(observer_id_); }

void TRootBuilder::DeferIcon(TTrayItem* item, std::function<void()> give) {
  deferred_icons_.push_back({item, std::move(give)});
}

void TRootBuilder::DeferObjectIcons(TTrayItem* item, ShellObjectPtr object, SharedPidl folder_list,
                                    bool open_when_highlighted) {
  DeferIcon(item, [item, object = std::move(object), folder_list = std::move(folder_list), open_when_highlighted] {
    AddTopLevelIcons(folder_list.get(), *object);
    item->SetIcons(object->IconIndex, open_when_highlighted ? object->OpenIconIndex : object->IconIndex);
  });
}

void TRootBuilder::AddMyComputerChildren(const SharedPidl& drives_pidl) {
  const ITEMIDLIST* drives_list = drives_pidl.get();
  ui::ComPtr<IShellFolder> desktop;
  ui::OleCheck(SHGetDesktopFolder(desktop.GetAddressOf()));
  ui::ComPtr<IShellFolder> drives;
  if (!drives_list ||
      desktop->BindToObject(drives_list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(drives.GetAddressOf())) !=
          S_OK ||
      !drives)
    return;
  TShellObjectList children;
  const bool later = IconsDeferred();
  EnumShellFolder(drives.Get(), drives_list, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, children, true,
                  options_.ShowIcons && !later, true);
  ui::TMenuItem* root = tray_menu_.Items();
  const TSpecialFolderTest special{CSIDL_CONTROLS, CSIDL_PRINTERS};
  for (const auto& entry : children) {
    const TShellSpaceObject& child = *entry.Object;
    if (!IncludeMyComputerChild(options_, child, special)) continue;
    auto item = RootItem(child);
    if (options_.ShowIcons && later) {
      item->IconIndex = menutext::NoIcon;
      DeferObjectIcons(item.get(), entry.Object, drives_pidl, true);
    } else if (options_.ShowIcons) {
      item->SetIcons(child.IconIndex, child.OpenIconIndex);
    }
    item->Add(PlaceholderItem());
    root->Insert(items_.Separator->MenuIndex(), std::move(item));
  }
}

void TRootBuilder::SetMyComputerIcons(const ITEMIDLIST* drives_list) {
  SHFILEINFOW info{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(drives_list), 0, &info, sizeof info,
                 SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON);
  {
    ui::TIcon icon;
    icon.Adopt(info.hIcon);
    if (!icon.Empty()) host_.SetTrayPicture(icon);  // the tray icon keeps its own copy
  }
  items_.MenuItemLinks->SetIcons(info.iIcon, info.iIcon);
}

void TRootBuilder::EnsureIcons() {
  if (!IconsDeferred()) return;
  icons_asked_ = true;
  if (deferred_drives_list_) SetMyComputerIcons(deferred_drives_list_.get());
  deferred_drives_list_.reset();
  // One at a time off the list: the shell's icon requests may handle
  // messages, and an item that dies meanwhile takes its entry off it.
  while (!deferred_icons_.empty()) {
    TDeferredIcon icon = std::move(deferred_icons_.front());
    deferred_icons_.erase(deferred_icons_.begin());
    icon.Give();
  }
}

void TRootBuilder::ClearRootMenu() {
  ui::TMenuItem* root = tray_menu_.Items();
  // Nothing else refers to a detached item (the destroy observer clears the
  // pointers that did), so it goes at once with its submenus.
  while (root->Count() > 0 && root->Item(0) != items_.Separator) root->Remove(root->Item(0));
}

void TRootBuilder::BuildRootMenu() {
  ClearRootMenu();
  ui::TMenuItem* root = tray_menu_.Items();

  UniquePidl drives_unique;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives_unique.put());
  const SharedPidl drives_list = MakeShared(std::move(drives_unique));
  const bool later = IconsDeferred();
  if (drives_list && later) {
    deferred_drives_list_ = drives_list;
    items_.MenuItemLinks->IconIndex = menutext::NoIcon;
  } else if (drives_list) {
    SetMyComputerIcons(drives_list.get());
  }

  UniquePidl desktop_unique;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop_unique.put());
  const SharedPidl desktop_list = MakeShared(std::move(desktop_unique));
  ui::ComPtr<IShellFolder> desktop;
  ui::OleCheck(SHGetDesktopFolder(desktop.GetAddressOf()));
  TShellObjectList children;
  // Without the Desktop's files only its folders are listed at all.
  const bool files = options_.ShowDesktopFiles;
  EnumShellFolder(desktop.Get(), desktop_list.get(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                  children, !files, options_.ShowIcons && !later, true);
  const TSpecialFolderTest special{CSIDL_BITBUCKET, CSIDL_NETWORK};
  int folder_count = 0;
  std::vector<std::unique_ptr<TShellObjectItem>> file_items;
  for (const auto& entry : children) {
    const TShellSpaceObject& child = *entry.Object;
    if (!child.IsFolder) {
      // A file or a shortcut: no submenu; its folder is the Desktop, which
      // lists it, so its default action runs there.
      if (!options_.ShowHiddenFiles && HiddenFile(child)) continue;
      auto item = std::make_unique<TShellObjectItem>(child.DisplayName);
      item->ItemIdList = child.ItemIdList;
      item->RelativeIdList = child.RelativeIdList;
      item->ShellFolder = desktop;
      item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
      if (options_.ShowIcons && later) {
        item->IconIndex = menutext::NoIcon;
        DeferObjectIcons(item.get(), entry.Object, desktop_list, false);
      } else if (options_.ShowIcons) {
        item->SetIcons(child.IconIndex, child.IconIndex);
      }
      file_items.push_back(std::move(item));
      continue;
    }
    // My Computer by its list: a folder on the Desktop may carry its name.
    if (drives_list && !child.IsFileSystem && child.ItemIdList &&
        ILIsEqual(child.ItemIdList.get(), drives_list.get())) {
      AddMyComputerChildren(drives_list);
      continue;
    }
    if (!IncludeDesktopChild(options_, child, special)) continue;
    auto item = RootItem(child);
    item->OnClick = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
    if (options_.ShowIcons && later) {
      item->IconIndex = menutext::NoIcon;
      DeferObjectIcons(item.get(), entry.Object, desktop_list, false);
    } else if (options_.ShowIcons) {
      item->SetIcons(child.IconIndex, child.IconIndex);
    }
    item->Add(PlaceholderItem());
    root->Insert(0, std::move(item));
    ++folder_count;
  }
  // The files right after the Desktop's folders, before My Computer's
  // children, in the order the Desktop lists them.
  for (auto& item : file_items) root->Insert(folder_count++, std::move(item));

  host_.MakeOwnerDrawn(root);
}

// The entries are made where every folder fill makes them, in a folder item
// of their own, so that the top level behaves as any folder's submenu: its
// continuations own no walk but name the kept item, its subfolders fill when
// they open, its files run in their folder. The item is kept until the next
// build has cleared the top level.
void TRootBuilder::BuildFolderRoot(const SharedPidl& folder) {
  ClearRootMenu();
  folder_source_.reset();
  if (!folder) return;
  SHFILEINFOW info{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(folder.get()), 0, &info, sizeof info,
                 SHGFI_PIDL | SHGFI_DISPLAYNAME | (options_.ShowIcons ? SHGFI_SYSICONINDEX | SHGFI_SMALLICON : 0));
  auto source = std::make_unique<TFolderItem>(info.szDisplayName);
  source->ItemIdList = folder;
  source->Add(PlaceholderItem());
  host_.FillFolderItem(source.get());
  ui::TMenuItem* root = tray_menu_.Items();
  for (int at = 0; source->Count() > 0; ++at) root->Insert(at, source->Remove(source->Item(0)));
  folder_source_ = std::move(source);
  if (TShellObjectItem* open = items_.MenuItemOpenFolder) {
    open->ItemIdList = folder;
    if (options_.ShowIcons) open->SetIcons(info.iIcon, info.iIcon);
  }
  host_.MakeOwnerDrawn(root);
}

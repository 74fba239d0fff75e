// Folder submenus, filled when they open.
//
// A folder item starts with a single empty, disabled placeholder child, which
// gives it a submenu. WM_INITMENUPOPUP for that submenu fills it: subfolders
// (at most MaxItems - 4, then a "There is more..." item with hint "Folders"),
// then files up to MaxItems - 1 entries in all (then a "There is more..." item
// with hint "Files"), each group sorted by parsing name without regard to
// case. Continuation items carry a placeholder of their own and are filled
// the same way when they open, from where the entry just before them ended,
// out of the folder's walk that FileListTable keeps for the owning folder item.
//
// Cost. A fill walks its folder once (TFolderChildren: per child only the
// relative list, the folder bit and a sort key); names, the bind and the
// icons (FillShellSpaceObject) are asked only for the children that become
// menu items, when they become menu items. A continuation finds its starting
// point by the captions of the entries already shown, so it asks for at most
// those names again.
#include "menu/TrayMenu.h"
#include "options/Options.h"
#include "ui/Errors.h"

namespace {

using ClickAction = std::function<void(ui::TMenuItem*)>;

DWORD HiddenFlag() { return Options.ShowHiddenFiles ? SHCONTF_INCLUDEHIDDEN : 0; }

// The folder whose children a fill lists, with a reference of its own.
struct FolderSource {
  ui::ComPtr<IShellFolder> folder_ref;
  IShellFolder* folder = nullptr;
  const ITEMIDLIST* list = nullptr;
};

FolderSource SourceOf(ui::TMenuItem* item) {
  auto* special = dynamic_cast<TSpecialMenuItem*>(item);
  if (!special || !special->ShellFolder) return {};
  FolderSource source;
  source.folder_ref = special->ShellFolder;
  source.folder = source.folder_ref.Get();
  source.list = special->ItemIdList.get();
  return source;
}

std::unique_ptr<ui::TMenuItem> ContinuationItem(const wchar_t* hint) {
  auto item = std::make_unique<ui::TMenuItem>(menutext::ThereIsMore);
  item->Name = menutext::ThereIsMoreName;
  item->Hint = hint;
  item->Tag = menutext::NoIconTag;
  item->ShortCut = 0;
  item->Add(PlaceholderItem());
  return item;
}

std::unique_ptr<TSpecialMenuItem> ObjectItem(const TShellSpaceObject& object, const ClickAction& on_click) {
  auto item = std::make_unique<TSpecialMenuItem>(object.InFolderName);
  item->ItemIdList = object.ItemIdList;
  item->RelativeIdList = object.RelativeIdList;
  item->OnClick = on_click;
  return item;
}

// The complete object of a child shown as an item.
ShellObjectPtr ShownObject(const FolderSource& source, const TFolderChildren& children, const TFolderChild& child) {
  ShellObjectPtr object = children.MakeObject(source.folder, child);
  FillShellSpaceObject(source.folder, source.list, *object, Options.ShowIcons);
  return object;
}

void AddFolderItem(ui::TMenuItem* parent, const TShellSpaceObject& object, const ClickAction& on_click) {
  auto item = ObjectItem(object, on_click);
  if (Options.ShowIcons) {
    item->Tag = object.IconIndex;
    item->ShortCut = static_cast<WORD>(object.OpenIconIndex);
  }
  item->ShellFolder = object.ShellFolder;
  item->Add(PlaceholderItem());
  parent->Add(std::move(item));
}

// First fills show a file's normal icon when selected, continuations its
// open icon (the same for ordinary files).
void AddFileItem(ui::TMenuItem* parent, const FolderSource& source, const TShellSpaceObject& object, bool continuation,
                 const ClickAction& on_click) {
  auto item = ObjectItem(object, on_click);
  if (Options.ShowIcons) {
    item->Tag = object.IconIndex;
    item->ShortCut = static_cast<WORD>(continuation ? object.OpenIconIndex : object.IconIndex);
  }
  item->ShellFolder = source.folder_ref;
  parent->Add(std::move(item));
}

// One group of a walk, folders or files, in its sorted order.
struct Group {
  const TFolderChildren& children;
  bool folders;
  size_t size() const { return folders ? children.FolderCount() : children.FileCount(); }
  const TFolderChild& operator[](size_t i) const { return folders ? children.Folder(i) : children.File(i); }
};

// The position after the first child whose caption is last; size() when
// there is none.
size_t StartAfter(const FolderSource& source, const Group& group, const std::wstring& last) {
  for (size_t i = 0; i < group.size(); ++i)
    if (group.children.NameOf(source.folder, group[i]) == last) return i + 1;
  return group.size();
}

bool Untouched(ui::TMenuItem* item) { return item->Count() == 1 && item->Item(0)->Caption().empty(); }

// Back to the state of an item never opened: one placeholder child.
void ResetToPlaceholder(ui::TMenuItem* item) {
  while (item->Count() > 0) item->Delete(item->Count() - 1);
  item->Add(PlaceholderItem());
}

// The system's text for a failed read.
std::wstring ReadFailureText(HRESULT status) {
  const DWORD code = HRESULT_FACILITY(status) == FACILITY_WIN32 ? HRESULT_CODE(status) : static_cast<DWORD>(status);
  return ui::SysErrorMessage(code);
}

struct PopupSearch {
  HMENU menu;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisiblePopup(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<PopupSearch*>(lp);
  wchar_t name[16]{};
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32768") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  if (reinterpret_cast<HMENU>(SendMessageW(hwnd, MN_GETHMENU, 0, 0)) != search->menu) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// The popup window of this thread that shows menu, or null when it is not on
// screen.
HWND VisiblePopupOf(HMENU menu) {
  PopupSearch search{menu};
  EnumThreadWindows(GetCurrentThreadId(), &FindVisiblePopup, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

// The end of every fill, for the folder item and the continuation alike.
void TTrayMenu::FinishFill(ui::TMenuItem* item) {
  ShowEmptyOrDropPlaceholder(item);
  MakeOwnerDrawn(item);
}

void TTrayMenu::InitMenuPopup(HMENU menu) {
  ui::TMenuItem* item = FindMenuItemByHandle(M_.Items(), menu);
  if (item->Handle() != M_.Handle()) FillFolderMenu(item);
}

ui::TMenuItem* FindMenuItemByHandle(ui::TMenuItem* start, HMENU handle) {
  for (int i = 0; i < start->Count(); ++i) {
    ui::TMenuItem* child = start->Item(i);
    if (child->Handle() == handle) return child;
    if (child->Count() > 0) {
      ui::TMenuItem* found = FindMenuItemByHandle(child, handle);
      if (found != child) return found;
    }
  }
  return start;
}

ui::TMenuItem* FindOwnerFolderItem(ui::TMenuItem* item) {
  ui::TMenuItem* owner = item->Parent();
  while (owner && owner->Caption() == menutext::ThereIsMore) owner = owner->Parent();
  return owner;
}

// A folder item's folder is read on a worker (menu/FolderReader.h): the fill
// waits for the read only as long as FolderReads.WaitMs, then shows
// "Reading..." and fills when the submenu opens again after the read's end.
void TTrayMenu::FillFolderMenu(ui::TMenuItem* item) {
  const UINT key = item->Command();
  if (FolderReads.Has(key)) {
    // A read that outlasted an earlier opening: "Reading..." stays until it
    // has ended, and no second read starts.
    if (FolderReads.Finished(key)) FillFromRead(item);
    return;
  }
  if (!Untouched(item)) return;
  if (item->Caption() == menutext::ThereIsMore) {
    FillContinuationMenu(item);
    return;
  }
  FolderSource source = SourceOf(item);
  auto* special = dynamic_cast<TSpecialMenuItem*>(item);
  // A top-level item binds its folder once the read has ended (FillFromWalk).
  const bool unbound = special && !special->ShellFolder && special->ItemIdList;
  if (unbound) source.list = special->ItemIdList.get();
  if (!source.folder && !unbound) {
    FinishFill(item);
    return;
  }
  if (!source.list) {
    // Without its own list a worker cannot bind the folder: walked here.
    auto kept = std::make_unique<TKeptListing>();
    kept->Children.Walk(source.folder, source.list, HiddenFlag(), Options.ShowFiles);
    FillFromWalk(item, std::move(kept));
    return;
  }
  if (!FolderReads.OnFinished) FolderReads.OnFinished = [this](UINT ended) { FolderReadEnded(ended); };
  if (FolderReads.Start(key, source.list, HiddenFlag(), Options.ShowFiles)) {
    FillFromRead(item);
    return;
  }
  ui::TMenuItem* reading = item->Item(0);
  reading->SetCaption(menutext::Reading);
  reading->Name = menutext::ReadingName;
  reading->Tag = menutext::NoIconTag;
  MakeOwnerDrawn(item);
}

void TTrayMenu::FillFromRead(ui::TMenuItem* item) {
  auto kept = std::make_unique<TKeptListing>();
  const HRESULT status = FolderReads.Take(item->Command(), kept->Children);
  ResetToPlaceholder(item);
  if (FAILED(status)) {
    ui::TMenuItem* failed = item->Item(0);
    failed->SetCaption(menutext::NotAvailable);
    failed->Name = menutext::NotAvailableName;
    failed->Hint = ReadFailureText(status);
    failed->Tag = menutext::NoIconTag;
    MakeOwnerDrawn(item);
    return;
  }
  FillFromWalk(item, std::move(kept));
}

void TTrayMenu::FillFromWalk(ui::TMenuItem* item, std::unique_ptr<TKeptListing> kept) {
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  if (auto* special = dynamic_cast<TSpecialMenuItem*>(item)) EnsureItemFolder(special);
  FolderSource source = SourceOf(item);
  if (source.folder) {
    const TFolderChildren& children = kept->Children;
    for (size_t i = 0; i < children.FolderCount(); ++i) {
      if (item->Count() == MaxItems - 3) {
        item->Add(ContinuationItem(menutext::HintFolders));
        kept->FoldersLeft = true;
        break;
      }
      AddFolderItem(item, *ShownObject(source, children, children.Folder(i)), on_click);
    }
    if (Options.ShowFiles) {
      for (size_t i = 0; i < children.FileCount(); ++i) {
        if (item->Count() >= MaxItems - 1) {
          item->Add(ContinuationItem(menutext::HintFiles));
          kept->FilesLeft = true;
          break;
        }
        AddFileItem(item, source, *ShownObject(source, children, children.File(i)), false, on_click);
      }
    }
    // Continuations need the order only, which the walk has settled.
    if (kept->FoldersLeft || kept->FilesLeft) {
      kept->Children.DropKeys();
      FileListTable[item->Command()] = std::move(kept);
    }
  }
  FinishFill(item);
}

void TTrayMenu::FolderReadEnded(UINT key) {
  if (!FolderReads.OnRecheck) FolderReads.OnRecheck = [this](UINT waiting) { ShowEndedRead(waiting, false); };
  ShowEndedRead(key, true);
}

// An open popup keeps the size it was shown at: the submenu is closed and
// opened again, as the keyboard would, so that WM_INITMENUPOPUP fills it from
// the ended read. Which of the two menus the menu loop takes keys for cannot
// be seen from here (the highlight is no proof: the pointer moves it, and a
// submenu opened by the mouse has none), so the keys work from either: Right
// from the parent goes into the open submenu and from inside the submenu does
// nothing (its only entry has no submenu of its own), then Left closes it and
// Right opens it again. Posted keys come before the pointer's input, so a
// pointer resting over the popups only highlights what is under it once the
// submenu is back.
void TTrayMenu::ShowEndedRead(UINT key, bool may_retry) {
  ui::TMenuItem* item = M_.Items()->Find(static_cast<WORD>(key));
  if (!item || !item->Parent()) {
    FolderReads.Forget(key);
    return;
  }
  if (!VisiblePopupOf(M_.Handle())) {
    // Nobody is looking: the result goes, and the next opening reads anew.
    FolderReads.Forget(key);
    ResetToPlaceholder(item);
    MakeOwnerDrawn(item);
    return;
  }
  HMENU parent_menu = item->Parent()->Handle();
  HWND parent = VisiblePopupOf(parent_menu);
  const bool chosen = (GetMenuState(parent_menu, item->MenuIndex(), MF_BYPOSITION) & MF_HILITE) != 0;
  // The user has gone on to another submenu (or closed this one): the result
  // waits for the next opening, which fills from it.
  if (!VisiblePopupOf(item->Handle()) || !parent || !chosen) return;
  for (UINT vk : {VK_RIGHT, VK_LEFT, VK_RIGHT}) PostMessageW(parent, WM_KEYDOWN, vk, 0);
  // The keys come before any timer: by its tick the second opening has taken
  // the result, or the keys were lost (another popup took them); once more.
  if (may_retry) FolderReads.RecheckAfter(key, 400);
}

void TTrayMenu::FillContinuationMenu(ui::TMenuItem* item) {
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  ui::TMenuItem* owner = FindOwnerFolderItem(item);
  ui::TMenuItem* parent = item->Parent();
  int index = item->MenuIndex();
  FolderSource source = owner ? SourceOf(owner) : FolderSource{};
  const bool folders = item->Hint == menutext::HintFolders;
  TKeptListing* kept = owner ? FileListTable[owner->Command()].get() : nullptr;
  if (source.folder && parent && index > 0 && kept && (folders || item->Hint == menutext::HintFiles)) {
    const Group group{kept->Children, folders};
    bool& left = folders ? kept->FoldersLeft : kept->FilesLeft;
    for (size_t i = StartAfter(source, group, parent->Item(index - 1)->Caption()); i < group.size(); ++i) {
      if (item->Count() >= MaxItems - 1) {
        item->Add(ContinuationItem(folders ? menutext::HintFolders : menutext::HintFiles));
        break;
      }
      ShellObjectPtr object = ShownObject(source, kept->Children, group[i]);
      if (folders)
        AddFolderItem(item, *object, on_click);
      else
        AddFileItem(item, source, *object, true, on_click);
      if (i + 1 == group.size()) left = false;  // the last of its group is shown
    }
    if (!kept->FoldersLeft && !kept->FilesLeft) FileListTable[owner->Command()].reset();
  }
  FinishFill(item);
}

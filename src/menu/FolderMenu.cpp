// Folder submenus, filled when they open.
//
// A folder item starts with a single empty, disabled placeholder child, which
// gives it a submenu. WM_INITMENUPOPUP for that submenu fills it: subfolders
// (at most MaxItems - 4, then a "There is more..." item with hint "Folders"),
// then files up to MaxItems - 1 entries in all (then a "There is more..." item
// with hint "Files"), each group sorted by parsing name without regard to
// case. Continuation items carry a placeholder of their own and are filled
// the same way when they open, from where the entry just before them ended:
// "Folders" continuations enumerate the subfolders again, "Files"
// continuations read the sorted file list that FileListTable keeps for the
// owning folder item.
//
// Cost. A fill asks the shell, per child, only what sorting and the
// folders-only filter need (EnumShellFolderKeys); names, the bind and the
// icons (FillShellSpaceObject) are asked only for the children that become
// menu items, when they become menu items. A continuation finds its starting
// point by the captions of the entries already shown, so it asks for at most
// those names again.
#include "menu/TrayMenu.h"
#include "options/Options.h"

namespace {

using ClickAction = std::function<void(ui::TMenuItem*)>;

DWORD FolderFlags() { return SHCONTF_FOLDERS | (Options.ShowHiddenFiles ? SHCONTF_INCLUDEHIDDEN : 0); }
DWORD FileFlags() { return SHCONTF_NONFOLDERS | (Options.ShowHiddenFiles ? SHCONTF_INCLUDEHIDDEN : 0); }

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

void Complete(const FolderSource& source, TShellSpaceObject& object) {
  if (!object.Completed) FillShellSpaceObject(source.folder, source.list, object, Options.ShowIcons);
}

// The caption the object has (or would have) as a menu item.
std::wstring InFolderNameOf(const FolderSource& source, const TShellSpaceObject& object) {
  if (object.Completed) return object.InFolderName;
  STRRET name{};
  if (!object.RelativeIdList || source.folder->GetDisplayNameOf(object.RelativeIdList.get(), SHGDN_INFOLDER, &name) != S_OK)
    return {};
  return StrRetToString(name, object.RelativeIdList.get());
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

void AddFolderItem(ui::TMenuItem* parent, const FolderSource& source, TShellSpaceObject& object,
                   const ClickAction& on_click) {
  Complete(source, object);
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
void AddFileItem(ui::TMenuItem* parent, const FolderSource& source, TShellSpaceObject& object, bool continuation,
                 const ClickAction& on_click) {
  Complete(source, object);
  auto item = ObjectItem(object, on_click);
  if (Options.ShowIcons) {
    item->Tag = object.IconIndex;
    item->ShortCut = static_cast<WORD>(continuation ? object.OpenIconIndex : object.IconIndex);
  }
  item->ShellFolder = source.folder_ref;
  parent->Add(std::move(item));
}

// The position after the first object whose caption is last; size() when
// there is none.
size_t StartAfter(const FolderSource& source, const TShellObjectList& list, const std::wstring& last) {
  for (size_t i = 0; i < list.size(); ++i)
    if (InFolderNameOf(source, *list[i].Object) == last) return i + 1;
  return list.size();
}

bool Untouched(ui::TMenuItem* item) { return item->Count() == 1 && item->Item(0)->Caption().empty(); }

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

void TTrayMenu::FillFolderMenu(ui::TMenuItem* item) {
  if (!Untouched(item)) return;
  if (item->Caption() == menutext::ThereIsMore) {
    FillContinuationMenu(item);
    return;
  }
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  FolderSource source = SourceOf(item);
  if (source.folder) {
    TShellObjectList folders;
    EnumShellFolderKeys(source.folder, source.list, FolderFlags(), folders, true);
    SortShellObjectList(folders);
    for (auto& entry : folders) {
      if (item->Count() == MaxItems - 3) {
        item->Add(ContinuationItem(menutext::HintFolders));
        break;
      }
      AddFolderItem(item, source, *entry.Object, on_click);
    }
  }
  if (source.folder && Options.ShowFiles) {
    auto files = std::make_unique<TShellObjectList>();
    EnumShellFolderKeys(source.folder, source.list, FileFlags(), *files, false);
    SortShellObjectList(*files);
    for (auto& entry : *files) {
      if (item->Count() >= MaxItems - 1) {
        item->Add(ContinuationItem(menutext::HintFiles));
        FileListTable[item->Command()] = std::move(files);
        break;
      }
      AddFileItem(item, source, *entry.Object, false, on_click);
    }
  }
  FinishFill(item);
}

void TTrayMenu::FillContinuationMenu(ui::TMenuItem* item) {
  ClickAction on_click = [this](ui::TMenuItem* sender) { host_.MenuItemObjectClick(sender); };
  ui::TMenuItem* owner = FindOwnerFolderItem(item);
  ui::TMenuItem* parent = item->Parent();
  int index = item->MenuIndex();
  FolderSource source = owner ? SourceOf(owner) : FolderSource{};
  if (source.folder && parent && index > 0) {
    std::wstring last = parent->Item(index - 1)->Caption();
    if (item->Hint == menutext::HintFolders) {
      TShellObjectList folders;
      EnumShellFolderKeys(source.folder, source.list, FolderFlags(), folders, true);
      SortShellObjectList(folders);
      for (size_t i = StartAfter(source, folders, last); i < folders.size(); ++i) {
        if (item->Count() >= MaxItems - 1) {
          item->Add(ContinuationItem(menutext::HintFolders));
          break;
        }
        AddFolderItem(item, source, *folders[i].Object, on_click);
      }
    } else if (item->Hint == menutext::HintFiles && FileListTable[owner->Command()]) {
      TShellObjectList& files = *FileListTable[owner->Command()];
      for (size_t i = StartAfter(source, files, last); i < files.size(); ++i) {
        if (item->Count() >= MaxItems - 1) {
          item->Add(ContinuationItem(menutext::HintFiles));
          break;
        }
        AddFileItem(item, source, *files[i].Object, true, on_click);
        if (i + 1 == files.size()) {
          FileListTable[owner->Command()].reset();  // the last file is shown
          break;
        }
      }
    }
  }
  FinishFill(item);
}

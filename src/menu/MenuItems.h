#pragma once
// The items of the tray menu, one class per kind. Code asks an item what it
// is by its class (dynamic_cast), never by its caption, hint, name or tag:
//
//   TTrayItem           every item the engine paints with an icon column
//   TShellObjectItem    a shell object: a file of a folder submenu
//   TFolderItem         a shell object with a submenu filled when it opens
//   TContinuationItem   "There is more...": the rest of a folder's group
//   TLinkItem           a shortcut of the Links submenu
//   TLinkFolderItem     a subfolder of the links folder, with its submenu
//   TFolderShortcutItem a link of the Links submenu whose target is a folder:
//                       a folder item of its target, clicked as a link
//   TFixedItem          the separator, "Links", "Settings" and "Exit"
//   TPlaceholderItem    the lone child of a submenu not filled yet, and the
//                       "Reading...", "Not available" and "Empty..." entries

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "menu/FolderFreshness.h"
#include "menu/KeptListing.h"
#include "shell/ShellRoutines.h"
#include "ui/Com.h"
#include "ui/Menu.h"

// Captions the engine gives its own items.
namespace menutext {
inline constexpr wchar_t ThereIsMore[] = L"There is more...";
inline constexpr wchar_t Empty[] = L"Empty...";
// The entries of a folder whose read has not ended, or has failed.
inline constexpr wchar_t Reading[] = L"Reading...";
inline constexpr wchar_t NotAvailable[] = L"Not available";
// The icon index of an item painted without an icon.
inline constexpr int NoIcon = -100;
// Icon indexes 0 to 10000 have cached bitmaps.
inline constexpr int IconTableSize = 10001;
}  // namespace menutext

// An item of the tray menu with its two icons, indexes into the system's
// small image list: IconIndex is painted on the menu colour, OpenIconIndex on
// the highlight colour (a folder's open icon where the item shows it, else
// its normal icon again). A negative IconIndex paints no icon; an index
// without a cached bitmap (above menutext::IconTableSize) paints none either.
class TTrayItem : public ui::TMenuItem {
 public:
  using ui::TMenuItem::TMenuItem;
  int IconIndex = 0;
  int OpenIconIndex = 0;
  void SetIcons(int normal, int open) {
    IconIndex = normal;
    OpenIconIndex = open;
  }
};

// A shell object: a file of a folder's submenu. Its absolute list is shared
// with the enumerated object it was made from; ShellFolder is the folder that
// lists it.
class TShellObjectItem : public TTrayItem {
 public:
  using TTrayItem::TTrayItem;
  SharedPidl ItemIdList;                 // absolute, shared with the enumerated object
  ui::ComPtr<IShellFolder> ShellFolder;  // one counted reference
  SharedPidl RelativeIdList;             // relative to the folder that lists the object
};

// A shell object with a submenu: a folder of a folder's submenu, or an object
// of the top level. Its ShellFolder is the folder itself (top-level items bind
// it on first use, EnsureItemFolder). It always has a child: its placeholder
// until it is filled, then its entries or "Empty...". Its read, while one
// outlasts its wait, is the folder filler's TFolderReads entry of its command
// identifier (TFolderFiller::Reading); its walk, kept for its continuations,
// is its own Kept, freed with it.
class TFolderItem : public TShellObjectItem {
 public:
  using TShellObjectItem::TShellObjectItem;
  // Null unless the folder's subfolders or files overflowed its submenu (or a
  // type-ahead looked past what the continuations show).
  std::unique_ptr<TKeptListing> Kept;
  // What its last fill knew of the folder (menu/FolderFreshness.h): the
  // path whose last write time it stamped (empty for a folder that cannot
  // tell), the stamp, taken before the walk, and the opening of the tray
  // menu the fill was made in.
  std::wstring StampPath;
  TFolderStamp Stamp;
  unsigned FilledOpening = 0;
  // Set when a change was seen while the submenu was on screen: its next
  // opening fills it anew.
  bool RefreshAsked = false;
};

// The item's own folder interface: top-level items are made without one (the
// build never binds a drive's or a folder's own folder) and bind on first
// use. False when the item has no list or the bind fails.
bool EnsureItemFolder(TShellObjectItem* item);

// Which of a folder's two groups a continuation goes on with.
enum class ListingGroup { Folders, Files };

// A "There is more..." item: a continuation of its owning folder item's
// folders or files, and where in that group its entries start: the position,
// in the owner's kept walk, of the first entry the fill before it left out.
class TContinuationItem : public TTrayItem {
 public:
  TContinuationItem(TFolderItem* owner, ListingGroup group, size_t start);
  // The folder item whose submenu it continues (an ancestor: it outlives
  // the continuation).
  TFolderItem* Owner = nullptr;
  ListingGroup Group = ListingGroup::Folders;
  size_t Start = 0;
  // Set while a type-ahead jump has pointed the item at a match further on:
  // where and in which group it started before. The next opening of the
  // tray menu puts it back, so browsing reaches the entries the jump passed
  // over again.
  bool Redirected = false;
  size_t NaturalStart = 0;
  ListingGroup NaturalGroup = ListingGroup::Folders;
};

// A shortcut of the Links submenu: its caption is the file's name without
// ".lnk"; LinkPath is the file, set when the item is built.
class TLinkItem : public TTrayItem {
 public:
  using TTrayItem::TTrayItem;
  std::wstring LinkPath;
};

// A subfolder of the links folder in the Links submenu: its caption is the
// folder's name, FolderPath the folder. Its submenu is built with the rest of
// the Links submenu: its subfolders, then its links, or a single "Empty..."
// or "Not available" entry.
class TLinkFolderItem : public TTrayItem {
 public:
  using TTrayItem::TTrayItem;
  std::wstring FolderPath;
};

// A link of the Links submenu whose target is a folder (or any shell folder:
// Control Panel, a drive, a network place): a folder item of its target
// (ItemIdList, absolute; ShellFolder bound on first use), so its submenu is
// the target's entries, filled when it opens like any folder item's, while
// a click opens the link (LinkPath) as a TLinkItem's does.
class TFolderShortcutItem : public TFolderItem {
 public:
  using TFolderItem::TFolderItem;
  std::wstring LinkPath;
};

// The link file of a TLinkItem or a TFolderShortcutItem; null for any other
// item.
const std::wstring* LinkPathOf(const ui::TMenuItem* item);

// The fixed tail of the tray menu. "Settings" and "Exit" have no icon of their
// own: the application icon stands across the two.
class TFixedItem : public TTrayItem {
 public:
  enum class Kind { Separator, Links, Settings, Exit };
  TFixedItem(Kind kind, const std::wstring& caption);
  const Kind ItemKind;
  bool ShowsApplicationIcon() const { return ItemKind == Kind::Settings || ItemKind == Kind::Exit; }
};

// The lone, disabled child that gives an unfilled submenu its handle, and
// what it turns into: "Reading..." while the read outlasts its wait, "Not
// available" when it failed (Hint: the system's text for the failure), or
// "Empty..." when the fill found nothing. The blank one has icon index 0, the
// others none.
class TPlaceholderItem : public TTrayItem {
 public:
  enum class State { Blank, Reading, NotAvailable, Empty };
  TPlaceholderItem();
  State CurrentState() const { return state_; }
  void SetState(State state);

 private:
  State state_ = State::Blank;
};

// The item whose submenu is handle: start itself or an item below it; null
// when there is none (a menu that is not of this tree).
ui::TMenuItem* FindMenuItemByHandle(ui::TMenuItem* start, HMENU handle);
// The folder item that owns item's submenu, past any "There is more..."
// items; null at the top.
TFolderItem* FindOwnerFolderItem(ui::TMenuItem* item);

// A new blank placeholder.
std::unique_ptr<TPlaceholderItem> PlaceholderItem();
// Whether item holds only its blank placeholder: never filled, or emptied
// for a fill of its own.
bool Unfilled(const ui::TMenuItem* item);
// The end of every fill: a lone placeholder becomes the "Empty..." entry;
// otherwise the placeholder (always the first child) goes.
void ShowEmptyOrDropPlaceholder(ui::TMenuItem* item);

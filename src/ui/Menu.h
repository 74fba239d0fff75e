#pragma once
// Popup menus and menu items.
//
// A TMenuItem tree mirrors a tree of Windows menus: every item with children
// has a submenu (an HMENU it owns); every item sits in its parent's HMENU at
// its own index. Changes to the tree (insert, remove, caption, enabled,
// checked, owner drawing) are applied to the Windows menus at once, so the
// Windows items always match the model and keep their owner-draw type.
//
// Ownership: an item owns its children (unique_ptr). Remove() hands a child
// back to the caller; destroying an item destroys its subtree. Each item has a
// command identifier, unique among the living items of the process and given
// again to a later item once its holder is destroyed; FindByCommand finds the
// item for WM_COMMAND, WM_MEASUREITEM and WM_DRAWITEM.
//
// An owner-drawn item has no string of its own in the Windows menu, so its
// item data points at an MSAAMENUINFO naming its caption: that is where
// screen readers look for the name of such an item. The block lives inside
// the item and names the caption's own buffer, so it is valid as long as the
// item and follows every caption change.
//
// Code that keeps plain pointers to items (the last item painted selected, the
// file lists kept per folder item) registers a destroy observer, which every
// item calls in its destructor, so such a pointer can be cleared in time.

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/Handles.h"
#include "ui/Screen.h"

namespace ui {

// The message posted to the application window after every tracked popup menu.
inline constexpr UINT kAfterPopupMessage = WM_USER;

// Makes owner the foreground window (so a click elsewhere closes the menu),
// tracks menu at (x, y) with TrackPopupMenuEx(flags), then posts
// kAfterPopupMessage. Returns what tracking returns.
UINT ShowPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
// The same at a placement (ui/Screen.h): its point, its alignment flags with
// flags (the buttons, TPM_RETURNCMD, ...) and its exclude rectangle.
UINT ShowPopupMenu(HMENU menu, UINT flags, const MenuPlacement& placement, HWND owner);

class TMenuItem {
 public:
  TMenuItem();
  explicit TMenuItem(const std::wstring& caption);
  virtual ~TMenuItem();
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool owner_draw);
  bool IsLine() const { return caption_ == L"-"; }

  int Tag = 0;
  WORD ShortCut = 0;
  int HelpContext = 0;
  std::wstring Hint;
  std::wstring Name;
  std::function<void(TMenuItem* sender)> OnClick;
  // Raises OnClick when it is set.
  void Click();

  WORD Command() const { return command_; }
  // The submenu; null while the item has no children (the root of a popup
  // menu always has one).
  HMENU Handle() const { return submenu_.get(); }

  TMenuItem* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TMenuItem* Item(int index) const { return children_[index].get(); }
  int IndexOf(const TMenuItem* child) const;
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

  TMenuItem* Insert(int index, std::unique_ptr<TMenuItem> child);
  TMenuItem* Add(std::unique_ptr<TMenuItem> child) { return Insert(Count(), std::move(child)); }
  std::unique_ptr<TMenuItem> Remove(TMenuItem* child);
  void Delete(int index);
  void Clear();

  // The item with this command identifier in this item's subtree (the item
  // itself excluded), or null.
  TMenuItem* Find(WORD command) const;
  // Whether this item lies below ancestor.
  bool IsDescendantOf(const TMenuItem* ancestor) const;

  // Any living item with this command identifier, or null.
  static TMenuItem* FindByCommand(WORD command);
  // Called by every item as its destruction begins. AddDestroyObserver
  // returns the identifier that RemoveDestroyObserver takes.
  using DestroyObserver = std::function<void(TMenuItem* dying)>;
  static int AddDestroyObserver(DestroyObserver observer);
  static void RemoveDestroyObserver(int id);
  static size_t LiveItems();

 protected:
  // The root of a popup menu keeps its submenu even without children.
  void KeepHandle();

 private:
  friend class TPopupMenu;
  void FillInfo(MENUITEMINFOW& mii) const;
  void UpdateInParent();
  void EnsureSubmenu();
  void UpdateAccessibleName();

  std::wstring caption_;
  MSAAMENUINFO accessible_name_{};
  bool enabled_ = true;
  bool checked_ = false;
  bool owner_draw_ = false;
  bool keep_handle_ = false;
  WORD command_ = 0;
  UniqueMenu submenu_;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> children_;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  TMenuItem* Items() const { return items_.get(); }
  HMENU Handle() const { return items_->Handle(); }
  bool AutoPopup = false;

  // Tracks the menu at (x, y) with the given TrackPopupMenu flags and owner;
  // returns what TrackPopupMenu returns.
  UINT Popup(int x, int y, UINT flags, HWND owner);
  // The program's way to show the menu: ShowPopupMenu with this menu.
  UINT Show(int x, int y, UINT flags, HWND owner) { return ShowPopupMenu(Handle(), flags, x, y, owner); }
  UINT Show(const MenuPlacement& placement, UINT flags, HWND owner) {
    return ShowPopupMenu(Handle(), flags, placement, owner);
  }

 private:
  std::unique_ptr<TMenuItem> items_;
};

}  // namespace ui

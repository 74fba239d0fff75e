#pragma once
// The list view (SysListView32) and the speed button of the settings pages.
//
// TListView is a thin owner of a common-controls list view: columns, items
// with sub-items and image indexes, the four view styles, label editing,
// single selection and bulk updates. Its notifications arrive reflected from
// the parent (WM_NOTIFY) and are raised as events:
//   OnChange    an item's state (selection, focus) changed; changes of text or
//               image raise nothing;
//   OnDblClick  a double click anywhere in the control;
//   OnEdited    the user accepted an edited caption; the handler may change
//               the text or refuse it (accept := false keeps the old caption);
//   OnMouseUp   a mouse button was released over the control, with the point
//               in client coordinates. The right button is reported from the
//               control's NM_RCLICK, because on Windows the list view's own
//               drag-detection loop swallows WM_RBUTTONUP.
// The image lists are shared (LVS_SHAREIMAGELISTS): the control never
// destroys them; whoever set them keeps them alive. A system image list set
// (ui/Dpi.h) is shown as the system list of the icon size of the control's
// DPI (the small and large icon metrics), which has the same indexes.
//
// The control follows its form's DPI (DpiChangedMessage): its columns are
// scaled by the new DPI over the old, and made at least wide enough for
// their header's text and every cell's, and the image lists are those of
// the new DPI's sizes. It takes its form's page colours (ColourSchemeMessage).
//
// TSpeedButton is a flat push button with a painted glyph and a tooltip. Buttons
// of the same parent with the same non-zero GroupIndex form a group in which
// exactly one is down: pressing one (by the user or SetDown(true)) releases
// the others. A button of group 0 does not stay down.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Events.h"
#include "ui/Graphics.h"
#include "ui/Handles.h"
#include "ui/Window.h"

namespace ui {

class TListView : public TWinControl {
 public:
  // View styles in the order the options store them.
  enum Style { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

  // Created in report style, with label editing, single selection and shared
  // image lists.
  TListView(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);

  // Columns.
  void AddColumn(const std::wstring& caption, int width);
  int ColumnCount() const;
  std::wstring ColumnCaption(int column) const;
  // LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER (-2) are taken too.
  void SetColumnWidth(int column, int width);
  int ColumnWidth(int column) const;
  // The index of the widest of texts as the control draws them (its font),
  // all measured in one device context; -1 for none.
  int WidestText(const std::vector<std::wstring>& texts) const;

  // Items. Sub-item k is the text of column k + 1; data is the item's own
  // value (LVITEM's lParam), given with the insert.
  int AddItem(const std::wstring& caption, int image_index, const std::vector<std::wstring>& sub_items = {},
              LPARAM data = 0);
  int Count() const;
  // Room for count items before a bulk fill (a hint; the items are unchanged).
  void Reserve(int count);
  void Clear();
  std::wstring ItemCaption(int index) const;
  void SetItemCaption(int index, const std::wstring& caption);
  std::wstring SubItem(int index, int sub_item) const;
  int ItemImage(int index) const;
  // The item at a client point, or -1.
  int ItemAt(int x, int y) const;
  // Client rectangle of an item's label.
  RECT ItemRect(int index) const;

  // Selection: the selected item or -1; Select(-1) clears it.
  int Selected() const;
  void Select(int index);

  // Starts editing an item's caption; returns the edit window or null.
  HWND EditCaption(int index);

  // The control's own style operation; values outside 0..3 are ignored.
  void SetViewStyle(int style);
  int ViewStyle() const;

  // The lists set (the control may show a system list of another size in
  // their place, see above).
  void SetSmallImages(HIMAGELIST images);
  void SetLargeImages(HIMAGELIST images);
  HIMAGELIST SmallImages() const { return small_images_; }
  HIMAGELIST LargeImages() const { return large_images_; }
  // The width column needs for its header's text and its cells' texts (the
  // first column's icon too), at the control's font and DPI.
  int FittingColumnWidth(int column) const;

  // Bulk updates nest; the control repaints once when the outermost ends.
  void BeginUpdate();
  void EndUpdate();

  std::function<void(TComponent* sender)> OnChange;
  std::function<void(TComponent* sender)> OnDblClick;
  std::function<void(TComponent* sender, std::wstring& text, bool& accept)> OnEdited;
  std::function<void(TComponent* sender, TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;

  bool ReflectNotify(NMHDR* header, LRESULT& result) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  std::wstring ItemText(int index, int sub_item) const;
  // Sends a message the control handles itself past this object's window
  // procedure, for the messages of a fill, which it would only pass on.
  LRESULT Direct(UINT msg, WPARAM wp, LPARAM lp);
  // The image lists shown for the ones set, at the control's DPI.
  void ShowImages();
  void FollowDpi(int dpi, int old_dpi);
  void FollowColours();
  bool DrawDarkHeader(NMHDR* header, LRESULT& result);
  int update_count_ = 0;
  HIMAGELIST small_images_ = nullptr;
  HIMAGELIST large_images_ = nullptr;
};

class TSpeedButton : public TWinControl {
 public:
  TSpeedButton(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
  ~TSpeedButton() override;

  int GroupIndex = 0;
  bool Down() const { return down_; }
  // Pressing from code raises no OnClick; it releases the rest of the group.
  void SetDown(bool down);
  // What a click does: the button goes down (when grouped), then OnClick.
  void Click();
  std::function<void(TComponent* sender)> OnClick;

  // The tooltip text.
  void SetHint(const std::wstring& hint);
  const std::wstring& Hint() const { return hint_; }

  // Paints the glyph into the given rectangle (16 x 15 pixels); enabled
  // tells whether to draw it in colour or greyed. At another DPI than 96 the
  // glyph is drawn at 16 x 15 and stretched to its size at the button's DPI.
  std::function<void(HDC dc, const RECT& glyph, bool enabled)> Glyph;

  bool ReflectCommand(WORD code) override;
  bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static std::vector<TSpeedButton*>& All();
  bool down_ = false;
  std::wstring hint_;
  UniqueWindow tooltip_;
};

}  // namespace ui

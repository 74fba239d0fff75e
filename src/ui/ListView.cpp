#include "ui/ListView.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "ui/CommonControls.h"
#include "ui/Dpi.h"
#include "ui/Form.h"
#include "ui/Theme.h"

namespace ui {

namespace {

// List view style bits for the four view styles, in the options' order.
constexpr DWORD kStyleBits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};

// GetKeyState sets the high bit of its short for a held key, so a held key reads as negative. The
// bits add up: Shift with Control gives 1 + 4 = 5.
TShiftState CurrentShift() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= 1;
  if (GetKeyState(VK_MENU) < 0) s |= 2;
  if (GetKeyState(VK_CONTROL) < 0) s |= 4;
  return s;
}

}  // namespace

// ---- list view --------------------------------------------------------------

TListView::TListView(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(WC_LISTVIEWW,
                     WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL |
                         LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS,
                     WS_EX_CLIENTEDGE, parent, L"");
}

void TListView::AddColumn(const std::wstring& caption, int width) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  col.pszText = const_cast<wchar_t*>(caption.c_str());
  col.cx = width >= 0 ? ScaleForDpi(width, DpiOf(Handle())) : 50;
  int index = ColumnCount();
  col.iSubItem = index;
  SendMessageW(Handle(), LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&col));
  if (width < 0) SetColumnWidth(index, width);
}

int TListView::ColumnCount() const {
  // The list view has no column count message of its own, so its header control is asked; without
  // a header the answer is 0.
  HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring TListView::ColumnCaption(int column) const {
  // Captions longer than 259 characters come back cut to that length, and a column that does not
  // exist gives an empty string.
  wchar_t buffer[260] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = buffer;
  col.cchTextMax = 260;
  if (!SendMessageW(Handle(), LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&col))) return {};
  return buffer;
}

void TListView::SetColumnWidth(int column, int width) {
  const int dpi = DpiOf(Handle());
  SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, column, width >= 0 ? ScaleForDpi(width, dpi) : width);
  if (width != LVSCW_AUTOSIZE_USEHEADER) return;
  // Fitting to the header must show the header's text: some list views
  // (Wine's) fit a column of an empty list narrower than its caption.
  HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
  if (!header) return;
  std::wstring caption = ColumnCaption(column);
  WindowDC dc(header);
  SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
  SIZE text{};
  GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &text);
  int needed = text.cx + ScaleForDpi(16, dpi);
  if (ColumnWidth(column) < needed) SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, column, needed);
}

int TListView::FittingColumnWidth(int column) const {
  const int dpi = DpiOf(Handle());
  int needed = 0;
  HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
  if (header) {
    const std::wstring caption = ColumnCaption(column);
    WindowDC dc(header);
    SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &text);
    needed = text.cx + ScaleForDpi(16, dpi);
  }
  WindowDC dc(Handle());
  SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  // The cells' margins; the first column's icon and the gap after it.
  int extra = ScaleForDpi(12, dpi);
  if (column == 0) {
    int cx = 0, cy = 0;
    HIMAGELIST small = reinterpret_cast<HIMAGELIST>(SendMessageW(Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (small && ImageListGetIconSize(small, &cx, &cy)) extra += cx + ScaleForDpi(4, dpi);
  }
  for (int i = 0, n = Count(); i < n; ++i) {
    const std::wstring text = ItemText(i, column);
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    needed = std::max<int>(needed, size.cx + extra);
  }
  return needed;
}

void TListView::FollowDpi(int dpi, int old_dpi) {
  ShowImages();
  // At the same DPI the columns are as their fill left them.
  if (dpi == old_dpi) return;
  for (int c = 0, n = ColumnCount(); c < n; ++c) {
    const int scaled = MulDiv(ColumnWidth(c), dpi, old_dpi);
    SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, c, std::max(scaled, FittingColumnWidth(c)));
  }
}

// The header tells its owner, the list view itself, of its drawing. In the
// dark scheme its items are drawn here (the system's header knows no dark
// colours where it has no dark theme): the face, a divider and the caption.
bool TListView::DrawDarkHeader(NMHDR* header, LRESULT& result) {
  HWND own_header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
  TForm* form = FormOf(Handle());
  if (!header || header->hwndFrom != own_header || header->code != static_cast<UINT>(NM_CUSTOMDRAW) || !form ||
      form->Scheme() != DarkScheme)
    return false;
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
  if (draw->dwDrawStage == CDDS_PREPAINT) {
    result = CDRF_NOTIFYITEMDRAW;
    return true;
  }
  if (draw->dwDrawStage != CDDS_ITEMPREPAINT) return false;
  const PageColours& colours = form->Colours();
  RECT r = draw->rc;
  UniqueBrush face(CreateSolidBrush(colours.face)), divider(CreateSolidBrush(colours.grey_text));
  FillRect(draw->hdc, &r, face.get());
  RECT line{r.right - 1, r.top + 2, r.right, r.bottom - 2};
  FillRect(draw->hdc, &line, divider.get());
  wchar_t caption[260] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = caption;
  item.cchTextMax = 260;
  SendMessageW(own_header, HDM_GETITEMW, draw->dwItemSpec, reinterpret_cast<LPARAM>(&item));
  r.left += ScaleForDpi(6, DpiOf(Handle()));
  SetBkMode(draw->hdc, TRANSPARENT);
  SetTextColor(draw->hdc, colours.text);
  DrawTextW(draw->hdc, caption, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  result = CDRF_SKIPDEFAULT;
  return true;
}

void TListView::FollowColours() {
  TForm* form = FormOf(Handle());
  const ColourScheme scheme = form ? form->Scheme() : LightScheme;
  const PageColours colours = PageColoursFor(scheme);
  SendMessageW(Handle(), LVM_SETBKCOLOR, 0, colours.window);
  SendMessageW(Handle(), LVM_SETTEXTBKCOLOR, 0, colours.window);
  SendMessageW(Handle(), LVM_SETTEXTCOLOR, 0, colours.window_text);
  FollowDarkControlTheme(Handle(), scheme);
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0))) {
    FollowDarkControlTheme(header, scheme, L"DarkMode_ItemsView");
    InvalidateRect(header, nullptr, TRUE);
  }
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TListView::ColumnWidth(int column) const {
  return static_cast<int>(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, column, 0));
}

int TListView::WidestText(const std::vector<std::wstring>& texts) const {
  WindowDC dc(Handle());
  SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  int widest = -1;
  // Starting below zero lets an empty string, 0 wide, still count as a candidate.
  LONG widest_cx = -1;
  for (size_t i = 0; i < texts.size(); ++i) {
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), texts[i].c_str(), static_cast<int>(texts[i].size()), &size);
    // The strict comparison keeps the first of equal widths: 40, 72, 72 returns index 1.
    if (size.cx > widest_cx) {
      widest_cx = size.cx;
      widest = static_cast<int>(i);
    }
  }
  return widest;
}

int TListView::AddItem(const std::wstring& caption, int image_index, const std::vector<std::wstring>& sub_items,
                       LPARAM data) {
  // Straight to the control's own procedure (see Direct), appended at the end:
  // an index past the last item appends, so the count need not be asked. The
  // data goes with the insert: a message of its own per row would cost as
  // much as the insert.
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = INT_MAX;
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  item.iImage = image_index;
  item.lParam = data;
  int index = static_cast<int>(Direct(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // A failed insert returns its negative index at once, since there is no row to take the sub-item
  // texts.
  if (index < 0) return index;
  for (size_t k = 0; k < sub_items.size(); ++k) {
    LVITEMW sub{};
    // Sub-item 0 is the caption itself, so two extra texts land in sub-items 1 and 2.
    sub.iSubItem = static_cast<int>(k + 1);
    sub.pszText = const_cast<wchar_t*>(sub_items[k].c_str());
    Direct(LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&sub));
  }
  return index;
}

void TListView::Reserve(int count) {
  // Lets the control allocate for the whole fill once instead of growing row by row. Zero and
  // negative counts send nothing.
  if (count > 0) Direct(LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

// If WndProc ever gains a case for the insert, set-text or item-count message, the callers here
// must go back to SendMessageW, or that case would be skipped.
LRESULT TListView::Direct(UINT msg, WPARAM wp, LPARAM lp) {
  // The window procedure finds this object from the handle for every message
  // only to pass these on unchanged: WndProc handles none of the messages
  // sent this way.
  return DefaultHandler(msg, wp, lp);
}

int TListView::Count() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

// The control asks about this through LVN_DELETEALLITEMS, which ReflectNotify answers so that the
// rows go without a notification each.
void TListView::Clear() { SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0); }

std::wstring TListView::ItemText(int index, int sub_item) const {
  // LVM_GETITEMTEXT cuts at the buffer size; grow until the text fits.
  std::vector<wchar_t> buffer(264);
  for (;;) {
    LVITEMW item{};
    item.iSubItem = sub_item;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    int n = static_cast<int>(SendMessageW(Handle(), LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item)));
    // The count excludes the terminator, so a result of size - 1 may be a cut text and is read
    // again. A text of 300 first returns 263, then fits in 1056. The sizes run 264, 1056, 4224,
    // 16896, 67584; the last exceeds the limit and ends the loop whatever the result.
    if (n < static_cast<int>(buffer.size()) - 1 || buffer.size() > 65536) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring TListView::ItemCaption(int index) const { return ItemText(index, 0); }

void TListView::SetItemCaption(int index, const std::wstring& caption) {
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  SendMessageW(Handle(), LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
}

std::wstring TListView::SubItem(int index, int sub_item) const { return ItemText(index, sub_item + 1); }

int TListView::ItemImage(int index) const {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  // A failed query, such as an index out of range, reports -1 as the image.
  if (!SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  return item.iImage;
}

int TListView::ItemAt(int x, int y) const {
  LVHITTESTINFO hit{};
  hit.pt = {x, y};
  int index = static_cast<int>(SendMessageW(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // LVHT_ONITEM covers the icon, the label and the state icon, so a point in the empty area gives
  // -1.
  return (hit.flags & LVHT_ONITEM) ? index : -1;
}

RECT TListView::ItemRect(int index) const {
  RECT r{};
  // The left field doubles as input: it names the part of the item wanted, and the control then
  // overwrites it with the coordinate.
  r.left = LVIR_LABEL;
  SendMessageW(Handle(), LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}

int TListView::Selected() const {
  // The search begins after the given index, so -1 starts it at the first item. With single
  // selection the first match is the only one.
  return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TListView::Select(int index) {
  LVITEMW item{};
  // Only bits in the mask are touched, so selection and focus move together and other item states
  // stay as they are.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  if (index < 0) {
    item.state = 0;
    // Index -1 addresses all items, so the selected one need not be looked up first.
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    return;
  }
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  // The control reports this change like one by the user, so selecting from code can raise
  // OnChange too.
  SendMessageW(Handle(), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

HWND TListView::EditCaption(int index) {
  // The control must have the focus before it accepts LVM_EDITLABELW.
  SetFocus(Handle());
  return reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_EDITLABELW, index, 0));
}

void TListView::SetViewStyle(int style) {
  if (style < 0 || style > 3) return;
  LONG_PTR bits = GetWindowLongPtrW(Handle(), GWL_STYLE);
  // The old type bits must be cleared first, because LVS_ICON is 0 and could not replace another
  // view by OR alone. The table is needed since the options' order differs from the bit values:
  // style 2 maps to LVS_LIST, which is 3.
  bits = (bits & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | kStyleBits[style];
  SetWindowLongPtrW(Handle(), GWL_STYLE, bits);
  // Icon views place their items at insertion; arrange them for the new view.
  SendMessageW(Handle(), LVM_ARRANGE, LVA_DEFAULT, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TListView::ViewStyle() const {
  // Reverses the table lookup of SetViewStyle: type bits of 1 are LVS_REPORT, found at index 3.
  DWORD bits = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)) & LVS_TYPEMASK;
  for (int i = 0; i < 4; ++i)
    if (kStyleBits[i] == bits) return i;
  return vsReport;
}

void TListView::SetSmallImages(HIMAGELIST images) {
  small_images_ = images;
  ShowImages();
}

void TListView::SetLargeImages(HIMAGELIST images) {
  large_images_ = images;
  ShowImages();
}

void TListView::ShowImages() {
  const int dpi = DpiOf(Handle());
  auto shown = [](HIMAGELIST set, int size) {
    return IsSystemImageList(set) && ImageListIconSize(set) != size ? SystemImageListFor(size) : set;
  };
  HIMAGELIST small = shown(small_images_, SmallIconSizeForDpi(dpi));
  HIMAGELIST large = shown(large_images_, LargeIconSizeForDpi(dpi));
  if (reinterpret_cast<HIMAGELIST>(SendMessageW(Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)) != small)
    SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
  if (reinterpret_cast<HIMAGELIST>(SendMessageW(Handle(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0)) != large)
    SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
}

void TListView::BeginUpdate() {
  // Only the step from 0 to 1 turns drawing off; inner calls just count.
  if (update_count_++ == 0) SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
  // A surplus call is ignored, so the count cannot go negative and upset the next pair.
  if (update_count_ == 0) return;
  if (--update_count_ == 0) {
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    // Turning redraw on does not repaint what changed meanwhile, so the whole control is
    // invalidated.
    InvalidateRect(Handle(), nullptr, TRUE);
  }
}

// Returns true with result set for the codes it answers, and false with result untouched for the
// others.
bool TListView::ReflectNotify(NMHDR* header, LRESULT& result) {
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
      // One move of the selection can raise OnChange more than once, as the item losing it and the
      // item gaining it are notified separately.
      if ((nm->uChanged & LVIF_STATE) && nm->uNewState != nm->uOldState && OnChange) OnChange(this);
      result = 0;
      return true;
    }
    case LVN_DELETEALLITEMS:
      result = TRUE;  // no LVN_DELETEITEM per item: nothing here keeps data of its own per item
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      result = 0;
      return true;
    case NM_RCLICK: {
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(header);
      POINT pt = nm->ptAction;
      if (pt.x == 0 && pt.y == 0) {  // older controls leave the point out
        DWORD pos = GetMessagePos();
        // The message position is in screen coordinates and can be negative on a monitor left of
        // the primary one, so the signed macros are needed before the conversion to client
        // coordinates.
        pt = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
        ScreenToClient(Handle(), &pt);
      }
      if (OnMouseUp) OnMouseUp(this, TMouseButton::Right, CurrentShift(), pt.x, pt.y);
      result = 1;  // handled: no WM_CONTEXTMENU
      return true;
    }
    case LVN_BEGINLABELEDITW:
      result = FALSE;  // allow
      return true;
    case LVN_ENDLABELEDITW: {
      auto* nm = reinterpret_cast<NMLVDISPINFOW*>(header);
      result = FALSE;
      if (!nm->item.pszText) return true;  // cancelled
      std::wstring text = nm->item.pszText;
      // Without a handler every completed edit is accepted as typed.
      bool accept = true;
      if (OnEdited) OnEdited(this, text, accept);
      if (!accept) return true;
      if (text == nm->item.pszText) {
        // TRUE makes the control store the typed text itself. When the handler turns "abc" into
        // "Abc", the reply stays FALSE and SetItemCaption writes the new text, so the typed one
        // does not replace it.
        result = TRUE;
      } else {
        // The handler changed the text: show its version.
        SetItemCaption(nm->item.iItem, text);
      }
      return true;
    }
    default:
      return false;
  }
}

LRESULT TListView::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == DpiChangedMessage()) {
    FollowDpi(static_cast<int>(wp), static_cast<int>(lp));
    return 0;
  }
  if (msg == ColourSchemeMessage()) {
    FollowColours();
    return 0;
  }
  if (msg == WM_NOTIFY) {
    if (LRESULT result = 0; DrawDarkHeader(reinterpret_cast<NMHDR*>(lp), result)) return result;
  }
  if (msg == WM_LBUTTONUP) {
    LRESULT r = TWinControl::WndProc(msg, wp, lp);
    if (OnMouseUp) OnMouseUp(this, TMouseButton::Left, CurrentShift(), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    return r;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- speed button -----------------------------------------------------------

std::vector<TSpeedButton*>& TSpeedButton::All() {
  // Created on first use, so it exists before the first button registers, whatever the order of
  // static initialisation.
  static std::vector<TSpeedButton*> all;
  return all;
}

TSpeedButton::TSpeedButton(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"BUTTON", WS_VISIBLE | BS_OWNERDRAW, 0, parent, L"");
  All().push_back(this);
}

TSpeedButton::~TSpeedButton() {
  // Leaving the list here keeps SetDown from walking over a pointer to a destroyed button.
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TSpeedButton::SetDown(bool down) {
  if (down && GroupIndex != 0) {
    for (TSpeedButton* other : All()) {
      // A group is the pair of GroupIndex and parent, so equal numbers under different parents do
      // not affect each other.
      if (other != this && other->GroupIndex == GroupIndex && other->Parent() == Parent() && other->down_) {
        other->down_ = false;
        InvalidateRect(other->Handle(), nullptr, TRUE);
      }
    }
  }
  // An ungrouped button can never be set down, whatever the caller passes.
  if (GroupIndex == 0) down = false;
  if (down_ == down) return;
  down_ = down;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TSpeedButton::Click() {
  // The state changes before the event, so a handler that reads Down() sees the new value. OnClick
  // is raised even if the button was already down.
  if (GroupIndex != 0) SetDown(true);
  if (OnClick) OnClick(this);
}

void TSpeedButton::SetHint(const std::wstring& hint) {
  hint_ = hint;
  if (!tooltip_) {
    tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
    // The hint text is already stored, and the next SetHint tries to create the window again.
    if (!tooltip_) return;
    TTTOOLINFOW ti{};
    // The older structure size is accepted by common controls with or without the later fields.
    ti.cbSize = TTTOOLINFOW_V1_SIZE;
    ti.uFlags = TTF_IDISHWND;  // mouse messages are relayed by WndProc
    ti.hwnd = Parent() ? Parent()->Handle() : Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(Handle());
    ti.lpszText = const_cast<wchar_t*>(hint_.c_str());
    SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    return;
  }
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V1_SIZE;
  // The window and identifier pair is how the tooltip finds the tool, so both must match those
  // given when it was added.
  ti.hwnd = Parent() ? Parent()->Handle() : Handle();
  ti.uId = reinterpret_cast<UINT_PTR>(Handle());
  ti.lpszText = const_cast<wchar_t*>(hint_.c_str());
  SendMessageW(tooltip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (tooltip_ && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    MSG m{Handle(), msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
    DWORD pos = GetMessagePos();
    // MSG carries its point in screen coordinates, unlike the client point in lp.
    m.pt = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    SendMessageW(tooltip_.get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  return TWinControl::WndProc(msg, wp, lp);
}

bool TSpeedButton::ReflectCommand(WORD code) {
  // The second press of a quick pair arrives as a double click; counting it as a click keeps fast
  // pressing from losing every other one.
  if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
    Click();
    return true;
  }
  return false;
}

bool TSpeedButton::ReflectDrawItem(DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  bool enabled = !(dis->itemState & ODS_DISABLED);
  bool pushed = down_ || (dis->itemState & ODS_SELECTED);
  TForm* form = FormOf(Handle());
  const bool dark = form && form->Scheme() == DarkScheme;
  COLORREF face = dark ? (down_ ? form->Colours().highlight : form->Colours().face)
                       : GetSysColor(down_ ? COLOR_3DLIGHT : COLOR_BTNFACE);
  UniqueBrush face_brush(CreateSolidBrush(face));
  FillRect(dc, &r, face_brush.get());
  DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const int dpi = DpiOf(Handle());
  const int w = ScaleForDpi(16, dpi), h = ScaleForDpi(15, dpi), shift = pushed ? ScaleForDpi(1, dpi) : 0;
  int x = r.left + (r.right - r.left - w) / 2 + shift;
  int y = r.top + (r.bottom - r.top - h) / 2 + shift;
  RECT glyph{x, y, x + w, y + h};
  if (Glyph && dpi == kBaseDpi) {
    Glyph(dc, glyph, enabled);
  } else if (Glyph) {
    // Drawn at its own 16 x 15 on the face, then stretched pixel for pixel.
    UniqueMemDC memory(CreateCompatibleDC(dc));
    UniqueBitmap picture(CreateCompatibleBitmap(dc, 16, 15));
    if (memory && picture) {
      SelectScope select(memory.get(), picture.get());
      RECT small{0, 0, 16, 15};
      FillRect(memory.get(), &small, face_brush.get());
      Glyph(memory.get(), small, enabled);
      const int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, x, y, w, h, memory.get(), 0, 0, 16, 15, SRCCOPY);
      SetStretchBltMode(dc, old_mode);
    }
  }
  if (dis->itemState & ODS_FOCUS) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
  return true;
}

}  // namespace ui

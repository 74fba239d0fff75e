/*
 * Wraps the system's tab, static, button, hot key, edit and combo box controls, plus an image
 * window of its own, as components with events. Constructors record bounds in design units and
 * then create the window. Notifications come back through the Reflect methods, which turn them
 * into events or supply colours and drawing, and the WndProc overrides deal with font, DPI, layout
 * and colour scheme changes. Colours are looked up from the form at the time of drawing, so a
 * control keeps no copy of the scheme. Text controls and combo boxes measure themselves again when
 * their font or DPI changes.
 */
#include "ui/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "ui/Dpi.h"

namespace ui {

namespace {

// The page colours of the form a control is on; the light scheme's where it
// is on none.
PageColours ColoursOf(HWND control) {
  if (TForm* form = FormOf(control)) return form->Colours();
  return PageColoursFor(LightScheme);
}

HBRUSH FaceBrushOf(HWND control) {
  if (TForm* form = FormOf(control)) return form->FaceBrush();
  return GetSysColorBrush(COLOR_BTNFACE);
}

// Makes a control of wrapping text as tall as its lines need in font when
// they need more than it has (a DPI change scales fonts unevenly): text
// wraps in the client width less room.
void GrowToWrappedText(HWND control, HFONT font, int room) {
  RECT client{}, window{};
  GetClientRect(control, &client);
  GetWindowRect(control, &window);
  wchar_t text[512] = {};
  // With no width left for text, or no text, there is nothing to measure. The buffer holds 511
  // characters and the terminating zero, so a longer text is measured by its beginning.
  if (client.right <= room || GetWindowTextW(control, text, 512) <= 0) return;
  WindowDC dc(control);
  SelectScope select(dc.get(), font);
  RECT needed{0, 0, client.right - room, 0};
  DrawTextW(dc.get(), text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  if (needed.bottom <= client.bottom) return;
  // The client rectangle starts at 0, so its bottom is its height and the difference is the
  // border. A window 40 high with a client height of 36 has a border of 4; text that needs 52
  // makes the window 56 high.
  const int frame = (window.bottom - window.top) - client.bottom;
  SetWindowPos(control, nullptr, 0, 0, window.right - window.left, needed.bottom + frame,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool DarkForm(HWND control) {
  TForm* form = FormOf(control);
  return form && form->Scheme() == DarkScheme;
}

// Gives a control of a system class an owner-drawn type of its own in the
// dark scheme (the system's drawing knows no dark colours where it has no
// dark theme), its usual type otherwise.
void SetTypeBits(HWND control, DWORD mask, DWORD bits) {
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  // Clears the whole type field before setting the new type, since button types are numbers within
  // the mask and not separate flags. Bits outside the mask stay as they are, and an unchanged
  // style returns below without a repaint.
  const LONG_PTR changed = (style & ~static_cast<LONG_PTR>(mask)) | bits;
  if (changed == style) return;
  SetWindowLongPtrW(control, GWL_STYLE, changed);
  InvalidateRect(control, nullptr, TRUE);
}

// Text centred in rect in the dark colours, for owner-drawn buttons and tabs.
void DrawCentred(HDC dc, const std::wstring& text, RECT rect, COLORREF colour) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

// ---- page control -----------------------------------------------------------

TPageControl::TPageControl(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(WC_TABCONTROLW, WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP, WS_EX_CONTROLPARENT,
                     parent, L"");
}

TTabSheet* TPageControl::AddPage(const std::wstring& caption) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  // The new tab's index is the page's future place in pages_. The other methods rely on this match
  // between tab number and vector index.
  int index = static_cast<int>(pages_.size());
  SendMessageW(Handle(), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
  RECT r{};
  GetClientRect(Handle(), &r);
  // With FALSE the control turns its whole client rectangle into the area left for a page, beside
  // the tabs.
  SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // The sheet takes design units and scales them itself, so the pixels just measured are converted
  // back first. If Scale(96) gives 144, a left edge of 30 pixels becomes 20 units.
  int s = Scale(96);
  auto unscale = [s](int v) { return MulDiv(v, 96, s); };
  auto* sheet = new TTabSheet(Owner(), this, unscale(r.left), unscale(r.top), unscale(r.right - r.left),
                              unscale(r.bottom - r.top));
  sheet->Caption = caption;
  pages_.push_back(sheet);
  // Asks the control which tab is current, so that a page added behind another one starts hidden.
  ShowOnly(static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)));
  return sheet;
}

TTabSheet* TPageControl::ActivePage() const {
  int index = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
  // The control answers -1 when no tab is selected, which gives a null page here.
  return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

// TCM_SETCURSEL sends no TCN_SELCHANGE to the parent, so the pages are switched here directly and
// OnChange is not raised. A page that is not in pages_ changes nothing.
void TPageControl::SetActivePage(TTabSheet* page) {
  for (int i = 0; i < PageCount(); ++i) {
    if (pages_[i] == page) {
      SendMessageW(Handle(), TCM_SETCURSEL, i, 0);
      ShowOnly(i);
    }
  }
}

void TPageControl::FitPages() {
  RECT r{};
  GetClientRect(Handle(), &r);
  SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // A window smaller than its tabs leaves a negative page area; the sizes are held at 0 or more.
  for (TTabSheet* page : pages_)
    SetWindowPos(page->Handle(), nullptr, r.left, r.top, std::max<LONG>(0, r.right - r.left),
                 std::max<LONG>(0, r.bottom - r.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TPageControl::ReflectDrawItem(DRAWITEMSTRUCT* dis) {
  TForm* form = FormOf(Handle());
  // AddPage inserts the tab before its page joins pages_. A drawing request in between carries an
  // index equal to PageCount(), and is declined rather than read past the end of the vector.
  if (!form || static_cast<int>(dis->itemID) >= PageCount()) return false;
  const PageColours& colours = form->Colours();
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  UniqueBrush fill(CreateSolidBrush(selected ? colours.highlight : colours.face));
  FillRect(dis->hDC, &dis->rcItem, fill.get());
  DrawCentred(dis->hDC, pages_[dis->itemID]->Caption, dis->rcItem, colours.text);
  return true;
}

LRESULT TPageControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == LayoutMessage()) {
    FitPages();
    return 0;
  }
  if (msg == ColourSchemeMessage()) {
    // The owner-drawn style makes the tabs arrive in ReflectDrawItem; clearing it returns them to
    // the system's drawing.
    SetTypeBits(Handle(), TCS_OWNERDRAWFIXED, DarkForm(Handle()) ? TCS_OWNERDRAWFIXED : 0);
    return 0;
  }
  if (msg == WM_ERASEBKGND && DarkForm(Handle())) {
    RECT r{};
    GetClientRect(Handle(), &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, FaceBrushOf(Handle()));
    return TRUE;
  }
  // The control handles a new size first, so its tabs are already laid out when FitPages asks for
  // the area they leave.
  LRESULT result = TWinControl::WndProc(msg, wp, lp);
  if (msg == WM_SIZE) FitPages();
  return result;
}

void TPageControl::ShowOnly(int index) {
  for (int i = 0; i < PageCount(); ++i) ShowWindow(pages_[i]->Handle(), i == index ? SW_SHOW : SW_HIDE);
}

bool TPageControl::ReflectNotify(NMHDR* header, LRESULT& result) {
  if (header->code == TCN_SELCHANGE) {
    // TCN_SELCHANGE comes after the selection has moved, so TCM_GETCURSEL gives the new tab. The
    // pages are switched before OnChange, whose handler therefore finds the new page showing.
    ShowOnly(static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)));
    if (OnChange) OnChange(this);
    result = 0;
    return true;
  }
  return false;
}

// ---- label ------------------------------------------------------------------

TLabel::TLabel(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
               int height)
    : TWinControl(owner), auto_size_(width == 0) {
  // A width of 0 makes the label size itself to its caption; another width keeps the size given.
  // auto_size_ holds that choice.
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"STATIC", WS_VISIBLE | SS_LEFT | SS_NOTIFY | SS_NOPREFIX, 0, parent, caption);
  AutoSize();
}

void TLabel::SetCaption(const std::wstring& caption) {
  SetText(caption);
  AutoSize();
}

// The label's own font is made on first use, from the name and height of the font the window has
// now. From then on font_ is what AutoSize measures with and what painting uses, so merely calling
// this method moves the label off the shared font.
TFont& TLabel::Font() {
  if (!font_) {
    font_ = std::make_unique<TFont>();
    LOGFONTW lf{};
    HFONT current = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    if (current && GetObjectW(current, sizeof lf, &lf)) {
      font_->SetName(lf.lfFaceName);
      font_->SetHeight(lf.lfHeight);
    }
  }
  return *font_;
}

void TLabel::FontChanged() {
  AutoSize();
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TLabel::AutoSize() {
  if (!auto_size_ || !Handle()) return;
  WindowDC dc(Handle());
  HFONT font = font_ ? font_->Handle() : reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  SelectScope s(dc.get(), font);
  std::wstring text = Text();
  RECT r{0, 0, 0, 0};
  // An empty caption is measured as one space, which keeps the label one line high instead of
  // letting it shrink to nothing. Without DT_WORDBREAK, new lines come from the line breaks in the
  // text alone.
  DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
  SetWindowPos(Handle(), nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TLabel::ReflectCommand(WORD code) {
  // The static control sends this notification because the constructor gave it SS_NOTIFY.
  if (code == STN_CLICKED) {
    if (OnClick) OnClick(this);
    return true;
  }
  return false;
}

HBRUSH TLabel::ReflectCtlColor(HDC dc) {
  const PageColours colours = ColoursOf(Handle());
  SetTextColor(dc, IsWindowEnabled(Handle()) ? colours.text : colours.grey_text);
  if (font_) {
    SelectObject(dc, font_->Handle());
    // The black of a default font is the page's text colour; a colour of the
    // label's own is lightened halfway to white on a dark page, where it
    // would hardly show.
    COLORREF colour = font_->Color;
    // Each channel goes halfway to 255 with integer division: RGB(128, 0, 0) becomes RGB(191, 127,
    // 127).
    if (DarkForm(Handle()))
      colour = RGB((GetRValue(colour) + 255) / 2, (GetGValue(colour) + 255) / 2, (GetBValue(colour) + 255) / 2);
    if (font_->Color != RGB(0, 0, 0)) SetTextColor(dc, colour);
  }
  SetBkMode(dc, TRANSPARENT);
  return FaceBrushOf(Handle());
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETCURSOR && hand_cursor_) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  if (msg == WM_PAINT && font_) {
    // Static controls paint with WM_GETFONT's font; give them ours.
    DefaultHandler(WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);
  }
  if (msg == WM_SETFONT) {
    // A new font from the parent (the form's, at a new DPI): our own font
    // takes its height, and an auto-sized label its text's new size.
    LRESULT result = TWinControl::WndProc(msg, wp, lp);
    LOGFONTW lf{};
    // Only the height is taken over, so a name or colour set on the label's own font survives the
    // change. A null wp stands for the system font and leaves the height alone.
    if (font_ && wp && GetObjectW(reinterpret_cast<HFONT>(wp), sizeof lf, &lf)) font_->SetHeight(lf.lfHeight);
    AutoSize();
    return result;
  }
  // At a new DPI a label of a given size that wraps its text takes as many
  // lines as the text needs now (one that shortens its text does not wrap).
  if (msg == DpiChangedMessage() && !auto_size_ && !(GetWindowLongPtrW(Handle(), GWL_STYLE) & SS_ELLIPSISMASK)) {
    GrowToWrappedText(Handle(),
                      font_ ? font_->Handle() : reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)), 0);
    return 0;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- check box and button ---------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top,
                     int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, parent, caption);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  // BM_SETCHECK sends no BN_CLICKED, so OnClick is raised below as if the user had clicked.
  // Setting the state the box already has raises nothing, which also stops a handler that writes
  // the same value back from looping.
  if (checked == Checked()) return;
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnClick) OnClick(this);
}

bool TCheckBox::ReflectCommand(WORD code) {
  // BS_AUTOCHECKBOX has the box change its own state before it notifies, so Checked() already
  // gives the new value in the handler.
  if (code == BN_CLICKED) {
    if (OnClick) OnClick(this);
    return true;
  }
  return false;
}

LRESULT TCheckBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The new font or style must be in effect before the text is measured. WM_STYLECHANGED is
  // included so that a box given BS_MULTILINE after its creation also grows.
  LRESULT result = TWinControl::WndProc(msg, wp, lp);
  // The box and its gap before the caption: 13 and 4 pixels at 96 DPI.
  if ((msg == DpiChangedMessage() || msg == WM_STYLECHANGED) && (GetWindowLongPtrW(Handle(), GWL_STYLE) & BS_MULTILINE))
    GrowToWrappedText(Handle(), reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)),
                      ScaleForDpi(17, DpiOf(Handle())));
  return result;
}

HBRUSH TCheckBox::ReflectCtlColor(HDC dc) {
  // Returning no brush leaves the light scheme to the usual drawing.
  if (!DarkForm(Handle())) return nullptr;
  const PageColours colours = ColoursOf(Handle());
  SetTextColor(dc, IsWindowEnabled(Handle()) ? colours.text : colours.grey_text);
  SetBkColor(dc, colours.face);
  return FaceBrushOf(Handle());
}

TButton::TButton(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
                 int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent, caption);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

bool TButton::ReflectDrawItem(DRAWITEMSTRUCT* dis) {
  TForm* form = FormOf(Handle());
  if (!form) return false;
  const PageColours& colours = form->Colours();
  const bool pushed = (dis->itemState & ODS_SELECTED) != 0, enabled = !(dis->itemState & ODS_DISABLED);
  RECT r = dis->rcItem;
  UniqueBrush frame(CreateSolidBrush(enabled ? colours.grey_text : colours.highlight));
  UniqueBrush fill(CreateSolidBrush(pushed ? colours.highlight : colours.face));
  // The whole rectangle is filled with the frame colour and then covered one pixel further in,
  // which leaves a one pixel border: a button of 75 x 25 gets a face of 73 x 23. The focus
  // rectangle below lies two pixels inside that face.
  FillRect(dis->hDC, &r, frame.get());
  InflateRect(&r, -1, -1);
  FillRect(dis->hDC, &r, fill.get());
  DrawCentred(dis->hDC, Text(), r, enabled ? colours.text : colours.grey_text);
  if (dis->itemState & ODS_FOCUS) {
    InflateRect(&r, -2, -2);
    DrawFocusRect(dis->hDC, &r);
  }
  return true;
}

LRESULT TButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == ColourSchemeMessage()) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
    // Remembers the system type to return to in the light scheme. BS_OWNERDRAW is not stored,
    // since a second scheme message while dark would otherwise lose the real type, such as
    // BS_DEFPUSHBUTTON.
    if ((style & BS_TYPEMASK) != BS_OWNERDRAW) type_ = style & BS_TYPEMASK;
    SetTypeBits(Handle(), BS_TYPEMASK, DarkForm(Handle()) ? BS_OWNERDRAW : type_);
    return 0;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

bool TButton::ReflectCommand(WORD code) {
  if (code == BN_CLICKED) {
    Click();
    return true;
  }
  return false;
}

// ---- hot key ----------------------------------------------------------------

THotKey::THotKey(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(HOTKEY_CLASSW, WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, parent, L"");
  // A plain key or Shift and a key would take that key from every program:
  // such a combination becomes Ctrl+Alt and the key.
  SendMessageW(Handle(), HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_ALT, 0));
}

// The low byte is the virtual key and the high byte the HOTKEYF_ modifiers, the form that Register
// and HotKeyName take. 0 means no key.
WORD THotKey::HotKey() const { return LOWORD(SendMessageW(Handle(), HKM_GETHOTKEY, 0, 0)); }

void THotKey::SetHotKey(WORD hot_key) { SendMessageW(Handle(), HKM_SETHOTKEY, hot_key, 0); }

bool THotKey::ReflectCommand(WORD code) {
  if (code == EN_CHANGE) {
    if (OnChange) OnChange(this);
    return true;
  }
  return false;
}

TGlobalHotKey TGlobalHotKey::Register(HWND window, int id, WORD hot_key, DWORD* error) {
  const BYTE mods = HIBYTE(hot_key);
  // No MOD_NOREPEAT: Wine 8 then reports the combination once only, never
  // again after the keys were released.
  UINT flags = 0;
  // The two sets of flags number Shift and Alt differently, so the byte cannot be passed on as it
  // is. Ctrl+Alt+P is 0x0650: the modifiers 0x06 become MOD_CONTROL | MOD_ALT, which is 3, and the
  // key is 0x50.
  if (mods & HOTKEYF_CONTROL) flags |= MOD_CONTROL;
  if (mods & HOTKEYF_SHIFT) flags |= MOD_SHIFT;
  if (mods & HOTKEYF_ALT) flags |= MOD_ALT;
  TGlobalHotKey result;
  if (!RegisterHotKey(window, id, flags, LOBYTE(hot_key))) {
    // The error code is read at once, before another call can replace it. The result returned has
    // no window, which marks it as holding no registration, so its Reset unregisters nothing.
    if (error) *error = GetLastError();
    return result;
  }
  result.window_ = window;
  result.id_ = id;
  result.hot_key_ = hot_key;
  return result;
}

// The source is left with a null window, so one object alone answers for the registration and it
// is not undone twice.
TGlobalHotKey::TGlobalHotKey(TGlobalHotKey&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      id_(std::exchange(other.id_, 0)),
      hot_key_(std::exchange(other.hot_key_, 0)) {}

TGlobalHotKey& TGlobalHotKey::operator=(TGlobalHotKey&& other) noexcept {
  if (this != &other) {
    // The combination held so far is released before the other one is taken over. The test for
    // self-assignment matters here, as Reset would otherwise drop the very registration being
    // moved.
    Reset();
    window_ = std::exchange(other.window_, nullptr);
    id_ = std::exchange(other.id_, 0);
    hot_key_ = std::exchange(other.hot_key_, 0);
  }
  return *this;
}

void TGlobalHotKey::Reset() {
  // A null window_ means nothing is registered, so calling Reset again is harmless. The system
  // releases a hot key only on the thread that registered it.
  if (window_) UnregisterHotKey(window_, id_);
  window_ = nullptr;
  id_ = 0;
  hot_key_ = 0;
}

std::wstring HotKeyName(WORD hot_key) {
  const UINT vk = LOBYTE(hot_key);
  const BYTE mods = HIBYTE(hot_key);
  // Modifiers without a key have no name, so the result is empty even when their bits are set.
  if (!vk) return L"";
  std::wstring name;
  if (mods & HOTKEYF_CONTROL) name += L"Ctrl+";
  if (mods & HOTKEYF_SHIFT) name += L"Shift+";
  if (mods & HOTKEYF_ALT) name += L"Alt+";
  // GetKeyNameTextW expects the layout of a key message's lParam: the scan code from bit 16 and
  // the extended flag at bit 24. That flag tells apart keys that share a scan code, such as Home
  // and the 7 of the number pad.
  LONG lparam = static_cast<LONG>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  if (mods & HOTKEYF_EXT) lparam |= 1 << 24;
  wchar_t key[64] = {};
  if (GetKeyNameTextW(lparam, key, 64) > 0) {
    name += key;
  } else {
    // No name in the layout: the virtual key's number, so that the text still
    // says which key.
    name += L"Key " + std::to_wstring(vk);
  }
  return name;
}

// ---- group box --------------------------------------------------------------

namespace {
// The frame of a group box: a BS_GROUPBOX button at the bottom of the z-order.
class TGroupFrame : public TWinControl {
 public:
  TGroupFrame(TComponent* owner, TWinControl* parent, const std::wstring& caption, int width, int height)
      : TWinControl(owner) {
    SetBounds(0, 0, width, height);
    CreateSystemWindow(L"BUTTON", WS_VISIBLE | BS_GROUPBOX, 0, parent, caption);
  }
  HBRUSH ReflectCtlColor(HDC dc) override {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColoursOf(Handle()).text);
    return FaceBrushOf(Handle());
  }
};
}  // namespace

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top,
                     int width, int height)
    : TPanel(owner, parent, left, top, width, height) {
  // The group box owns the frame as a component and deletes it in its own destructor, so no
  // pointer is kept here.
  new TGroupFrame(this, this, caption, width, height);
}

// ---- image ------------------------------------------------------------------

TImage::TImage(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  RegisterOwnClass(L"PathwickImage", 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  SetBounds(left, top, width, height);
  // SetBounds takes design units, while CreateOwnWindow is given pixels, hence the Scale calls.
  CreateOwnWindow(L"PathwickImage", WS_CHILD | WS_VISIBLE, 0, parent ? parent->Handle() : nullptr, L"", Scale(left),
                  Scale(top), Scale(width), Scale(height));
}

void TImage::SetIcon(HICON icon) {
  // The handle is stored without a copy, so the icon must stay valid for as long as the image may
  // paint it. Null shows no icon.
  icon_ = icon;
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) {
    RECT r{};
    GetClientRect(Handle(), &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, FaceBrushOf(Handle()));
    return TRUE;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    RECT client{};
    GetClientRect(Handle(), &client);
    {
      // The inner block ends the canvas before EndPaint gives the device context back. OnPaint
      // draws first, so the icon lies on top of what it painted.
      TCanvas canvas(dc);
      if (OnPaint) OnPaint(canvas, client);
      if (icon_) canvas.DrawIcon(0, 0, icon_);
    }
    EndPaint(Handle(), &ps);
    return 0;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- static text ------------------------------------------------------------

TStaticText::TStaticText(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top,
                         int width, int height, COLORREF background)
    : TWinControl(owner), background_(background), brush_(CreateSolidBrush(background)) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"STATIC", WS_VISIBLE | SS_LEFT | SS_SUNKEN | SS_NOPREFIX, 0, parent, caption);
  FitText();
}

HBRUSH TStaticText::ReflectCtlColor(HDC dc) {
  if (TForm* form = FormOf(Handle()); form && form->Scheme() == DarkScheme) {
    SetBkColor(dc, form->Colours().window);
    SetTextColor(dc, form->Colours().window_text);
    return form->WindowBrush();
  }
  // The control's own background is a fixed light colour, so it is paired with the system's
  // tooltip text colour instead of the page's. The brush belongs to the object and is reused for
  // each request.
  SetBkColor(dc, background_);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  return brush_.get();
}

void TStaticText::FitText() {
  // A text made one line high (less than two lines of 13 pixels at 96 DPI)
  // stays one line, whatever it holds.
  if (!Handle() || Height() < 26) return;
  RECT client{}, window{};
  GetClientRect(Handle(), &client);
  GetWindowRect(Handle(), &window);
  const std::wstring text = Text();
  if (text.empty() || client.right <= 0) return;
  WindowDC dc(Handle());
  SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  RECT needed{0, 0, client.right, 0};
  DrawTextW(dc.get(), text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // The control grows but does not shrink: a text that fits leaves the height alone, even after a
  // longer one had enlarged it.
  if (needed.bottom <= client.bottom) return;
  // The needed height covers the client area, so the sunken border is added back: a text of 45
  // with a border of 2 gives a window 47 high.
  const int border = (window.bottom - window.top) - client.bottom;
  SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left, needed.bottom + border,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TStaticText::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The base class goes first, so that WM_GETFONT in FitText returns the new font.
  LRESULT result = TWinControl::WndProc(msg, wp, lp);
  if (msg == WM_SETFONT || msg == DpiChangedMessage()) FitText();
  return result;
}

// ---- bevel and memo ---------------------------------------------------------

TBevel::TBevel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"STATIC", WS_VISIBLE | SS_ETCHEDHORZ, 0, parent, L"");
}

TMemo::TMemo(TComponent* owner, TWinControl* parent, const std::wstring& text, int left, int top, int width,
             int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                     WS_EX_CLIENTEDGE, parent, text);
}

// A read-only edit asks with WM_CTLCOLORSTATIC.
HBRUSH TMemo::ReflectCtlColor(HDC dc) {
  TForm* form = FormOf(Handle());
  // A null result leaves the light colours to the usual handling.
  if (!form || form->Scheme() != DarkScheme) return nullptr;
  SetBkColor(dc, form->Colours().window);
  SetTextColor(dc, form->Colours().window_text);
  return form->WindowBrush();
}

// ---- combo box --------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                                 DWORD style)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"COMBOBOX", style | WS_VISIBLE | WS_TABSTOP, 0, parent, L"");
  // The field was measured during CreateWindow, before this object could
  // answer: give it the fixed height now.
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), FieldHeight());
  AdjustDropDown();
}

// The scaled ItemHeight is a lower limit; a taller font wins with two pixels to spare. An
// ItemHeight of 16 at 144 DPI gives 24, but a font 27 pixels high makes it 29.
int TCustomComboBox::FieldHeight() const {
  int height = ScaleForDpi(ItemHeight, DpiOf(Handle()));
  if (!Handle()) return height;
  WindowDC dc(Handle());
  SelectScope font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc.get(), &tm)) height = std::max<int>(height, tm.tmHeight + 2);
  return height;
}

void TCustomComboBox::Remeasure() {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
  if (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) return;
  SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), FieldHeight());
  // A fixed list has one height for its rows, set through index 0, while a variable list needs a
  // message for each item.
  const int count = (style & CBS_OWNERDRAWVARIABLE) ? ItemCount() : 1;
  for (int i = 0; i < count; ++i) {
    int height = FieldHeight();
    // In an empty fixed list the loop still runs once, and this test keeps MeasureItem from being
    // asked about an item that does not exist.
    if (i < ItemCount()) MeasureItem(i, height);
    SendMessageW(Handle(), CB_SETITEMHEIGHT, i, std::max(1, height));
  }
  AdjustDropDown();
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TCustomComboBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = TWinControl::WndProc(msg, wp, lp);
  // The font of the window's creation comes before the object has its items.
  if ((msg == WM_SETFONT && ItemCount() > 0) || msg == DpiChangedMessage()) Remeasure();
  return result;
}

int TCustomComboBox::ItemCount() const {
  LRESULT n = SendMessageW(Handle(), CB_GETCOUNT, 0, 0);
  return n == CB_ERR ? 0 : static_cast<int>(n);
}

std::wstring TCustomComboBox::Item(int index) const {
  LRESULT n = SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
  if (n == CB_ERR || n < 0) return {};
  // The reported length leaves out the terminating zero that CB_GETLBTEXT writes, so the buffer
  // has one character more. The resize below drops it again, or empties the text when the call
  // fails.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(n == CB_ERR ? 0 : static_cast<size_t>(n));
  return text;
}

void TCustomComboBox::SetItems(const std::vector<std::wstring>& items) {
  // Redrawing is off while the list is rebuilt, so it does not flicker through each added row; the
  // InvalidateRect afterwards paints the result once. CB_RESETCONTENT also clears the selection,
  // so callers have to set ItemIndex again.
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  for (const auto& item : items) SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
  AdjustDropDown();
}

void TCustomComboBox::AddItem(const std::wstring& item) {
  SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  AdjustDropDown();
}

int TCustomComboBox::ItemIndex() const {
  LRESULT index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

// An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so OnChange is not
// raised for a change made in code.
void TCustomComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }

std::wstring TCustomComboBox::SelectedText() const {
  int index = ItemIndex();
  return index < 0 ? std::wstring() : Item(index);
}

bool TCustomComboBox::DroppedDown() const { return SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0; }

void TCustomComboBox::SetDropDownCount(int count) {
  drop_down_count_ = count;
  AdjustDropDown();
}

void TCustomComboBox::AdjustDropDown() {
  if (!Handle()) return;
  // Between one row and drop_down_count_: with a count of 8, an empty list gets 1 row, 3 items get
  // 3 and 20 items get 8.
  int rows = std::max(1, std::min(ItemCount(), drop_down_count_));
  // Version 6 of the common controls sizes the list by its own count of
  // visible entries (30 unless told) and not by the window's height.
  SendMessageW(Handle(), CB_SETMINVISIBLE, std::max(1, drop_down_count_), 0);
  // When the window's DPI is the one Scale works with, the width comes from the design width;
  // otherwise the present width is kept. The height set here covers the field and the open list
  // together: 8 rows of 20 with a scaled Height() of 24 give 8 * 20 + 24 + 2 = 186.
  const int dpi = DpiOf(Handle());
  RECT box{};
  GetWindowRect(Handle(), &box);
  SetWindowPos(Handle(), nullptr, 0, 0, dpi == Scale(kBaseDpi) ? Scale(Width()) : box.right - box.left,
               rows * FieldHeight() + ScaleForDpi(Height(), dpi) + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TCustomComboBox::ReflectCommand(WORD code) {
  switch (code) {
    case CBN_SELCHANGE:
      if (OnChange) OnChange(this);
      return true;
    case CBN_DROPDOWN:
      if (OnDropDown) OnDropDown(this);
      return true;
    default:
      return false;
  }
}

bool TCustomComboBox::ReflectMeasureItem(MEASUREITEMSTRUCT* mis) {
  int index = static_cast<int>(mis->itemID);
  int height = FieldHeight();
  // Index -1 stands for the field itself, not a list item, so it keeps FieldHeight() and
  // MeasureItem is not called.
  if (index >= 0) MeasureItem(index, height);
  mis->itemHeight = static_cast<UINT>(std::max(1, height));
  return true;
}

bool TCustomComboBox::ReflectDrawItem(DRAWITEMSTRUCT* dis) {
  TCanvas canvas(dis->hDC);
  LOGFONTW lf{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  if (font && GetObjectW(font, sizeof lf, &lf)) {
    // A new canvas does not know the control's font; its name and height are copied so that
    // DrawItem overrides write in the same face as the rest of the box.
    canvas.Font.SetName(lf.lfFaceName);
    canvas.Font.SetHeight(lf.lfHeight);
  }
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const PageColours colours = ColoursOf(Handle());
  canvas.BrushColor = selected ? colours.highlight : colours.window;
  canvas.Font.Color = selected ? colours.highlight_text : colours.window_text;
  int index = static_cast<int>(dis->itemID);
  // With nothing selected the item number is -1, and the field gets its background alone.
  if (index < 0)
    canvas.FillRect(dis->rcItem);
  else
    DrawItem(index, dis->rcItem, dis->itemState, canvas);
  // The focus rectangle is drawn by inverting pixels, so it has to come after the item's own
  // drawing.
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(dis->hDC, &dis->rcItem);
  return true;
}

// By default the height passed in stays as it is; an override changes it through the reference.
void TCustomComboBox::MeasureItem(int, int&) {}

void TCustomComboBox::DrawItem(int index, const RECT& rect, UINT, TCanvas& canvas) {
  // The colours were chosen by ReflectDrawItem from the selected state. An override that does not
  // fill the rectangle leaves old pixels behind its text.
  canvas.FillRect(rect);
  canvas.TextOut(rect.left + 2, rect.top, Item(index));
}

}  // namespace ui

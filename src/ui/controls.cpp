/*
 * Builds the standard controls on TWinControl. Constructors store their 96-DPI bounds first and
 * then create the window, because CreateSystemWindow sizes it from those stored values. What the
 * user does comes back as a notification to the parent window, which reflects it to the control's
 * ReflectCommand or ReflectNotify; these call the event if one is set. Colours travel the same way
 * through ReflectCtlColor, whose brush the system paints with. The page control keeps a list of
 * sheets in tab order and shows the one whose tab is selected.
 */
#include "ui/controls.h"

#include <commctrl.h>

namespace ui {

// ---- page control -----------------------------------------------------------

TPageControl::TPageControl(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the controls inside the sheets, and
  // WS_CLIPCHILDREN keeps the tab control from painting over them.
  CreateSystemWindow(WC_TABCONTROLW, WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP, WS_EX_CONTROLPARENT,
                     parent, L"");
}

TTabSheet* TPageControl::AddPage(const std::wstring& caption) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  // The new tab goes last, so a tab's index equals its sheet's index in pages_; the other methods
  // rely on that.
  int index = static_cast<int>(pages_.size());
  SendMessageW(Handle(), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
  RECT r{};
  GetClientRect(Handle(), &r);
  // With FALSE the message turns the control's whole client rectangle into the area left for a
  // page below the tabs.
  SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // Scale(96) is the system DPI itself. The rectangle is in pixels but the sheet takes 96-DPI
  // values: at 144 DPI a left of 30 becomes 20, which scales back to 30.
  int s = Scale(96);
  auto unscale = [s](int v) { return MulDiv(v, 96, s); };
  auto* sheet = new TTabSheet(Owner(), this, unscale(r.left), unscale(r.top), unscale(r.right - r.left),
                              unscale(r.bottom - r.top));
  sheet->Caption = caption;
  pages_.push_back(sheet);
  // Showing by the control's own selection keeps a newly added sheet hidden unless its tab is the
  // selected one.
  ShowOnly(static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)));
  return sheet;
}

TTabSheet* TPageControl::ActivePage() const {
  int index = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
  // The index is -1 when no tab is selected, which gives null.
  return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  for (int i = 0; i < PageCount(); ++i) {
    if (pages_[i] == page) {
      // TCM_SETCURSEL sends no TCN_SELCHANGE, so the sheets are switched by hand and OnChange
      // stays silent. A page not in the list changes nothing.
      SendMessageW(Handle(), TCM_SETCURSEL, i, 0);
      ShowOnly(i);
    }
  }
}

void TPageControl::ShowOnly(int index) {
  for (int i = 0; i < PageCount(); ++i) ShowWindow(pages_[i]->Handle(), i == index ? SW_SHOW : SW_HIDE);
}

bool TPageControl::ReflectNotify(NMHDR* header, LRESULT& result) {
  if (header->code == TCN_SELCHANGE) {
    // The selection has already moved when TCN_SELCHANGE arrives. The sheets are switched before
    // OnChange, so its handler finds the new page shown.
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
  SetBounds(left, top, width, height);
  // Without SS_NOTIFY a static control sends no STN_CLICKED and OnClick would not be raised.
  // SS_NOPREFIX shows an ampersand as it is.
  CreateSystemWindow(L"STATIC", WS_VISIBLE | SS_LEFT | SS_NOTIFY | SS_NOPREFIX, 0, parent, caption);
  AutoSize();
}

void TLabel::SetCaption(const std::wstring& caption) {
  SetText(caption);
  AutoSize();
}

TFont& TLabel::Font() {
  // Made at the first call, starting from the name and height of the font in use. From then on the
  // label paints and measures with font_ and takes its text colour from it.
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

void TLabel::AutoSize() {
  if (!auto_size_ || !Handle()) return;
  WindowDC dc(Handle());
  HFONT font = font_ ? font_->Handle() : reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  SelectScope s(dc.get(), font);
  std::wstring text = Text();
  RECT r{0, 0, 0, 0};
  // An empty caption is measured as a space, so the label keeps the height of a line. DT_NOPREFIX
  // matches the control's SS_NOPREFIX, so ampersands are measured as they are drawn.
  DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
  // The measured size is already in pixels and goes to the window unscaled; Width() and Height()
  // still give the values passed to SetBounds.
  SetWindowPos(Handle(), nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TLabel::ReflectCommand(WORD code) {
  if (code == STN_CLICKED) {
    if (OnClick) OnClick(this);
    return true;
  }
  return false;
}

HBRUSH TLabel::ReflectCtlColor(HDC dc) {
  if (font_) {
    SelectObject(dc, font_->Handle());
    SetTextColor(dc, font_->Color);
  }
  // The text is drawn without a background of its own, so the returned brush shows behind it. A
  // system colour brush belongs to the system and must not be deleted.
  SetBkMode(dc, TRANSPARENT);
  return GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Returning TRUE ends the message here; passed on, default handling would set the cursor again.
  if (msg == WM_SETCURSOR && hand_cursor_) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  // The font goes straight to the class procedure, with FALSE for no redraw, so that painting does
  // not ask for another paint.
  if (msg == WM_PAINT && font_) {
    // Static controls paint with WM_GETFONT's font; give them ours.
    DefaultHandler(WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- check box and button ---------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top,
                     int width, int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  // BS_AUTOCHECKBOX flips the state before BN_CLICKED is sent, so an OnClick handler reads the new
  // value from Checked().
  CreateSystemWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, parent, caption);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  // Setting the state it already has raises nothing, so a handler that sets the same value again
  // does not recurse.
  if (checked == Checked()) return;
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // BM_SETCHECK sends no BN_CLICKED, so the event is raised here, once.
  if (OnClick) OnClick(this);
}

bool TCheckBox::ReflectCommand(WORD code) {
  if (code == BN_CLICKED) {
    if (OnClick) OnClick(this);
    return true;
  }
  return false;
}

TButton::TButton(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top, int width,
                 int height)
    : TWinControl(owner) {
  SetBounds(left, top, width, height);
  CreateSystemWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent, caption);
}

void TButton::Click() {
  // Calls the handler directly, with no window message, so it also works while the button is
  // disabled.
  if (OnClick) OnClick(this);
}

bool TButton::ReflectCommand(WORD code) {
  if (code == BN_CLICKED) {
    Click();
    return true;
  }
  return false;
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
    return GetSysColorBrush(COLOR_BTNFACE);
  }
};
}  // namespace

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent, const std::wstring& caption, int left, int top,
                     int width, int height)
    : TPanel(owner, parent, left, top, width, height) {
  // The frame fills the box from its top left corner. Controls placed in the box are its siblings,
  // children of the panel, so their notifications go to the panel and not to the frame.
  new TGroupFrame(this, this, caption, width, height);
}

// ---- image ------------------------------------------------------------------

TImage::TImage(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  // A class background given as a system colour must be the colour index plus one, since a null
  // brush would mean no background.
  RegisterOwnClass(L"PathwickImage", 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  SetBounds(left, top, width, height);
  // CreateOwnWindow takes pixels, so the bounds are scaled here, while SetBounds stores them
  // unscaled.
  CreateOwnWindow(L"PathwickImage", WS_CHILD | WS_VISIBLE, 0, parent ? parent->Handle() : nullptr, L"", Scale(left),
                  Scale(top), Scale(width), Scale(height));
}

void TImage::SetIcon(HICON icon) {
  icon_ = icon;
  // TRUE erases the background, so nothing of the previous icon remains. The icon is drawn at each
  // WM_PAINT and must stay valid for as long as it is set.
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    RECT client{};
    GetClientRect(Handle(), &client);
    {
      // The inner block ends the canvas before EndPaint gives up the device context it draws on.
      // The icon comes after OnPaint and so lies on top.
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
}

HBRUSH TStaticText::ReflectCtlColor(HDC dc) {
  // The background colour fills the cells behind the characters and the brush the rest, so both
  // use the same colour. The brush is a member because the system paints with it after this
  // returns and does not free it.
  SetBkColor(dc, background_);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  return brush_.get();
}

}  // namespace ui

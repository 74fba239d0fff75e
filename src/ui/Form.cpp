#include "ui/Form.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/Dpi.h"

namespace ui {
namespace {
const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
const DWORD kSizeableStyle = WS_THICKFRAME | WS_MAXIMIZEBOX;
const DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// The negative height asks for a character height: 11 pixels at 96 DPI, 22 at 192.
HFONT FormFont(int dpi) {
  return CreateFontW(-ScaleForDpi(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
  return TRUE;
}

// Each window of the tree, parents before their children.
void SendToTree(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  SendMessageW(window, msg, wp, lp);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    SendToTree(child, msg, wp, lp);
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The keys held with a mouse message (its wParam), Alt read from the keyboard.
TShiftState MouseShift(WPARAM wp) {
  TShiftState shift = 0;
  if (wp & MK_SHIFT) shift |= ssShift;
  if (wp & MK_CONTROL) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}
}  // namespace

void TAnchorLayout::Add(HWND parent, HWND child, unsigned anchors, int dpi) {
  RECT client{}, r{};
  GetClientRect(parent, &client);
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  std::erase_if(entries_, [child](const Entry& e) { return e.child == child; });
  entries_.push_back({child, anchors, client.right - r.right, client.bottom - r.bottom, dpi});
}

void TAnchorLayout::Layout(HWND parent, int dpi) const {
  RECT client{};
  GetClientRect(parent, &client);
  for (const Entry& e : entries_) {
    if (!IsWindow(e.child) || !(e.anchors & (akRight | akBottom))) continue;
    RECT r{};
    GetWindowRect(e.child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    RECT placed = r;
    if (e.anchors & akRight) {
      placed.right = client.right - MulDiv(e.right, dpi, e.dpi);
      placed.left = (e.anchors & akLeft) ? r.left : placed.right - (r.right - r.left);
      placed.right = std::max(placed.right, placed.left);
    }
    if (e.anchors & akBottom) {
      placed.bottom = client.bottom - MulDiv(e.bottom, dpi, e.dpi);
      placed.top = (e.anchors & akTop) ? r.top : placed.bottom - (r.bottom - r.top);
      placed.bottom = std::max(placed.bottom, placed.top);
    }
    if (!EqualRect(&placed, &r))
      SetWindowPos(e.child, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

UINT LayoutMessage() {
  static const UINT message = RegisterWindowMessageW(L"PathwickLayout");
  return message;
}

UINT ColourSchemeMessage() {
  static const UINT message = RegisterWindowMessageW(L"PathwickColourScheme");
  return message;
}

TForm* FormOf(HWND window) {
  HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
  return root ? dynamic_cast<TForm*>(TWinControl::FromHandle(root)) : nullptr;
}

int DpiOf(HWND window) {
  if (TForm* form = FormOf(window)) return form->Dpi();
  return WindowDpi(window);
}

TForm::TForm(TComponent* owner, const std::wstring& caption, int client_width, int client_height) : TWinControl(owner) {
  RegisterOwnClass(L"PathwickForm", CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), Application().Icon());
  // Scale() is the system DPI's: the sizes below are made for it.
  dpi_ = Scale(kBaseDpi);
  font_.reset(FormFont(dpi_));
  RECT r{0, 0, Scale(client_width), Scale(client_height)};
  AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  SetBounds(0, 0, client_width, client_height);
  CreateOwnWindow(L"PathwickForm", kFormStyle, kFormExStyle, Application().Handle(), caption, CW_USEDEFAULT,
                  CW_USEDEFAULT, r.right - r.left, r.bottom - r.top);
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  colours_ = PageColoursFor(scheme_);
  RemakeBrushes();
  // Made on a monitor of another DPI than the system's: at that DPI's size.
  if (int dpi = WindowDpi(Handle()); dpi != dpi_) {
    RECT placed{};
    GetWindowRect(Handle(), &placed);
    RECT sized{0, 0, ScaleForDpi(client_width, dpi), ScaleForDpi(client_height, dpi)};
    AdjustWindowRectEx(&sized, kFormStyle, FALSE, kFormExStyle);
    ScaleToDpi(dpi, RECT{placed.left, placed.top, placed.left + sized.right - sized.left,
                         placed.top + sized.bottom - sized.top});
  }
  FitToWorkArea();
}

SIZE TForm::WindowSizeFor(int client_width, int client_height) const {
  RECT r{0, 0, client_width, client_height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void TForm::FitToWorkArea(bool only_when_larger) {
  const RECT work = WorkAreaOf(Handle());
  RECT r{};
  GetWindowRect(Handle(), &r);
  const int w = std::min<int>(r.right - r.left, work.right - work.left);
  const int h = std::min<int>(r.bottom - r.top, work.bottom - work.top);
  if (only_when_larger && w == r.right - r.left && h == r.bottom - r.top) return;
  const int x = std::clamp<int>(r.left, work.left, work.right - w);
  const int y = std::clamp<int>(r.top, work.top, work.bottom - h);
  if (x != r.left || y != r.top || w != r.right - r.left || h != r.bottom - r.top)
    SetWindowPos(Handle(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOnWorkArea() {
  const RECT work = WorkAreaOf(Handle());
  RECT r{};
  GetWindowRect(Handle(), &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - w) / 2,
               work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitToWorkArea();
}

void TForm::SetSizeable(int min_width, int min_height) {
  min_client_ = SIZE{min_width, min_height};
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  if ((style & kSizeableStyle) == kSizeableStyle) return;
  // The client keeps its size: the thicker frame goes outside it.
  RECT client{}, window{};
  GetClientRect(Handle(), &client);
  GetWindowRect(Handle(), &window);
  SetWindowLongPtrW(Handle(), GWL_STYLE, style | kSizeableStyle);
  const SIZE size = WindowSizeFor(client.right, client.bottom);
  SetWindowPos(Handle(), nullptr, window.left, window.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  FitToWorkArea();
}

SIZE TForm::ClientSizeAt96() const {
  RECT client{};
  GetClientRect(Handle(), &client);
  return SIZE{MulDiv(client.right, kBaseDpi, dpi_), MulDiv(client.bottom, kBaseDpi, dpi_)};
}

void TForm::SetClientSizeAt96(int width, int height) {
  RECT window{};
  GetWindowRect(Handle(), &window);
  const SIZE size = WindowSizeFor(ScaleForDpi(width, dpi_), ScaleForDpi(height, dpi_));
  SetWindowPos(Handle(), nullptr, window.left, window.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  FitToWorkArea();
}

void TForm::Anchor(TWinControl* child, unsigned anchors) {
  if (child && child->Handle()) anchors_.Add(Handle(), child->Handle(), anchors, dpi_);
}

void TForm::FitContents() {
  std::vector<HWND> children;
  EnumChildWindows(Handle(), &CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) SendMessageW(child, DpiChangedMessage(), dpi_, dpi_);
  SendToTree(Handle(), LayoutMessage(), 0, 0);
}

void TForm::RemakeBrushes() {
  face_brush_.reset(CreateSolidBrush(colours_.face));
  window_brush_.reset(CreateSolidBrush(colours_.window));
}

void TForm::SetColourScheme(ColourScheme scheme) {
  scheme_ = scheme;
  colours_ = PageColoursFor(scheme);
  // The old brushes go only once every window has the new ones.
  UniqueBrush old_face = std::move(face_brush_), old_window = std::move(window_brush_);
  RemakeBrushes();
  // The system's dark themes of its controls, where it has them.
  std::vector<HWND> children;
  EnumChildWindows(Handle(), &CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpiW(name, L"ComboBox") == 0)
      FollowDarkControlTheme(child, scheme, L"DarkMode_CFD");
    else if (lstrcmpiW(name, L"Button") == 0 || lstrcmpiW(name, L"Edit") == 0 || lstrcmpiW(name, WC_TABCONTROLW) == 0)
      FollowDarkControlTheme(child, scheme);
  }
  SendToTree(Handle(), ColourSchemeMessage(), static_cast<WPARAM>(scheme), 0);
  RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm::ScaleToDpi(int dpi, const RECT& window) {
  const int old_dpi = dpi_;
  dpi_ = dpi;
  // Every descendant's place is read before any moves: a parent that lays
  // out its children when resized is then overruled by the same scaling.
  std::vector<HWND> children;
  EnumChildWindows(Handle(), &CollectChild, reinterpret_cast<LPARAM>(&children));
  RECT client_before{};
  GetClientRect(Handle(), &client_before);
  std::vector<std::pair<HWND, RECT>> places;
  for (HWND child : children) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    places.push_back({child, r});
  }
  SetWindowPos(Handle(), nullptr, window.left, window.top, window.right - window.left, window.bottom - window.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The client area keeps its size scaled by the new DPI over the old,
  // whatever the frame measures at either DPI (a system that keeps the frame
  // of the old DPI would otherwise take the difference from the client).
  RECT client{};
  GetClientRect(Handle(), &client);
  // A sizeable form comes back to at least its least size (a huge DPI may
  // have made it smaller to fit the work area).
  const int dx = std::max(MulDiv(client_before.right, dpi, old_dpi), ScaleForDpi(min_client_.cx, dpi)) - client.right,
            dy = std::max(MulDiv(client_before.bottom, dpi, old_dpi), ScaleForDpi(min_client_.cy, dpi)) - client.bottom;
  if (dx || dy)
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Moved onto the work area only when it is larger: a form dragged across
  // monitors stays where the system put it.
  FitToWorkArea(true);
  UniqueFont old_form_font = std::move(font_);
  font_.reset(FormFont(dpi));
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  std::map<HWND, UniqueFont> old_scaled = std::move(scaled_fonts_);
  scaled_fonts_.clear();
  for (const auto& [child, r] : places) {
    auto scale = [&](LONG v) { return MulDiv(v, dpi, old_dpi); };
    int left = scale(r.left), top = scale(r.top);
    SetWindowPos(child, nullptr, left, top, scale(r.right) - left, scale(r.bottom) - top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    if (!font) continue;
    if (font == old_form_font.get()) {
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
      continue;
    }
    // A font of the child's own: the same face at the new DPI.
    LOGFONTW face{};
    if (!GetObjectW(font, sizeof face, &face)) continue;
    face.lfHeight = MulDiv(face.lfHeight, dpi, old_dpi);
    face.lfWidth = MulDiv(face.lfWidth, dpi, old_dpi);
    UniqueFont scaled(CreateFontIndirectW(&face));
    if (!scaled) continue;
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(scaled.get()), TRUE);
    scaled_fonts_[child] = std::move(scaled);
  }
  // What the places do not hold, then the anchored children for the size
  // the form has now (the places above are the old size's, scaled).
  for (HWND child : children) SendMessageW(child, DpiChangedMessage(), dpi, old_dpi);
  SendToTree(Handle(), LayoutMessage(), 0, 0);
  // The old fonts go only now that no child has them selected.
}

TForm::~TForm() {
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

// One handler per message: a second registration replaces the first.
void TForm::SetMessageHandler(UINT msg, std::function<void(TMessage&)> handler) { handlers_[msg] = std::move(handler); }

void TForm::Show() {
  if (!shown_once_) {
    shown_once_ = true;
    CentreOnWorkArea();
  }
  WindowState = TWindowState::Normal;
  ShowWindow(Handle(), SW_SHOWNORMAL);
  SetForegroundWindow(Handle());
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

bool TForm::RaiseEvent(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_DRAWITEM:
      if (!OnDrawItem || !OnDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lp))) return false;
      result = TRUE;
      return true;
    case WM_MEASUREITEM:
      if (!OnMeasureItem || !OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return false;
      result = TRUE;
      return true;
    case WM_INITMENUPOPUP:
      if (!OnInitMenuPopup) return false;
      OnInitMenuPopup(reinterpret_cast<HMENU>(wp), LOWORD(lp), HIWORD(lp) != 0);
      return true;
    case WM_MENUCHAR:
      if (!OnMenuChar) return false;
      result = OnMenuChar(static_cast<wchar_t>(LOWORD(wp)), HIWORD(wp), reinterpret_cast<HMENU>(lp));
      return true;
    case WM_MENURBUTTONUP:
      if (!OnMenuRButtonUp) return false;
      OnMenuRButtonUp(reinterpret_cast<HMENU>(lp), static_cast<UINT>(wp));
      return true;
    case WM_COMMAND:
      // lParam names the control of a notification; a menu's has none.
      if (lp || !OnMenuCommand) return false;
      OnMenuCommand(LOWORD(wp));
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!OnMouseDown) return false;
      OnMouseDown(this, msg == WM_LBUTTONDOWN ? TMouseButton::Left : TMouseButton::Right, MouseShift(wp),
                  GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_HOTKEY:
      if (!OnHotKey) return false;
      OnHotKey(static_cast<int>(wp));
      return true;
    case WM_QUERYENDSESSION: {
      if (!OnQueryEndSession) return false;
      bool can_end = true;
      OnQueryEndSession(can_end);
      result = can_end ? TRUE : FALSE;
      return true;
    }
    case WM_ENDSESSION:
      if (!OnEndSession) return false;
      OnEndSession(wp != 0);
      return true;
    case WM_SETTINGCHANGE:
      if (!OnSettingChange) return false;
      OnSettingChange(static_cast<UINT>(wp), reinterpret_cast<const wchar_t*>(lp));
      return true;
    case WM_SYSCOLORCHANGE:
      if (!OnSysColorChange) return false;
      OnSysColorChange();
      return true;
    case WM_SHOWWINDOW:
      if (!OnShow) return false;
      OnShow(wp != 0);
      result = DefaultHandler(msg, wp, lp);
      return true;
    case WM_EXITSIZEMOVE:
      if (!OnSizeMoveEnd) return false;
      OnSizeMoveEnd();
      result = DefaultHandler(msg, wp, lp);
      return true;
    default: return false;
  }
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (auto it = handlers_.find(msg); it != handlers_.end()) {
    TMessage m{msg, wp, lp, 0};
    it->second(m);
    return m.Result;
  }
  if (LRESULT result = 0; RaiseEvent(msg, wp, lp, result)) return result;
  if (msg == LayoutMessage()) {
    anchors_.Layout(Handle(), dpi_);
    return 0;
  }
  switch (msg) {
    case WM_SIZE: anchors_.Layout(Handle(), dpi_); break;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, face_brush_.get());
      return TRUE;
    }
    case WM_GETMINMAXINFO: {
      if (!min_client_.cx && !min_client_.cy) break;
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const SIZE least = WindowSizeFor(ScaleForDpi(min_client_.cx, dpi_), ScaleForDpi(min_client_.cy, dpi_));
      // The minimum too fits the work area, at any DPI.
      const RECT work = WorkAreaOf(Handle());
      info->ptMinTrackSize.x = std::min<LONG>(least.cx, work.right - work.left);
      info->ptMinTrackSize.y = std::min<LONG>(least.cy, work.bottom - work.top);
      return 0;
    }
    case WM_CLOSE: {
      bool can_close = true;
      if (OnCloseQuery) OnCloseQuery(this, can_close);
      if (can_close) {
        if (Application().MainForm() == this)
          Application().Terminate();
        else
          Hide();
      }
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      int dpi = HIWORD(wp);
      if (suggested && dpi > 0 && dpi != dpi_) ScaleToDpi(dpi, *suggested);
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE && Application().MainForm() == this) {
        Application().Minimize();
        return 0;
      }
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

TPanel::TPanel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height) : TWinControl(owner) {
  RegisterOwnClass(L"PathwickPanel", 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  SetBounds(left, top, width, height);
  const int dpi = parent ? DpiOf(parent->Handle()) : Scale(kBaseDpi);
  CreateOwnWindow(L"PathwickPanel", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  parent ? parent->Handle() : nullptr, L"", ScaleForDpi(left, dpi), ScaleForDpi(top, dpi),
                  ScaleForDpi(width, dpi), ScaleForDpi(height, dpi));
}

void TPanel::Anchor(TWinControl* child, unsigned anchors) {
  if (child && child->Handle()) anchors_.Add(Handle(), child->Handle(), anchors, DpiOf(Handle()));
}

LRESULT TPanel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE || msg == LayoutMessage()) {
    anchors_.Layout(Handle(), DpiOf(Handle()));
    if (msg != WM_SIZE) return 0;
  }
  if (msg == WM_ERASEBKGND) {
    if (TForm* form = FormOf(Handle())) {
      RECT r{};
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, form->FaceBrush());
      return TRUE;
    }
  }
  return TWinControl::WndProc(msg, wp, lp);
}

}  // namespace ui

#include "ui/Form.h"

#include <windowsx.h>

#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/Dpi.h"

namespace ui {
namespace {
const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
const DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

HFONT FormFont(int dpi) {
  return CreateFontW(-ScaleForDpi(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
  return TRUE;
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
  // Made on a monitor of another DPI than the system's: at that DPI's size.
  if (int dpi = WindowDpi(Handle()); dpi != dpi_) {
    RECT placed{};
    GetWindowRect(Handle(), &placed);
    RECT sized{0, 0, ScaleForDpi(client_width, dpi), ScaleForDpi(client_height, dpi)};
    AdjustWindowRectEx(&sized, kFormStyle, FALSE, kFormExStyle);
    ScaleToDpi(dpi, RECT{placed.left, placed.top, placed.left + sized.right - sized.left,
                         placed.top + sized.bottom - sized.top});
  }
}

void TForm::ScaleToDpi(int dpi, const RECT& window) {
  const int old_dpi = dpi_;
  dpi_ = dpi;
  // Every descendant's place is read before any moves: a parent that lays
  // out its children when resized is then overruled by the same scaling.
  std::vector<HWND> children;
  EnumChildWindows(Handle(), &CollectChild, reinterpret_cast<LPARAM>(&children));
  std::vector<std::pair<HWND, RECT>> places;
  for (HWND child : children) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    places.push_back({child, r});
  }
  SetWindowPos(Handle(), nullptr, window.left, window.top, window.right - window.left, window.bottom - window.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The client area keeps its size at 96 DPI scaled, whatever the frame
  // measures at either DPI (a system that keeps the frame of the old DPI
  // would otherwise take the difference from the client).
  RECT client{};
  GetClientRect(Handle(), &client);
  const int dx = ScaleForDpi(Width(), dpi) - client.right, dy = ScaleForDpi(Height(), dpi) - client.bottom;
  if (dx || dy)
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  // The old fonts go only now that no child has them selected.
}

TForm::~TForm() {
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TForm::SetMessageHandler(UINT msg, std::function<void(TMessage&)> handler) { handlers_[msg] = std::move(handler); }

void TForm::Show() {
  if (!shown_once_) {
    shown_once_ = true;
    RECT r{}, work{};
    GetWindowRect(Handle(), &r);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  switch (msg) {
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
  CreateOwnWindow(L"PathwickPanel", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  parent ? parent->Handle() : nullptr, L"", Scale(left), Scale(top), Scale(width), Scale(height));
}

}  // namespace ui

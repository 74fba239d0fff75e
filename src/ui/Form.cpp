#include "ui/Form.h"

#include "ui/Application.h"

namespace ui {
namespace {
const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
const DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
}  // namespace

TForm::TForm(TComponent* owner, const std::wstring& caption, int client_width, int client_height)
    : TWinControl(owner) {
  RegisterOwnClass(L"PathwickForm", CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), Application().Icon());
  font_.reset(CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
  RECT r{0, 0, Scale(client_width), Scale(client_height)};
  AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  SetBounds(0, 0, client_width, client_height);
  CreateOwnWindow(L"PathwickForm", kFormStyle, kFormExStyle, Application().Handle(), caption, CW_USEDEFAULT,
                  CW_USEDEFAULT, r.right - r.left, r.bottom - r.top);
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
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

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (auto it = handlers_.find(msg); it != handlers_.end()) {
    TMessage m{msg, wp, lp, 0};
    it->second(m);
    return m.Result;
  }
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
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE && Application().MainForm() == this) {
        Application().Minimize();
        return 0;
      }
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

TPanel::TPanel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(owner) {
  RegisterOwnClass(L"PathwickPanel", 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  SetBounds(left, top, width, height);
  CreateOwnWindow(L"PathwickPanel", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  parent ? parent->Handle() : nullptr, L"", Scale(left), Scale(top), Scale(width), Scale(height));
}

}  // namespace ui

/*
 * Ties the main form, a window without size that owns the task bar button, and the message loop
 * together. Initialize makes that window, and system commands on its button come back through its
 * WndProc into Minimize and Restore, while a request to close it is passed on to the main form.
 * Both methods change minimized_ before they raise their notification, so a handler sees the new
 * state. Run shows or minimises the main form and then loops; HandleException sends a text to the
 * log sink first and to the error box second.
 */
#include "ui/Application.h"

#include "ui/Errors.h"
#include "ui/Form.h"
#include "ui/Menu.h"

namespace ui {

// The hidden top-level window whose task bar button stands for the program.
// It has no size, so showing it shows nothing but the button.
class TApplication::AppWindow : public TWinControl {
 public:
  explicit AppWindow(TApplication& app) : TWinControl(nullptr), app_(app) {
    RegisterOwnClass(L"PathwickApplication", 0, nullptr, app.Icon());
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    CreateOwnWindow(L"PathwickApplication", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                    0, nullptr, app.Title(), (work.left + work.right) / 2, (work.top + work.bottom) / 2, 0, 0);
  }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_SYSCOMMAND:
        // The system uses the low four bits of wp itself: SC_MINIMIZE (0xF020) may arrive as
        // 0xF022, and would miss its case without the mask.
        switch (wp & 0xFFF0) {
          case SC_MINIMIZE:
            app_.Minimize();
            return 0;
          case SC_RESTORE:
            app_.Restore();
            return 0;
          case SC_CLOSE:
            if (app_.MainForm()) SendMessageW(app_.MainForm()->Handle(), WM_CLOSE, 0, 0);
            return 0;
        }
        break;
      case WM_CLOSE:
        if (app_.MainForm()) SendMessageW(app_.MainForm()->Handle(), WM_CLOSE, 0, 0);
        return 0;
      case WM_QUERYENDSESSION:
        return TRUE;
      case kAfterPopupMessage:  // nothing to do here
        return 0;
    }
    return TWinControl::WndProc(msg, wp, lp);
  }

 private:
  TApplication& app_;
};

TApplication::TApplication() = default;

// The window is made without an owning component, so it has to be deleted here.
TApplication::~TApplication() { delete window_; }

void TApplication::Initialize(int icon_resource_id) {
  if (window_) return;
  icon_ = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_resource_id), IMAGE_ICON, 32, 32, LR_SHARED));
  if (!icon_) icon_ = LoadIconW(nullptr, IDI_APPLICATION);
  // The window's constructor reads Icon(), so icon_ must be set before this line.
  window_ = new AppWindow(*this);
}

HWND TApplication::Handle() const { return window_ ? window_->Handle() : nullptr; }

void TApplication::SetTitle(const std::wstring& title) {
  title_ = title;
  if (window_) window_->SetText(title);
}

void TApplication::Minimize() {
  if (main_form_) main_form_->Hide();
  if (Handle()) ShowWindow(Handle(), HideButtonWhenMinimized ? SW_HIDE : SW_MINIMIZE);
  minimized_ = true;
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  // Without a preceding Minimize nothing happens: the form is not shown and OnRestore is not
  // raised.
  if (!minimized_) return;
  if (Handle()) ShowWindow(Handle(), SW_RESTORE);
  minimized_ = false;
  if (main_form_) main_form_->Show();
  if (OnRestore) OnRestore(this);
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::Run() {
  // Minimising runs the tray icon's hook, which may fail to add the icon
  // (the shell not ready yet at logon): report it and run the loop anyway.
  try {
    if (main_form_) {
      if (main_form_->WindowState == TWindowState::Minimized) {
        Minimize();
      } else {
        if (Handle()) ShowWindow(Handle(), SW_SHOWNA);
        main_form_->Show();
      }
    }
  } catch (const std::exception& e) {
    HandleException(e);
  }
  MSG msg;
  // GetMessageW gives 0 for the quit message and -1 for an error; comparing with > 0 ends the loop
  // on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  terminated_ = true;
}

void TApplication::HandleException(const std::exception& e, bool show) {
  std::wstring text = ExceptionText(e);
  // A sink that fails must not stop the report from being shown.
  if (OnReport) {
    try {
      OnReport(text);
    } catch (const std::exception&) {
    }
  }
  if (show) ShowError(text);
}

void TApplication::ShowError(const std::wstring& text) {
  if (OnShowException) {
    OnShowException(text);
    return;
  }
  // A hidden form cannot serve as the visible owner of the box, so the application window takes
  // its place.
  HWND owner = main_form_ && main_form_->Visible() ? main_form_->Handle() : Handle();
  MessageBoxW(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

TApplication& Application() {
  static TApplication app;
  return app;
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut off. The buffer then doubles, 260
    // to 520 characters and so on, until the path and its terminating zero fit.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace ui

#pragma once
// The application object: the hidden application window that owns the task
// bar button, minimise and restore with their two notification slots, the
// message loop, Terminate, and the error box that shows every exception that
// escapes an event or message handler.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "ui/Window.h"

namespace ui {

class TForm;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates the application window, with the program's icon resource as its
  // icon. Called once by the program entry (and by test fixtures) before any
  // form is made.
  void Initialize(int icon_resource_id);

  HWND Handle() const;  // the application window
  HICON Icon() const { return icon_; }  // the main icon resource, 32 x 32 (shared, never destroyed)

  void SetTitle(const std::wstring& title);
  const std::wstring& Title() const { return title_; }

  TForm* MainForm() const { return main_form_; }
  void SetMainForm(TForm* form) { main_form_ = form; }

  // Minimising hides the settings window, raises OnMinimize and minimises
  // the application window (its task bar button), or hides it while
  // HideButtonWhenMinimized is true; restoring shows it in its normal state
  // and raises OnRestore. Sender is this object.
  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }
  std::function<void(TApplication*)> OnMinimize;
  std::function<void(TApplication*)> OnRestore;
  // Set while a notification icon stands for the minimised program (the tray
  // icon component keeps it): the button then goes at once, never shown
  // minimised first, which a window manager may carry out after the hiding.
  bool HideButtonWhenMinimized = false;

  // Posts the quit request; the loop ends after the current message.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows the main form (or minimises, when its window state says so) and runs
  // the message loop until Terminate.
  void Run();

  // Reports an exception: its text goes to OnReport (the program's log, when
  // it keeps one), then into the error box unless show is false (the session
  // is ending, no one is there to read it). Tests set OnShowException to see
  // the text instead of a modal box.
  void HandleException(const std::exception& e, bool show = true);
  std::function<void(const std::wstring&)> OnShowException;
  // The error box alone (or OnShowException), for a text already reported or
  // one that adds to the report what the user is to know.
  void ShowError(const std::wstring& text);
  // Every reported text, shown or not; set by the program, never by this layer.
  std::function<void(const std::wstring&)> OnReport;

 private:
  class AppWindow;
  AppWindow* window_ = nullptr;
  HICON icon_ = nullptr;
  std::wstring title_;
  TForm* main_form_ = nullptr;
  bool minimized_ = false;
  bool terminated_ = false;
};

// The one application object of the process.
TApplication& Application();

// The running executable's full path, however long; empty when the system
// gives none.
std::wstring ExecutablePath();

}  // namespace ui

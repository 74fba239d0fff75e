#pragma once
// The fixture of the tray icon tests: a component whose shell calls are
// recorded (and accepted or refused at will), an event log, and an
// application that is restored again after every test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tray/TrayIcon.h"
#include "ui/Application.h"

using ui::ssAlt;
using ui::ssCtrl;
using ui::ssShift;
using ui::TMouseButton;
using ui::TShiftState;

struct ShellCall {
  DWORD message;
  NOTIFYICONDATAW data;
};

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplication();
    TTrayIcon::ShellNotifyIcon = [this](DWORD message, NOTIFYICONDATAW* data) {
      calls.push_back({message, *data});
      return accept ? TRUE : FALSE;
    };
  }

  void TearDown() override {
    tray.reset();
    TTrayIcon::ShellNotifyIcon = nullptr;
    TTrayIcon::WindowsMajorVersion = nullptr;
    ResetApplication();
  }

  // Back to the start state of the test process: not minimised, the
  // application window hidden, no handlers in its slots.
  static void ResetApplication() {
    auto& app = ui::Application();
    app.OnMinimize = nullptr;
    app.OnRestore = nullptr;
    if (app.Minimized()) app.Restore();
    ShowWindow(app.Handle(), SW_HIDE);
  }

  TTrayIcon& MakeTray() {
    tray = std::make_unique<TTrayIcon>(nullptr);
    return *tray;
  }

  // Every event of the component logged by name, with the button and shift
  // state where the event has them.
  void LogEvents() {
    auto button = [](TMouseButton b) { return b == TMouseButton::Left ? std::string("L") : std::string("R"); };
    tray->OnClick = [this](ui::TComponent* s) { Log(s, "click"); };
    tray->OnDblClick = [this](ui::TComponent* s) { Log(s, "dblclick"); };
    tray->OnMouseDown = [this, button](ui::TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
      Log(s, "down " + button(b), sh, x, y);
    };
    tray->OnMouseUp = [this, button](ui::TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
      Log(s, "up " + button(b), sh, x, y);
    };
    tray->OnRightClick = [this, button](ui::TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
      Log(s, "rightclick " + button(b), sh, x, y);
    };
    tray->OnMouseMove = [this](ui::TComponent* s, TShiftState sh, int x, int y) { Log(s, "move", sh, x, y); };
  }

  void Log(ui::TComponent* sender, const std::string& what, TShiftState shift = 0, int x = 0, int y = 0) {
    EXPECT_EQ(sender, tray.get()) << what;
    events.push_back(what);
    shifts.push_back(shift);
    points.push_back(POINT{x, y});
  }

  LRESULT SendCallback(UINT mouse_message) {
    return SendMessageW(tray->HiddenWindow(), TrayCallbackMessage, 0, mouse_message);
  }

  int Count(DWORD message) const {
    int n = 0;
    for (const auto& c : calls) n += c.message == message;
    return n;
  }

  static bool AppWindowVisible() { return IsWindowVisible(ui::Application().Handle()) != FALSE; }

  std::unique_ptr<TTrayIcon> tray;
  std::vector<ShellCall> calls;
  bool accept = true;
  std::vector<std::string> events;
  std::vector<TShiftState> shifts;
  std::vector<POINT> points;
};

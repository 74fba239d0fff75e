#pragma once
// A timer of the user-interface thread. Its ticks arrive as WM_TIMER on a
// hidden message-only window of its own, so they are handled wherever the
// thread handles messages (its loop, an open menu, a modal box) and cost
// nothing in between. Killed with the object.

#include <windows.h>

#include <functional>

#include "ui/Component.h"
#include "ui/Handles.h"

namespace ui {

class TTimer : public TComponent {
 public:
  // Must be made on the thread whose messages carry the ticks. Disabled at
  // first.
  explicit TTimer(TComponent* owner = nullptr, UINT interval_ms = 1000);
  ~TTimer() override;

  UINT Interval() const { return interval_; }
  // Restarts the count when enabled.
  void SetInterval(UINT interval_ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Raised once per tick. An exception that escapes it goes to the
  // application's error box.
  std::function<void(TTimer* sender)> OnTimer;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Arm();

  UniqueWindow window_;
  UINT interval_;
  bool enabled_ = false;
};

}  // namespace ui

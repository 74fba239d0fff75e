#pragma once
// The mouse and keyboard-state types that controls and components use in
// their events.

#include <functional>

namespace ui {

class TComponent;

enum class TMouseButton { Left, Right };
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TComponent* sender)>;
using TMouseEvent = std::function<void(TComponent* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TComponent* sender, TShiftState shift, int x, int y)>;

}  // namespace ui

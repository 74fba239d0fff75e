/*
 * Keeps one process-wide atomic count, so threads need no lock.
 */
#include "ui/Handles.h"

namespace ui {
namespace {
std::atomic<long> g_live_gui_objects{0};
}
long LiveGuiObjects() { return g_live_gui_objects.load(); }
void CountGuiObject(long delta) { g_live_gui_objects += delta; }
}  // namespace ui

// Scaffolding until the shell routines land.
#include "shell/Varkel_ShellRoutines.h"

namespace {
HWND g_owner = nullptr;
}
HWND ShellOwnerWindow() { return g_owner; }
void SetShellOwnerWindow(HWND hwnd) { g_owner = hwnd; }

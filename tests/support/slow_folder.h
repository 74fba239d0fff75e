#pragma once
// A real shell folder, slowed down: every display name waits first. For tests
// of what runs while a walk of the folder goes on (the shell still answers
// every call).

#include <windows.h>
#include <shlobj.h>

#include "ui/Com.h"

namespace testsupport {

// folder itself, with each GetDisplayNameOf taking ms_per_name longer.
ui::ComPtr<IShellFolder> SlowedFolder(const ui::ComPtr<IShellFolder>& folder, DWORD ms_per_name);

}  // namespace testsupport

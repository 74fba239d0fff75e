#pragma once
// "Make a taskbar menu…" of the Links page's menu: the shortcut that opens a
// folder as a menu (shell/TaskbarShortcut.h), for the folder the page names,
// or, when it names none, for a folder the user picks with the system's
// folder picker. Runs on the user-interface thread; a refusal or a failure
// shows one message, a cancel does nothing.

#include <windows.h>

#include <functional>
#include <string>

#include "shell/ShellRoutines.h"

// Makes the shortcut for folder (a file-system path), or, with folder empty,
// for the folder picked. The shortcut's path, or empty.
std::wstring MakeTaskbarMenuFor(HWND owner, const std::wstring& folder);

// The system's folder picker (IFileOpenDialog with FOS_PICKFOLDERS), titled
// for the command: the absolute list of the folder picked, null when the
// user cancelled. Raises ui::OleError when it cannot be shown.
UniquePidl PickFolderWithDialog(HWND owner);
// The picker MakeTaskbarMenuFor asks; the system's unless one was set (a
// test's). An empty one puts the system's back.
using TFolderPicker = std::function<UniquePidl(HWND owner)>;
void SetTaskbarMenuFolderPicker(TFolderPicker picker);

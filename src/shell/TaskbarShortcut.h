#pragma once
// The shortcut that opens a folder's menu: Pathwick.exe with the switch
// /menu "<folder>", which the user pins to the taskbar (a program cannot pin
// anything itself). The folder is named by its parsing name, the one name
// the shell's parser takes back for any folder: a file-system path, or
// "::{CLSID}" (and below it) for a virtual folder. The shortcut carries the
// folder's own icon, so that the pinned button looks like the folder, and a
// description that says what it does.
//
// Making one is three steps: TaskbarShortcutFor works out what the shortcut
// holds (it raises ui::Error, in the user's words, for a folder that cannot
// be named on a command line), the save dialog asks where it goes (starting
// at the Desktop, proposing the folder's name), and WriteShortcutFields
// writes it. MakeTaskbarMenuShortcut runs the three for the menus' and the
// pages' commands on the user-interface thread.

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>

#include "shell/ShellRoutines.h"

// What a folder's shortcut holds, and the file name it proposes.
struct TTaskbarShortcut {
  std::wstring FolderName;   // as the shell shows it: "Projects"
  std::wstring ParsingName;  // "C:\Users\me\Projects", "::{20D04FE0-...}"
  std::wstring FileName;     // "Projects menu.lnk"
  TShortcutFields Link;
};

// The file name proposed for a folder's shortcut: its name and " menu.lnk",
// every character a file name cannot hold (controls, <>:"/\|?*) replaced by
// "_", blanks and dots trimmed from both ends of the name (a name that ends
// in either names another file on Windows). "Folder menu.lnk" for a name
// with nothing left.
std::wstring TaskbarShortcutFileName(const std::wstring& folder_name);

// The application identity of a folder's shortcut: one per folder, so that
// each folder's shortcut is pinned as a button of its own (the taskbar takes
// shortcuts of one program with one identity for one button, and would pin
// only the first). No blanks, at most 128 characters, the same for the same
// folder (names compared without regard to case).
std::wstring TaskbarMenuAppId(const std::wstring& parsing_name);

// The full path of the running program's executable.
std::wstring ThisProgramPath();

// The shortcut that has exe open the folder child of parent (its list
// relative to parent) as a menu. Raises ui::Error with the user's text when
// the folder gives no parsing name, or one with a quotation mark (a path
// never holds one; the command line could not quote it).
TTaskbarShortcut TaskbarShortcutFor(IShellFolder* parent, const ITEMIDLIST* child, const std::wstring& exe);
// The same for a folder by its absolute list.
TTaskbarShortcut TaskbarShortcutFor(const ITEMIDLIST* absolute, const std::wstring& exe);

// What the save dialog is asked.
struct TShortcutSaveRequest {
  HWND Owner = nullptr;
  std::wstring FileName;     // proposed
  std::wstring StartFolder;  // the Desktop's path
};
// Where the user chose to save: a full file-system path, empty when the
// dialog was cancelled. Raises ui::OleError when the dialog cannot be shown.
using TShortcutSaveChooser = std::function<std::wstring(const TShortcutSaveRequest&)>;
// The system's save dialog (IFileSaveDialog): file type "Shortcut (*.lnk)",
// the name proposed, the overwrite prompt on, an existing shortcut chosen as
// a file (not followed to its target), file-system places only.
std::wstring ChooseShortcutFileWithDialog(const TShortcutSaveRequest& request);
// The chooser MakeTaskbarMenuShortcut asks; the system's dialog unless one
// was set (a test's). An empty one puts the system's dialog back.
void SetShortcutSaveChooser(TShortcutSaveChooser chooser);

// "Make a taskbar menu…": works out the folder's shortcut, asks where it goes
// and writes it there (".lnk" added to a name chosen without it). A refusal
// or a failure (the dialog, the write) shows one message that says why;
// a cancel does nothing. The path written, or empty.
std::wstring MakeTaskbarMenuShortcut(HWND owner, IShellFolder* parent, const ITEMIDLIST* child);
std::wstring MakeTaskbarMenuShortcut(HWND owner, const ITEMIDLIST* absolute);
// The same for a folder by its path; a path that names nothing the shell
// parses is reported, by name.
std::wstring MakeTaskbarMenuShortcutOfPath(HWND owner, const std::wstring& folder);

// The caption of the command, in every menu that offers it.
inline constexpr wchar_t kMakeTaskbarMenuCaption[] = L"Make a taskbar menu\u2026";

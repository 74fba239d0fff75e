#pragma once
// Helpers the tests share: fixture folders, message pumping, the open popup
// menu and keyboard input into it, screenshots, captured error boxes, and the
// real Pathwick.exe as a child process.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/ShellRoutines.h"

namespace testsupport {

// The absolute identifier list of a file-system path, parsed by the desktop
// folder itself (not through the routines under test); null when it fails.
UniquePidl ParseAbsolute(const std::wstring& path);

// A fresh folder under the temporary folder, removed with everything in it
// when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::wstring& prefix = L"pw");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return path_; }
  // Full path of a name inside the folder.
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
  // Creates a subfolder (and its parents) and returns its full path.
  std::wstring MakeDir(const std::wstring& relative);
  // Creates a file with the given bytes and attributes; returns its full path.
  std::wstring MakeFile(const std::wstring& relative, const std::string& content = "x",
                        DWORD attributes = FILE_ATTRIBUTE_NORMAL);

 private:
  std::wstring path_;
};

// Removes a folder tree; true when it is gone.
bool RemoveTree(const std::wstring& path);
// Removes everything inside a folder (whatever the attributes) and keeps the
// folder itself, which a watcher may be watching.
void EmptyFolder(const std::wstring& path);

// The whole content of a file (shared for reading with every other opener);
// empty when it cannot be opened.
std::string ReadFileBytes(const std::wstring& path);
// A shortcut file pointing at target, made through the shell's link object;
// true once it is saved.
bool WriteShortcut(const std::wstring& file, const std::wstring& target);

// A click of the left button at the centre of a window, as the mouse makes it.
void ClickAt(HWND window);

// Handles the thread's messages for about ms milliseconds.
void PumpMessages(int ms);
// Handles messages until cond() holds or timeout_ms passes; returns cond().
bool WaitFor(const std::function<bool()>& cond, int timeout_ms = 5000);
// Waits until the thread of a window of another thread (or process) has
// taken every message posted to it before this call out of its queue and
// handled it: a message sent behind them is answered only when that thread
// looks at its queue again. True when it answered every time; false at once
// when the window is gone (as after a key that closes a menu).
bool WaitHandled(HWND window, int timeout_ms = 5000);

// Whether a thread (of any process) is in a menu's modal loop.
bool InMenuLoop(DWORD thread_id);
// Whether a rectangle of the screen shows a dialog-like window: many colours,
// the dialog face in part of it (frame, tabs, buttons) and lines of text.
bool ShowsDialogWindow(const RECT& area);
// What a reading of the screen shows, for a failure's message.
std::string Described(const RECT& area);

// The visible popup menu window ("#32768") of this thread, or null.
HWND FindOpenPopupMenu(DWORD thread_id = GetCurrentThreadId());
// All visible popup menu windows of the thread, outermost first.
std::vector<HWND> OpenPopupMenus(DWORD thread_id = GetCurrentThreadId());
// The menu shown by a popup menu window (MN_GETHMENU).
HMENU PopupMenuHandle(HWND popup);
// A key press into the open menu (WM_KEYDOWN / WM_KEYUP to its window).
void SendMenuKey(UINT vk);

// Runs the steps one after another on a timer of this thread, each after
// delay_ms, so that they run inside a modal loop (an open popup menu)
// started after this call. Steps run until one returns false or all ran.
class TimerScript {
 public:
  explicit TimerScript(std::vector<std::function<bool()>> steps, int delay_ms = 150);
  ~TimerScript();
  bool Done() const { return next_ >= steps_.size(); }
  size_t StepsRun() const { return next_; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
};

// What the display shows inside a rectangle (screen coordinates), read from
// the screen's device context.
class ScreenPixels {
 public:
  explicit ScreenPixels(const RECT& area);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  // The colour at (x, y) of the rectangle.
  COLORREF At(int x, int y) const;
  // How many different colours it shows.
  size_t Colours() const;
  // The colour most of its pixels have.
  COLORREF Commonest() const;
  // Pixels whose every channel is within tolerance of colour's.
  int CountNear(COLORREF colour, int tolerance = 48) const;
  // Rows holding at least min_pixels such pixels.
  int RowsWith(COLORREF colour, int min_pixels = 1, int tolerance = 48) const;
  // Pixels differing from another reading of the same size.
  int CountDiffering(const ScreenPixels& other) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<DWORD> pixels_;  // 0x00RRGGBB, top row first
};
// A window's rectangle on the screen.
RECT ScreenRect(HWND window);
// Waits until a window's rectangle shows at least min_colours colours
// (something drawn in it, not only its background).
bool WaitPainted(HWND window, size_t min_colours = 3, int timeout_ms = 5000);
// The ink of a popup menu of this program: rows of its items (between top
// and bottom, screen coordinates) that show the text colour against a
// background of the menu colour. The icons column is left out.
int MenuTextRows(HWND popup, COLORREF text, COLORREF background);

// Saves what the display shows into <build>/screenshots/<name>.bmp (the test
// script converts them to PNG). Returns the path, or empty on failure.
std::wstring SaveScreenshot(const std::wstring& name);

// While alive, the application's error box is not shown: its texts are kept.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  const std::vector<std::wstring>& Messages() const { return messages_; }

 private:
  std::vector<std::wstring> messages_;
};

// The built Pathwick.exe (next to the tests' folder).
std::wstring PathwickExe();
// The Windows path of a file in the source tree.
std::wstring SourcePath(const std::wstring& relative);

// A child process, ended (if still running) when the object goes.
class ChildProcess {
 public:
  ChildProcess(const std::wstring& exe, const std::wstring& args = L"");
  ~ChildProcess();
  DWORD Pid() const { return pi_.dwProcessId; }
  HANDLE Process() const { return pi_.hProcess; }
  bool Running() const;
  // Waits for the end; true when it ended in time.
  bool WaitExit(int timeout_ms);
  DWORD ExitCode() const;
  // Top-level windows of the process, with their class names.
  std::vector<HWND> Windows(bool visible_only = false) const;
  HWND FindWindowOfClass(const std::wstring& class_name, bool visible_only = false) const;

 private:
  PROCESS_INFORMATION pi_{};
};

std::wstring ClassName(HWND hwnd);
std::wstring WindowText(HWND hwnd);

// Visible top-level windows of any process whose title contains part (without
// regard to case), such as the window of a program the shell started.
std::vector<HWND> WindowsTitled(const std::wstring& part);
// Closes them (WM_CLOSE) and waits until none is left; true when none is.
bool CloseWindowsTitled(const std::wstring& part, int timeout_ms = 5000);

// Explorer's option to hide the extensions of known file types, set to hide
// (or to show) for the life of the object, the value before put back (the
// shell reads the option at each name it gives).
class HiddenExtensions {
 public:
  explicit HiddenExtensions(bool hide = true);
  ~HiddenExtensions();
  HiddenExtensions(const HiddenExtensions&) = delete;
  HiddenExtensions& operator=(const HiddenExtensions&) = delete;

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
};

// Handles this thread's messages until a message it posts to itself now comes
// out of the queue: every message posted to the thread or its windows before
// the call (by any thread) has then been handled. Timers and painting, which
// the queue gives out after posted messages, are not covered. True when it
// came within timeout_ms.
bool WaitPostedHandled(int timeout_ms = 5000);

// Waits, handling messages, until every running process of the executable
// exe_name (a file name such as L"notepad.exe") shows a visible top-level
// window, or has ended; true when all do (also when there is none).
bool WaitProcessesShowWindows(const std::wstring& exe_name, int timeout_ms = 5000);

// Handles the thread's messages until count of them for which match holds
// have been dispatched (each one handled when it counts), or timeout_ms
// passes; true when they were.
bool WaitDispatched(const std::function<bool(const MSG&)>& match, int count = 1, int timeout_ms = 5000);

// The Unix path of a Windows one, as Wine's kernel32 names it; empty when
// not under Wine.
std::wstring UnixPathOf(const std::wstring& path);
// Runs a Unix program (Wine starts one from its Unix path), then waits until
// done() holds: Wine hands a Unix program no process of its own to wait for.
bool RunUnixProgram(std::wstring command, const std::function<bool()>& done);
// A Unix symbolic link named link_name in folder, pointing at target, made
// with the system's ln (Wine's CreateSymbolicLinkW makes none) and removed
// with rm (Wine deletes no link to a folder).
bool MakeUnixLink(const std::wstring& folder, const std::wstring& link_name, const std::wstring& target);
bool RemoveUnixLink(const std::wstring& folder, const std::wstring& link_name);

}  // namespace testsupport

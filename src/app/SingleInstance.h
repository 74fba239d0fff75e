#pragma once
// One Pathwick per user session, and the command line that acts on it.
//
// The instance is marked by a named mutex in the session's namespace. The
// process that creates it owns it while it starts up and releases it (keeping
// the name alive) once its main form takes hand-overs: a later start that
// finds the name waits on the mutex, so it never looks for a window that is
// not there yet. After the wait it hands its action to the running instance:
// it finds the main form's window, lets it come to the front, and sends it the
// hand-over message with the action. The form answers at once with
// kHandOverAnswer and runs the action from its queue (see
// TMainForm::WMHandOver), so the later start is never held by an open menu or
// a message box of the running one.
//
// A mutex abandoned by an instance that died while starting goes to the
// waiting process, which then becomes the instance itself.
//
// An instance that ends gives up its place first (InstanceLock::Leave): it
// clears the ready event and releases the mutex before it waits for the shell
// to take its icon away, and answers no hand-over from then on. A start in
// the meantime becomes the instance at once, instead of handing its action
// to a program that is going.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/Handles.h"

namespace app {

// What the command line asks for. For a running instance a plain start means
// "show the settings window"; with none running it starts into the tray.
// FolderMenu is "/menu <folder>": that folder's menu.
enum class Action { Start = 0, Settings = 1, Menu = 2, Exit = 3, FolderMenu = 4 };

struct CommandLine {
  Action action = Action::Start;
  std::wstring folder;  // the folder of FolderMenu, as given
  std::wstring error;   // why the command line is refused; empty when it is not
};

// The arguments after the program's name. One switch at most: "/menu",
// "/settings" or "/exit", in any case, with "/" or "-" in front; "/menu" may
// be followed by a folder (IsMenuFolderForm), and by nothing else.
CommandLine ParseArguments(const std::vector<std::wstring>& args);
// Whether text names a folder in a form "/menu <folder>" takes: a full path
// ("C:\x", "\\server\share"), a shell: name ("shell:Downloads") or a
// parsing name ("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"). A relative path
// is refused: the running copy's working folder is not the asker's.
bool IsMenuFolderForm(const std::wstring& text);
// This process's arguments, without the program's name.
std::vector<std::wstring> ProcessArguments();

// The exit code of a refused command line, and of a start whose running
// instance did not answer.
constexpr int kExitRefused = 2;
constexpr int kExitNoAnswer = 3;
// The exit code of a process ended by a fault that nothing handled (see
// ui/ErrorLog.h, InstallCrashHandler): its instance lock goes with it.
constexpr int kExitCrashed = 4;

// The registered message of the hand-over: WPARAM the action code (Settings,
// Menu or Exit; a folder menu comes as WM_COPYDATA, kFolderMenuCopyTag),
// LPARAM 0 from another process, kHandOverRun when the form runs the action
// from its own queue.
UINT HandOverMessage();
constexpr LPARAM kHandOverRun = 1;
constexpr LRESULT kHandOverAnswer = 0x5057;  // "PW"

class InstanceLock {
 public:
  // Takes the session's instance mutex, waiting up to wait_ms for an instance
  // that is still starting.
  explicit InstanceLock(const std::wstring& name = DefaultName(), DWORD wait_ms = 5000);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Whether another instance holds the name: this process hands over.
  bool OtherRunning() const { return other_running_; }
  // The instance is ready for hand-overs: later starts stop waiting. The
  // mutex stays held until the instance ends.
  void Ready();
  // No instance answered a hand-over: this process becomes the instance when
  // the other one has ended meanwhile (its mutex is free); true then. A
  // running instance that does not answer keeps its place.
  bool TakeOver();
  // The instance ends: later starts no longer hand over to it but take its
  // place, also while it is still leaving the screen. Called on the thread
  // that made the lock.
  void Leave();
  // Whether the instance this process found is still there to take a
  // hand-over: it has not left (the ready event is still set).
  bool OtherStillReady() const;

  static std::wstring DefaultName();

 private:
  void Own();

  ui::UniqueKernelHandle mutex_;
  ui::UniqueKernelHandle ready_;
  bool owned_ = false;
  bool other_running_ = false;
};

// The hand-over of a folder menu carries the folder's name: WM_COPYDATA
// with this tag and the name, with its terminating zero, as its data. The
// main form answers it with kHandOverAnswer, as the hand-over message.
constexpr ULONG_PTR kFolderMenuCopyTag = 0x50574D46;  // "PWMF"

// Asks the running instance's main form for the action (a plain start asks
// for the settings window; FolderMenu carries folder); true when one
// answered within timeout_ms. With found, nothing is sent once that
// instance has left (InstanceLock::Leave).
bool HandOver(Action action, const InstanceLock* found = nullptr, DWORD timeout_ms = 3000,
              const std::wstring& folder = std::wstring());

}  // namespace app

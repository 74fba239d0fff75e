#pragma once
// TDesktopWatcher keeps the tray menu's top level in step with the desktop:
// a folder or file added to, removed from or renamed on the Desktop, or a
// drive plugged in or taken out, rebuilds the top level (TTrayMenu::
// BuildRootMenu) without a restart or Apply.
//
// It hears of changes two ways, since neither is enough alone:
//   - the shell's change notifications on the Desktop and My Computer,
//     delivered as a message to the form's window (what Explorer and other
//     shell-aware programs send, drives and media included);
//   - a folder watcher (ui/FolderWatcher.h) on each of the Desktop's
//     file-system folders, the user's and the common one: a folder made
//     there by a program that tells the shell nothing, or from outside
//     Windows, raises no shell notification on every system.
//
// A burst of changes gives one rebuild: the first change starts a one-shot
// timer of kCoalesceMs, and whatever else comes before it fires is folded in.
// The rebuild waits for an open tray menu to close (DeferUntilMenuClosed), so
// the items of a menu on screen are never destroyed under it, and however
// many changes come while it is open, one rebuild follows it.
//
// Made, used and destroyed on the user-interface thread. The form and the
// menu engine outlive it.

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/FolderWatcher.h"
#include "ui/Form.h"
#include "ui/Timer.h"

class TTrayMenu;

class TDesktopWatcher {
 public:
  // The message the shell's notifications arrive with on the form's window.
  static constexpr UINT kNotifyMessage = WM_APP + 0x20;
  // Changes closer together than this give one rebuild.
  static constexpr UINT kCoalesceMs = 100;
  // How often a desktop folder that cannot be watched is tried again.
  static constexpr UINT kRetryIntervalMs = 5000;

  // Routes kNotifyMessage of form to this object; nothing is watched before
  // Start.
  TDesktopWatcher(ui::TForm& form, TTrayMenu& menu);
  // Stop; no rebuild is asked for from then on, also not one already waiting
  // for the tray menu to close.
  ~TDesktopWatcher();
  TDesktopWatcher(const TDesktopWatcher&) = delete;
  TDesktopWatcher& operator=(const TDesktopWatcher&) = delete;

  // Registers for the shell's notifications and starts the folder watchers
  // (after the first build of the top level: a change from then on is seen).
  void Start();
  // Deregisters, stops the folder watchers and the pending timer.
  void Stop();

  // For tests: whether the shell registration is in place, the folders
  // watched, and the number of rebuilds done so far.
  bool Registered() const;
  std::vector<std::wstring> WatchedFolders() const;
  int Rebuilds() const { return rebuilds_; }

 private:
  struct Shared;

  void Notified(WPARAM wp, LPARAM lp);
  bool TouchesTopLevel(const ITEMIDLIST* pidl) const;
  void Changed();
  void CoalesceTick();
  void RebuildNow();

  ui::TForm& form_;
  TTrayMenu& menu_;
  std::shared_ptr<Shared> shared_;
  std::vector<std::wstring> desktop_dirs_;
  std::vector<std::unique_ptr<ui::TFolderWatcher>> folder_watchers_;
  ui::TTimer coalesce_timer_;
  bool rebuild_pending_ = false;  // a rebuild waits for the tray menu to close
  int rebuilds_ = 0;
};

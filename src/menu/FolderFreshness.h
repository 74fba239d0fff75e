#pragma once
// Whether a filled folder submenu still shows its folder as it is, and the
// change watchers on the folders whose submenus are on screen
// (menu/FolderFiller.h uses both).
//
// Stamps. A fill records its folder's last write time before it walks the
// folder (TFolderStamp); a folder's last write time moves whenever an entry
// is made, deleted or renamed in it, so the next opening of its submenu
// compares it with the stamp and reads the folder again only when they
// differ. Only local file-system folders have a stamp: a virtual folder
// (Control Panel, My Computer, the Desktop's merged view) and a network
// folder cannot tell, and are read again at each opening of the tray menu.
//
// Watches. While a folder's submenu is on screen, a ui::TFolderWatcher
// waits on its change notification. A change only marks the folder changed;
// a timer of the user-interface thread (kPeriodMs) runs while anything is
// watched and hands the changed folders to its owner in one go, so a storm
// of changes costs one refresh per period.

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/FolderWatcher.h"
#include "ui/Timer.h"

// A folder's last write time when its walk was taken; Known is false for a
// folder that cannot tell.
struct TFolderStamp {
  bool Known = false;
  FILETIME LastWrite{};
  bool Same(const TFolderStamp& other) const {
    return Known && other.Known && LastWrite.dwLowDateTime == other.LastWrite.dwLowDateTime &&
           LastWrite.dwHighDateTime == other.LastWrite.dwHighDateTime;
  }
};

// The path of the folder absolute names when it is a local file-system folder
// whose last write time tells of changes of its entries; empty for any other
// (no path, the Desktop, a network folder).
std::wstring StampablePath(const ITEMIDLIST* absolute);
// The folder's last write time now; not Known when it cannot be read.
TFolderStamp StampOf(const std::wstring& path);

// Change watchers on folders, keyed by the folder item's command identifier.
// Made, used and destroyed on the user-interface thread.
class TOpenFolderWatches {
 public:
  // How often the changes seen are handed over.
  static constexpr UINT kPeriodMs = 300;

  TOpenFolderWatches();
  ~TOpenFolderWatches();
  TOpenFolderWatches(const TOpenFolderWatches&) = delete;
  TOpenFolderWatches& operator=(const TOpenFolderWatches&) = delete;

  // Starts watching path for key, unless key is watched already.
  void Watch(UINT key, const std::wstring& path);
  bool Watching(UINT key) const { return entries_.count(key) != 0; }
  // The keys watched.
  std::vector<UINT> Keys() const;
  // Whether key's folder changed since its watch started or since ClearChange.
  bool Changed(UINT key) const;
  void ClearChange(UINT key);
  // Stops watching key; Clear stops every watch.
  void Drop(UINT key);
  void Clear();

  // Runs on each tick of the timer, which runs while something is watched.
  std::function<void()> OnTick;
  // The ticks so far, for tests that wait for a tick to have passed.
  int Ticks() const { return ticks_; }

 private:
  struct Entry {
    std::unique_ptr<ui::TFolderWatcher> Watcher;
    bool Changed = false;
  };
  std::map<UINT, Entry> entries_;
  ui::TTimer timer_;
  int ticks_ = 0;
};

#pragma once
// The folder submenus of the tray menu, filled when they open
// (menu/FolderFiller.cpp): the first fill of a folder item, the reads that
// outlast their wait (TFolderReads, menu/FolderReader.h), the "There is
// more..." continuations, the walks kept for them (TFolderItem::Kept,
// menu/KeptListing.h) and the type-ahead jumps over the entries no submenu
// shows (menu/FolderJumps.cpp).
//
// The filler knows the tray menu M (to find an item by its command
// identifier once a read has ended, and whether M is on screen), the options
// it is handed (held by reference: the fills read them as they are at the
// time) and its host, which says how many entries a submenu holds, makes the
// filled items owner-drawn and runs an object's click. It owns the folder
// reads; the kept walks are the folder items' own.
//
// Freshness. Every opening of a folder submenu shows the folder as it is
// then. A filled folder item whose folder can tell (a local file-system
// folder, menu/FolderFreshness.h) is filled anew, as a first fill through
// the worker's read, when its folder's last write time has moved since its
// stamp; an unchanged one is shown as it was, without a read. A folder that
// cannot tell is filled anew at its first opening in each opening of the
// tray menu. While a folder submenu is on screen a change watcher waits on
// its folder (Watches(), started when the submenu fills or opens, dropped
// when it has closed or the tray menu opens again or closes); the changes
// seen are handed over once per TOpenFolderWatches::kPeriodMs, and a changed
// submenu that is the innermost one on screen, with no item's context menu
// open and no read of its own under way, is refilled in place: closed and
// opened again by posted keys (as an ended read is shown), its highlighted
// entry highlighted again by its caption.

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "menu/FolderFreshness.h"
#include "menu/FolderReader.h"
#include "menu/KeptListing.h"
#include "menu/MenuItems.h"
#include "menu/TypeAhead.h"
#include "options/Options.h"
#include "ui/Menu.h"
#include "ui/Timer.h"

class TFolderFillerHost {
 public:
  // The most entries a submenu shows, "There is more..." items included.
  virtual int MaxItems() = 0;
  // Makes item's descendants owner-drawn, after a fill.
  virtual void MakeOwnerDrawn(ui::TMenuItem* item) = 0;
  // A click on an item the filler made.
  virtual void MenuItemObjectClick(ui::TMenuItem* sender) = 0;
  // Whether an item's context menu is open: a refresh of a submenu on screen
  // waits until it has closed.
  virtual bool ItemContextMenuOpen() { return false; }
  // The folder item whose entries are the top level of M (a folder's menu),
  // which owns the top level's continuations and their walk; null for the
  // tray menu.
  virtual TFolderItem* RootFolder() { return nullptr; }

 protected:
  ~TFolderFillerHost() = default;
};

class TFolderFiller {
 public:
  TFolderFiller(TFolderFillerHost& host, ui::TPopupMenu& M, const TOptionsType& options);
  ~TFolderFiller();
  TFolderFiller(const TFolderFiller&) = delete;
  TFolderFiller& operator=(const TFolderFiller&) = delete;

  // The folder reads of folder items whose read outlasted its wait, keyed by
  // the item's command identifier; tests replace its reader.
  TFolderReads& Reads() { return reads_; }
  // Whether item's read outlasted its wait and is still known (running, or
  // ended and not yet taken).
  bool Reading(const ui::TMenuItem* item) const { return reads_.Has(item->Command()); }

  // Fills a folder item's or a continuation's submenu when it opens; nothing
  // for one already filled.
  void Fill(ui::TMenuItem* item);
  void FillContinuation(TContinuationItem* item);
  // A new opening of the tray menu: continuations a jump redirected go back
  // where they started, and the reads that ended while the user was
  // elsewhere in the last opening are dropped (the next opening reads anew).
  void MenuOpening();
  // The tray menu has closed: the watches of its submenus stop.
  void MenuClosed();

  // Whether the openings of filled submenus check their folders and watch
  // them; off only to measure what an opening costs without (benchmarks).
  bool FollowChanges = true;
  // The change watchers of the folder submenus on screen.
  TOpenFolderWatches& Watches() { return watches_; }
  // How many times a submenu on screen has been refilled in place after a
  // change of its folder.
  int Refreshes() const { return refreshes_; }

  // Type-ahead over the whole folder of a folder submenu or a continuation.
  // FindOffScreen looks for wanted among the entries of item's folder that
  // item's submenu does not show, from the one after the last it shows on,
  // round to the first; nothing when the folder keeps no walk (every entry
  // is then on screen somewhere). kind says how wanted is looked for in each
  // name: a prefix by the walk's order (a few captions asked of the shell),
  // a word's start or any part by the names the walk keeps, each entry's
  // caption asked only where the match reaches past its name's extension.
  struct TOffScreenMatch {
    TKeptListing* kept = nullptr;
    size_t first = 0;  // position in the shown order of the first match
    int matches = 0;   // 0, 1, or 2 for "more than one"
  };
  TOffScreenMatch FindOffScreen(ui::TMenuItem* item, const std::wstring& wanted,
                                typeahead::MatchKind kind = typeahead::MatchKind::Prefix);
  // Points the "There is more..." item of item's submenu that leads on (the
  // one of the match's group, else the last) at the match and opens it from
  // the keyboard: its fill starts at the match, which opening it highlights.
  // choose also chooses the match once it shows. The continuation opened, for
  // the prefix to follow; null when the submenu has no such item.
  TContinuationItem* JumpTo(ui::TMenuItem* item, HMENU menu, const std::vector<typeahead::Entry>& entries,
                            int highlighted, const TOffScreenMatch& match, bool choose);
  // Puts every continuation below item a jump redirected back where it
  // started, emptied for a fill of its own when it next opens.
  void RestoreRedirectedContinuations(ui::TMenuItem* item);

 private:
  DWORD HiddenFlag() const;
  // The end of a fill, for the folder item and the continuation alike.
  void FinishFill(ui::TMenuItem* item);
  // The first fill of a folder item from its walk.
  // With answers, the shown child folders that are not plain are completed
  // from what the read's worker answered for them (menu/FolderReader.h).
  void FillFromWalk(TFolderItem* item, std::unique_ptr<TKeptListing> kept,
                    const std::shared_ptr<TShownFolderAnswers>& answers = nullptr);
  // The first fill from the ended read of the item's folder: its items, or
  // "Not available".
  void FillFromRead(TFolderItem* item);
  // A read that outlasted its wait has ended: an open submenu is shown again
  // (and filled from it), a closed one drops it.
  void FolderReadEnded(UINT key);
  // Shows the ended read of key in its submenu if that is still on screen,
  // and with may_retry checks a little later that it was shown.
  void ShowEndedRead(UINT key, bool may_retry);
  // Whether a filled folder item no longer shows its folder as it is now.
  bool Stale(TFolderItem* item) const;
  // Back to an item never filled, its kept walk gone, for a first fill.
  void EmptyForRefill(TFolderItem* item);
  // Before a first fill walks or reads: item's folder is watched while its
  // submenu is on screen, then stamped.
  void StampAndWatch(TFolderItem* item, const ITEMIDLIST* list);
  // Watches the folder of the folder item (or of the continuation's owner)
  // whose submenu opens, when it can be watched.
  void WatchOpened(ui::TMenuItem* item);
  // The watches' tick: drops the watches of submenus no longer on screen and
  // refreshes the changed ones that can be.
  void WatchTick();
  // Closes and reopens item's submenu on screen for a fill anew.
  void RefreshOnScreen(TFolderItem* item);
  // Highlights again, after a refresh, the entry that was highlighted.
  void RestoreHighlight();

  TFolderFillerHost& host_;
  ui::TPopupMenu& tray_menu_;
  const TOptionsType& options_;
  TFolderReads reads_;
  // Counts the openings of the tray menu.
  unsigned opening_ = 1;
  int observer_id_ = 0;
  int refreshes_ = 0;
  // The folder item refreshed on screen whose highlight is to come back,
  // and the caption of the entry that was highlighted.
  UINT highlight_key_ = 0;
  std::wstring highlight_caption_;
  ui::TTimer highlight_timer_;
  // Last: it goes first, and no tick reaches the filler as it goes.
  TOpenFolderWatches watches_;
};

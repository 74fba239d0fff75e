#pragma once
// The folder submenus of the tray menu, filled when they open
// (menu/FolderFiller.cpp): the first fill of a folder item, the reads that
// outlast their wait (TFolderReads, menu/FolderReader.h), the "There is
// more..." continuations, the walks kept for them (TFolderItem::Kept,
// menu/KeptListing.h) and the type-ahead jumps over the entries no submenu
// shows.
//
// The filler knows the tray menu M (to find an item by its command
// identifier once a read has ended, and whether M is on screen), the options
// it is handed (held by reference: the fills read them as they are at the
// time) and its host, which says how many entries a submenu holds, makes the
// filled items owner-drawn and runs an object's click. It owns the folder
// reads; the kept walks are the folder items' own.

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "menu/FolderReader.h"
#include "menu/KeptListing.h"
#include "menu/MenuItems.h"
#include "menu/TypeAhead.h"
#include "options/Options.h"
#include "ui/Menu.h"

class TFolderFillerHost {
 public:
  // The most entries a submenu shows, "There is more..." items included.
  virtual int MaxItems() = 0;
  // Makes item's descendants owner-drawn, after a fill.
  virtual void MakeOwnerDrawn(ui::TMenuItem* item) = 0;
  // A click on an item the filler made.
  virtual void MenuItemObjectClick(ui::TMenuItem* sender) = 0;

 protected:
  ~TFolderFillerHost() = default;
};

class TFolderFiller {
 public:
  TFolderFiller(TFolderFillerHost& host, ui::TPopupMenu& M, const TOptionsType& options);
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

  // Type-ahead over the whole folder of a folder submenu or a continuation.
  // FindOffScreen looks for wanted among the entries of item's folder that
  // item's submenu does not show, from the one after the last it shows on,
  // round to the first; nothing when the folder keeps no walk (every entry
  // is then on screen somewhere).
  struct TOffScreenMatch {
    TKeptListing* kept = nullptr;
    size_t first = 0;  // position in the shown order of the first match
    int matches = 0;   // 0, 1, or 2 for "more than one"
  };
  TOffScreenMatch FindOffScreen(ui::TMenuItem* item, const std::wstring& wanted);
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
  void FillFromWalk(TFolderItem* item, std::unique_ptr<TKeptListing> kept);
  // The first fill from the ended read of the item's folder: its items, or
  // "Not available".
  void FillFromRead(TFolderItem* item);
  // A read that outlasted its wait has ended: an open submenu is shown again
  // (and filled from it), a closed one drops it.
  void FolderReadEnded(UINT key);
  // Shows the ended read of key in its submenu if that is still on screen,
  // and with may_retry checks a little later that it was shown.
  void ShowEndedRead(UINT key, bool may_retry);

  TFolderFillerHost& host_;
  ui::TPopupMenu& tray_menu_;
  const TOptionsType& options_;
  TFolderReads reads_;
};

#pragma once
// The walk of a folder item's folder, kept for its continuations
// (menu/FolderFiller.h): the folder item holds it (TFolderItem::Kept), so it
// goes with the item.

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/FolderWalk.h"

// Each group of the walk stays while some of its children are still to be
// shown.
struct TKeptListing {
  TKeptListing() { ++live_; }
  ~TKeptListing() { --live_; }
  TKeptListing(const TKeptListing&) = delete;
  TKeptListing& operator=(const TKeptListing&) = delete;

  TFolderChildren Children;
  bool FoldersLeft = false;
  bool FilesLeft = false;
  // Set by the first type-ahead jump into the folder: a jump leaves the
  // entries it passes over unshown, so from then on the walk stays as long as
  // its folder item.
  bool Jumped = false;
  // The captions a type-ahead has asked of the shell, by position in the
  // order shown (the folders, then the files): a jump finds its candidates
  // by the walk's sort text and asks only their captions (FindOffScreen).
  std::unordered_map<size_t, std::wstring> Captions;
  // How many captions have been asked of the shell, for tests.
  size_t CaptionsAsked = 0;
  size_t Count() const { return Children.FolderCount() + Children.FileCount(); }
  // The child at position i of the shown order.
  const TFolderChild& Child(size_t i) const {
    return i < Children.FolderCount() ? Children.Folder(i) : Children.File(i - Children.FolderCount());
  }

  // Walks alive, for tests of what is freed.
  static long Live() { return live_.load(); }

 private:
  static inline std::atomic<long> live_{0};
};

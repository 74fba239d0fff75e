#pragma once
// One walk of a folder for a menu fill: the folder's subfolders and files,
// each group sorted, from a single enumeration.
//
// What it replaces. A fill used to enumerate the folder twice (SHCONTF_FOLDERS
// keeping the SFGAO_FOLDER children, then SHCONTF_NONFOLDERS keeping every
// child) and to sort each group by full parsing name with CompareStringW
// (LOCALE_USER_DEFAULT, NORM_IGNORECASE), at a few microseconds a call. Here
// the enumerator runs once with both flags and each child's attributes
// (SFGAO_FOLDER | SFGAO_STREAM) place it:
//   - a folder goes with the folders;
//   - anything else goes with the files;
//   - a folder that is also a stream (a zip file, which the shell shows as a
//     folder) goes with both, as the two enumerations listed it twice: the
//     folders' enumeration gives out every SFGAO_FOLDER child, and the files'
//     enumeration gives out every file of the file system.
// Within a group the children keep the enumerator's order, which is the order
// each of the two enumerations gave them.
//
// Sort keys. A child keeps the locale's sort key (LCMapStringW, LCMAP_SORTKEY
// | NORM_IGNORECASE, LOCALE_USER_DEFAULT) of its parsing name less the
// folder's own parsing name and its backslash, when every child's name starts
// with that (children of a virtual folder keep the key of the whole name).
// Keys compare as bytes, which orders them as CompareStringW with the same
// locale and flags orders the whole names, equal names included: the sort is
// stable, so equal names stay in the enumerator's order, as before. The keys
// live in blocks owned by the list, one block per batch of names the walk
// handed out (TSortKeyHelp, below), in the children's order.
//
// The logical order. Numbers in names by value ("file2" before "file10"), as
// Explorer lists them, is the shell's StrCmpLogicalW, which no sort key can
// express: a walk in that order sorts by the comparison itself on the same
// part of each name, keeping the stable order for equal names (the comparison
// ignores case), and keeps no keys (every child has the empty key).
//
// What a child keeps: the place of its relative identifier list, copied into
// the list's blocks (the shell's own block is freed at once, so a kept list
// leaves no small blocks behind in the heap), and its folder bit; its key is
// found by its place. Nothing else. Names for display and
// everything a menu item needs are asked later, only for the children that are
// shown (MakeObject, then FillShownShellObject), so a list of a folder of
// 100,000 files stays at a few megabytes and may be kept for the continuation
// menus of that folder: it never changes once walked, and positions in Folders
// and Files stay valid for its lifetime.
//
// Threads: the walk runs on the thread that holds the folder (a worker may
// bind the folder in its own apartment and walk it there). A walked list holds
// no interface reference and no shell memory, only its own buffers, so it may
// be handed to another thread and used there with that thread's own
// IShellFolder of the same folder: the relative lists are valid for both.

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ShellRoutines.h"
#include "ui/Handles.h"

// The two orders names are listed in: the locale's (CompareStringW,
// LOCALE_USER_DEFAULT, NORM_IGNORECASE) and the shell's logical order, numbers
// by value (StrCmpLogicalW).
enum class NameOrder { Locale, Logical };
// Below, at or above zero as a sorts before, with or after b in that order.
int CompareNames(const std::wstring& a, const std::wstring& b, NameOrder order);
// Sorts names in order, keeping the places of equal names: as a stable sort
// by CompareNames, the locale's order through one sort key per name (see
// AppendSortKey) instead of a CompareStringW per comparison.
void SortNames(std::vector<std::wstring>& names, NameOrder order);

// One child, as small as the list can keep it: a kept list holds one per
// child of a folder of any size. Its sort key is the list's, by the child's
// place (TFolderChildren::Key).
struct TFolderChild {
  uint32_t IdListOffset = 0;  // the relative list's place in the list's blocks
  bool IsFolder = false;      // SFGAO_FOLDER
};

class TSortKeyHelp;

// The sort keys of a run of children, one after another.
struct TSortKeyBlock {
  std::string keys;
  std::vector<uint32_t> ends;  // where each key ends in keys
};

// What a caller may add to a walk.
struct TWalkAid {
  // The folder's parsing name, when the caller has it at hand (a file system
  // folder's path); otherwise the walk asks the desktop for it.
  std::wstring FolderName;
  // Where a waiting thread makes sort keys while the walk runs; none: the
  // walk makes every key itself.
  TSortKeyHelp* KeyHelp = nullptr;
};

class TFolderChildren {
 public:
  TFolderChildren() = default;
  TFolderChildren(TFolderChildren&&) = default;
  TFolderChildren& operator=(TFolderChildren&&) = default;
  TFolderChildren(const TFolderChildren&) = delete;
  TFolderChildren& operator=(const TFolderChildren&) = delete;

  // Walks folder (whose absolute list is folder_list; null or the empty list
  // for the desktop) once with SHCONTF_FOLDERS | SHCONTF_NONFOLDERS and the
  // extra flags given (SHCONTF_INCLUDEHIDDEN), replacing what the list held.
  // A folder that cannot be enumerated gives an empty list. Without files the
  // walk asks for SHCONTF_FOLDERS only and keeps just the SFGAO_FOLDER
  // children (the folders' enumeration alone), and the files group is empty:
  // a menu that shows no files then pays nothing for them. Each group is
  // sorted in order. Gives the enumeration's failure, S_OK otherwise (an
  // empty folder too).
  //
  // A file system folder the shell cannot list is not taken for empty. The
  // shell holds a folder's path in MAX_PATH characters: past that it cuts the
  // folder's parsing name and lists nothing (Wine), without a failure. A
  // folder whose name the shell gives cut, and one the shell lists as empty,
  // is asked of the file system by its whole path (FileSystemPathOf): the
  // system's failure when it cannot be listed (gone, a loop of links too
  // deep to resolve), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) when it
  // holds entries the walk would show but its path is too long for the
  // shell, and an empty walk (S_OK) only when it holds none of them.
  HRESULT Walk(IShellFolder* folder, const ITEMIDLIST* folder_list, DWORD extra_flags, bool with_files = true,
               NameOrder order = NameOrder::Locale, const TWalkAid& aid = {});

  // The two groups, each in sorted order.
  size_t FolderCount() const { return folders_.size(); }
  size_t FileCount() const { return files_.size(); }
  const TFolderChild& Folder(size_t i) const { return children_[folders_[i]]; }
  const TFolderChild& File(size_t i) const { return children_[files_[i]]; }

  // The sort key's bytes, and their order: below, at or above zero as
  // CompareStringW on the two parsing names.
  // The child's identifier list relative to the walked folder, borrowed from
  // the list for as long as it lives.
  const ITEMIDLIST* IdList(const TFolderChild& child) const {
    const BYTE* block = reinterpret_cast<const BYTE*>(id_blocks_[child.IdListOffset / kIdBlockBytes].get());
    return reinterpret_cast<const ITEMIDLIST*>(block + child.IdListOffset % kIdBlockBytes);
  }
  std::string_view Key(const TFolderChild& child) const {
    if (keys_per_block_ == 0) return {};
    const size_t i = static_cast<size_t>(&child - children_.data());
    const size_t block = i / keys_per_block_, at = i % keys_per_block_;
    if (block >= key_blocks_.size() || at >= key_blocks_[block].ends.size()) return {};
    const TSortKeyBlock& keys = key_blocks_[block];
    const uint32_t begin = at ? keys.ends[at - 1] : 0;
    return std::string_view(keys.keys.data() + begin, keys.ends[at] - begin);
  }
  int Compare(const TFolderChild& a, const TFolderChild& b) const { return Key(a).compare(Key(b)); }

  // A first-phase object for a child, as EnumShellFolderKeys makes them: the
  // parsing name (asked now), a copy of the relative list and the folder bit.
  // FillShownShellObject completes it.
  ShellObjectPtr MakeObject(IShellFolder* folder, const TFolderChild& child) const;
  // One display name of a child (SHGDN_INFOLDER: its menu caption); empty
  // when the shell gives none.
  std::wstring NameOf(IShellFolder* folder, const TFolderChild& child, SHGDNF kind = SHGDN_INFOLDER) const;

  // Adds a child at the end of the folders group (in_folders) or the files
  // group, with the empty key and no sorting: for a list put together again,
  // in an order already settled, from the identifier lists of items that show
  // a walked folder's children. The list is copied.
  void Append(const ITEMIDLIST* relative, bool is_folder, bool in_folders);

  // Frees the sort keys, for a list kept only for its order once walked:
  // every child then has the empty key (Compare gives 0).
  void DropKeys();

  // How many characters of each parsing name were left out of the keys (the
  // folder's name and its backslash); 0 when the keys hold whole names.
  size_t PrefixLength() const { return prefix_length_; }

  // ---- finding a prefix by the order of the walk ----------------------------
  //
  // A walk keeps what it sorted by: the sort keys in the locale's order, the
  // names themselves (each parsing name less PrefixLength() characters) in the
  // logical order. A list put together by Append, or whose keys were dropped,
  // keeps none.
  bool HasSortText() const;
  NameOrder Order() const { return order_; }
  // The name a child was sorted by: its parsing name less PrefixLength()
  // characters, kept in both orders (in the locale's beside its key, for a
  // search of any part of the names); empty when the list keeps none.
  std::wstring_view SortName(const TFolderChild& child) const;
  // Whether every child's name relative to the folder is kept (SortName): not
  // for a list put together by Append, after DropKeys, or for whole names of
  // a virtual folder's children.
  bool HasNames() const;
  // Bytes the sort text takes (keys or names, and where each ends).
  size_t SortTextBytes() const;
  // A run of a group, by place in the group: [Begin, End).
  struct TRun {
    size_t Begin = 0, End = 0;
  };
  // The runs of a group (the folders, or the files) that hold every child
  // whose sorted name starts with prefix, without regard to case, found by
  // binary search: a run may hold children that do not (a name equal to the
  // prefix only in the weights of the sort, as "co-op" and "coop" are, or
  // "é" and "e"), so a caller confirms each by its caption. In the locale's
  // order one run: the keys whose primary weights start with the prefix's. In
  // the logical order one run for a prefix that does not end in a digit, and
  // for one that does ("f9"), one per length of the number it starts ("f9",
  // then "f90".."f99", then "f900".."f999", ...), in the group's order. False
  // when the list cannot tell (no sort text, whole names of a virtual folder,
  // a prefix of no primary weight): the caller then looks at every child.
  bool PrefixRuns(bool folders, std::wstring_view prefix, std::vector<TRun>& runs) const;

 private:
  // Sorts group (indexes into children_, rising) by key, stably.
  void SortByKeys(std::vector<uint32_t>& group) const;

  std::vector<TFolderChild> children_;     // the enumerator's order
  std::vector<uint32_t> folders_, files_;  // indexes into children_, sorted
  // The keys in children_'s order, keys_per_block_ to a block (the last may
  // hold fewer); a child past them has the empty key.
  std::vector<TSortKeyBlock> key_blocks_;
  size_t keys_per_block_ = 0;
  // The relative lists, each on a 2-byte boundary, in blocks of
  // kIdBlockBytes (a longer list has a block of its own): the heap takes
  // blocks of this size back and gives them out again to the next walk, where
  // one buffer of a large folder's lists would be mapped afresh, page by
  // page, as it grows, and copied at each growth. A child's IdListOffset is
  // its block's number times kIdBlockBytes plus its place in the block.
  static constexpr size_t kIdBlockBytes = 64 * 1024;
  // Copies list into the blocks; its IdListOffset.
  uint32_t KeepIdList(const ITEMIDLIST* list);
  std::vector<std::unique_ptr<uint16_t[]>> id_blocks_;
  size_t id_used_ = 0;  // bytes of the last block in use
  size_t id_room_ = 0;  // the last block's size
  size_t prefix_length_ = 0;
  NameOrder order_ = NameOrder::Locale;
  // The logical order's names, in children_'s order: sort_name_ends_[i] is
  // where the ith ends in sort_names_.
  std::wstring sort_names_;
  std::vector<uint32_t> sort_name_ends_;
};

// ---- sort keys made by a waiting thread -------------------------------------
//
// Once the shell's enumerator has listed a folder, a walk spends most of its
// own time on the sort keys (LCMapStringW, about half a microsecond a name
// under Wine) while the thread waiting for the walk's end does nothing. A walk
// given a TSortKeyHelp hands out the names it reads in batches of BatchSize;
// a waiting thread makes the keys of a batch by HelpOnce, and the walk makes
// those of every batch nobody takes: it takes the oldest back as soon as more
// than two are waiting, so a walk nobody helps holds at most two batches of
// names besides the one it fills. Once it has read every child it makes what is
// left and waits only for the batches being made at that moment. The keys are
// those it would make alone. One help serves one walk at a time; HelpOnce may
// be called before, during and after it, from any thread, while the help
// lives.
class TSortKeyHelp {
 public:
  static constexpr size_t kBatchSize = 1024;
  // Without wakes, nobody is woken (no event is made): a walk's own help.
  explicit TSortKeyHelp(size_t batch_size = kBatchSize, bool wakes = true);
  ~TSortKeyHelp();
  TSortKeyHelp(const TSortKeyHelp&) = delete;
  TSortKeyHelp& operator=(const TSortKeyHelp&) = delete;

  // Makes the keys of the oldest batch waiting and gives true; when none is
  // waiting, gives false, and Wake is signalled when the next one is put.
  bool HelpOnce();
  // An auto-reset event (see HelpOnce); null when it could not be made, and
  // then nobody is woken.
  HANDLE Wake() const { return wake_.get(); }
  // How many batches HelpOnce has made, for tests.
  size_t Helped() const { return helped_.load(); }

 private:
  friend class TFolderChildren;
  struct Batch {
    std::wstring names;  // one after another; freed once made
    std::vector<uint32_t> name_ends;
    TSortKeyBlock keys;
    bool made = false;
    void Make();  // false made when it ran out of memory
  };
  // The walk's side.
  void Add(std::wstring_view name);  // to the batch being filled
  void Put();                        // hands out the batch being filled
  // Makes every batch not yet taken, waits for the ones being made, and
  // gives their keys, a block a batch in order, then forgets every batch.
  void Finish(std::vector<TSortKeyBlock>& blocks);
  size_t BatchSize() const { return batch_size_; }
  // Waits for the batches being made and forgets every batch.
  void Drop();
  // Makes the oldest batch not yet taken; false when none waits (a helper
  // then waits for Wake).
  bool MakeOldest(bool helper);

  const size_t batch_size_;
  ui::UniqueKernelHandle wake_;
  std::unique_ptr<Batch> filling_;  // the walk's only
  std::mutex lock_;
  std::condition_variable made_;
  std::vector<std::unique_ptr<Batch>> batches_;  // in the walk's order
  size_t next_ = 0;                              // the oldest not yet taken
  size_t making_ = 0;                            // taken, not yet made
  bool sleeping_ = false;                        // a helper found none, and waits for Wake
  std::atomic<size_t> helped_{0};
};

// The whole file system path of an absolute list, or empty when it names
// none (a virtual folder, the desktop). SHGetPathFromIDListW gives at most
// MAX_PATH - 1 characters (Wine cuts a longer path there and still
// succeeds): a longer path is put together from the longest leading part
// whose path is whole and the names of the items after it, each asked of
// its parent folder.
std::wstring FileSystemPathOf(const ITEMIDLIST* absolute);

// The sort key the list keeps for a name (LCMapStringW, LCMAP_SORTKEY |
// NORM_IGNORECASE, LOCALE_USER_DEFAULT), without its closing zero; appended to
// out. False (out unchanged) when the locale gives none.
bool AppendSortKey(std::wstring_view name, std::string& out);

// ---- the same folder object on another thread -------------------------------
//
// A worker that walks a folder needs an IShellFolder of its own, made in its
// own apartment. Binding the folder again from the desktop costs what the
// first bind cost: the shell looks in the folder for a desktop.ini naming
// another folder class, and under Wine a name that is not there is found
// missing by listing the whole folder (8-9 ms for 10,000 files). A file system
// folder object the shell has made is described instead, and another thread
// makes the same object from that the way the shell makes any folder object:
// an instance of the class, initialised with the absolute list.
//
// Only the shell's own file system folder class is described, and only an
// object that its list alone places: one the bind gave a target (a folder
// shortcut's, a namespace junction's) and any other class (a virtual folder,
// an archive, a namespace extension) may depend on the bind that made it, and
// are bound again. A description is plain data and may go to any thread; the
// object described is only read where it lives.
class TFolderBinding {
 public:
  // Describes folder, an object of the calling thread, whose absolute list
  // the caller takes to be absolute; empty unless folder is a file system
  // folder object that names absolute as its own list and has no target.
  static TFolderBinding Of(IShellFolder* folder, const ITEMIDLIST* absolute);
  // The description of a file system folder object that its list alone
  // places, for a folder the caller knows to be one without an object of it
  // (a plain folder of a file system listing).
  static TFolderBinding FileSystemFolder() {
    TFolderBinding binding;
    binding.known_ = true;
    return binding;
  }
  explicit operator bool() const { return known_; }
  // A new object of the folder described, in the calling thread's apartment:
  // S_OK with out set, or why it could not be made (out untouched); a list
  // that names no file system path is refused. With path_out, the folder's
  // path, which is also its parsing name, is given there.
  HRESULT Make(const ITEMIDLIST* absolute, ui::ComPtr<IShellFolder>& out, std::wstring* path_out = nullptr) const;

 private:
  bool known_ = false;
};

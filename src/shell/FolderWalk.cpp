// The one-walk folder listing (shell/FolderWalk.h explains the placement and
// the sort keys).
#include "shell/FolderWalk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <shlwapi.h>

#include "shell/ShellInternal.h"

namespace {

constexpr DWORD kSortKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

bool StartsWith(const std::wstring& name, const std::wstring& prefix) {
  return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// A path of MAX_PATH - 12 characters or more is taken as too long for the
// shell to list (room for a backslash, a pattern and the closing zero, as the
// icons' plain-folder test leaves).
constexpr size_t kShellPathRoom = MAX_PATH - 12;

// What the file system itself lists in the folder at path, as the walk would
// show it (hidden entries only with SHCONTF_INCLUDEHIDDEN, folders only
// without files): S_OK when nothing, or when the shell can list the folder
// anyway; the system's failure when it cannot be listed; and
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) when it holds entries but
// its path is too long for the shell.
HRESULT FileSystemListing(const std::wstring& path, bool with_files, DWORD extra_flags) {
  // The long form has no length limit of its own.
  std::wstring pattern = path.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  ui::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
  if (!find) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? S_OK : HRESULT_FROM_WIN32(error);
  }
  bool shown = false;
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    if (!(extra_flags & SHCONTF_INCLUDEHIDDEN) && (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    if (!with_files && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    shown = true;
  } while (!shown && FindNextFileW(find.get(), &data));
  if (!shown || path.size() < kShellPathRoom) return S_OK;
  return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace

int CompareNames(const std::wstring& a, const std::wstring& b, NameOrder order) {
  if (order == NameOrder::Logical) return StrCmpLogicalW(a.c_str(), b.c_str());
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

std::wstring shell_detail::ChildNamePrefix(const ITEMIDLIST* folder_list) {
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf())) || !desktop) return {};
  static const USHORT kEmptyList = 0;
  if (!folder_list) folder_list = reinterpret_cast<const ITEMIDLIST*>(&kEmptyList);
  std::wstring name;
  if (!shell_detail::DisplayNameOf(desktop.Get(), folder_list, SHGDN_FORPARSING, name) || name.empty()) return {};
  if (name.back() != L'\\') name += L'\\';
  return name;
}

bool AppendSortKey(std::wstring_view name, std::string& out) {
  if (name.empty()) return true;  // the empty key, below every other
  const size_t at = out.size();
  const int length = static_cast<int>(name.size());
  // Most names need about four bytes a character; one call when the guess
  // holds, a second one with the exact size when it does not.
  int room = length * 6 + 16;
  out.resize(at + static_cast<size_t>(room));
  int written = LCMapStringW(LOCALE_USER_DEFAULT, kSortKeyFlags, name.data(), length,
                             reinterpret_cast<LPWSTR>(out.data() + at), room);
  if (written == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    room = LCMapStringW(LOCALE_USER_DEFAULT, kSortKeyFlags, name.data(), length, nullptr, 0);
    if (room > 0) {
      out.resize(at + static_cast<size_t>(room));
      written = LCMapStringW(LOCALE_USER_DEFAULT, kSortKeyFlags, name.data(), length,
                             reinterpret_cast<LPWSTR>(out.data() + at), room);
    }
  }
  if (written <= 0) {
    out.resize(at);
    return false;
  }
  size_t size = static_cast<size_t>(written);
  if (out[at + size - 1] == 0) --size;  // the closing zero orders nothing
  out.resize(at + size);
  return true;
}

void SortNames(std::vector<std::wstring>& names, NameOrder order) {
  auto by_compare = [order](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b, order) < 0; };
  if (order != NameOrder::Locale) {
    std::stable_sort(names.begin(), names.end(), by_compare);
    return;
  }
  std::string keys;
  std::vector<size_t> ends;
  ends.reserve(names.size());
  for (const std::wstring& name : names) {
    if (!AppendSortKey(name, keys)) {
      std::stable_sort(names.begin(), names.end(), by_compare);
      return;
    }
    ends.push_back(keys.size());
  }
  auto key = [&](size_t i) {
    size_t begin = i ? ends[i - 1] : 0;
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  std::vector<size_t> places(names.size());
  for (size_t i = 0; i < places.size(); ++i) places[i] = i;
  std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  std::vector<std::wstring> sorted;
  sorted.reserve(names.size());
  for (size_t i : places) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

HRESULT TFolderChildren::Walk(IShellFolder* folder, const ITEMIDLIST* folder_list, DWORD extra_flags, bool with_files,
                              NameOrder order, const TWalkAid& aid) {
  *this = TFolderChildren();
  if (!folder) return E_POINTER;
  std::wstring prefix = aid.FolderName;
  if (prefix.empty())
    prefix = shell_detail::ChildNamePrefix(folder_list);
  else if (prefix.back() != L'\\')
    prefix += L'\\';
  // A name the shell may have cut at MAX_PATH - 1 characters: the shell's
  // object lists the folder at the cut path, if any.
  const bool has_list = folder_list && folder_list->mkid.cb != 0;
  if (has_list && prefix.size() >= MAX_PATH) {
    const std::wstring path = FileSystemPathOf(folder_list);
    if (!path.empty()) return FileSystemListing(path, with_files, extra_flags);
  }
  // An empty listing of a file system folder is the file system's to confirm.
  auto confirmed_empty = [&](HRESULT status) {
    if (FAILED(status) || !children_.empty() || !has_list) return status;
    const std::wstring path = FileSystemPathOf(folder_list);
    return path.empty() ? status : FileSystemListing(path, with_files, extra_flags);
  };
  ui::ComPtr<IEnumIDList> items;
  const DWORD kinds = with_files ? SHCONTF_FOLDERS | SHCONTF_NONFOLDERS : SHCONTF_FOLDERS;
  const HRESULT enumerated = folder->EnumObjects(nullptr, kinds | extra_flags, items.GetAddressOf());
  if (FAILED(enumerated)) return enumerated;
  if (!items) return confirmed_empty(S_OK);  // S_FALSE: nothing to list
  std::wstring name;
  const bool logical = order == NameOrder::Logical;
  // The keys are made in batches by whoever takes them, and kept as made:
  // a block a batch.
  TSortKeyHelp alone(TSortKeyHelp::kBatchSize, false);
  TSortKeyHelp* help = logical ? nullptr : aid.KeyHelp ? aid.KeyHelp : &alone;
  // The logical order sorts by the names themselves (the part a key would
  // hold), kept only while the walk runs.
  std::vector<std::wstring> names;
  // A key from the part of the name after the prefix, or from all of it; a
  // name the shell does not give (or the locale cannot map) has the empty key.
  // In the locale's order the names are kept beside the keys, for finding
  // a text anywhere in them (the keys cannot give a name back); only names
  // relative to the folder, as a virtual folder's whole names are not what
  // its items show.
  bool keep_names = !logical;
  auto add_key = [&] {
    if (logical) return;
    std::wstring_view text(name);
    text.remove_prefix(prefix_length_);
    help->Add(text);
    if (keep_names) {
      sort_names_ += text;
      sort_name_ends_.push_back(static_cast<uint32_t>(sort_names_.size()));
    }
  };
  prefix_length_ = prefix.size();
  if (help) help->Drop();  // what an earlier walk that failed may have left
  for (;;) {
    UniquePidl relative;
    if (items->Next(1, reinterpret_cast<LPITEMIDLIST*>(relative.put()), nullptr) != S_OK || !relative) break;
    SFGAOF attrs = SFGAO_FOLDER | SFGAO_STREAM;
    const ITEMIDLIST* one[1] = {relative.get()};
    // A failed request is taken as "no attribute set": the variable may still
    // hold the requested mask.
    if (FAILED(folder->GetAttributesOf(1, one, &attrs))) attrs = 0;
    if (!with_files && !(attrs & SFGAO_FOLDER)) continue;
    name.clear();
    shell_detail::DisplayNameOf(folder, relative.get(), SHGDN_FORPARSING, name);
    if (prefix_length_ && !StartsWith(name, prefix)) {
      // A child outside the folder's own name (a virtual folder's child):
      // every key holds its whole name, those of the children before it too.
      if (help) help->Drop();
      prefix_length_ = 0;
      keep_names = false;
      sort_names_ = std::wstring();
      sort_name_ends_ = std::vector<uint32_t>();
      std::wstring current = std::move(name);
      for (size_t i = 0; i < children_.size(); ++i) {
        name.clear();
        shell_detail::DisplayNameOf(folder, IdList(children_[i]), SHGDN_FORPARSING, name);
        add_key();
        if (logical) names[i] = name;
      }
      name = std::move(current);
    }
    TFolderChild child;
    add_key();
    if (logical) names.push_back(name.substr(prefix_length_));
    child.IsFolder = (attrs & SFGAO_FOLDER) != 0;
    child.IdListOffset = KeepIdList(relative.get());
    const auto index = static_cast<uint32_t>(children_.size());
    if (child.IsFolder) folders_.push_back(index);
    if (with_files && (!child.IsFolder || (attrs & SFGAO_STREAM))) files_.push_back(index);
    children_.push_back(std::move(child));
  }
  if (help) {
    help->Finish(key_blocks_);
    keys_per_block_ = help->BatchSize();
  }

  order_ = order;
  if (logical) {
    auto by_name = [&names](uint32_t a, uint32_t b) { return StrCmpLogicalW(names[a].c_str(), names[b].c_str()) < 0; };
    std::stable_sort(folders_.begin(), folders_.end(), by_name);
    std::stable_sort(files_.begin(), files_.end(), by_name);
    // Kept as the keys are, for finding a prefix later.
    size_t chars = 0;
    for (const std::wstring& n : names) chars += n.size();
    sort_names_.reserve(chars);
    sort_name_ends_.reserve(names.size());
    for (const std::wstring& n : names) {
      sort_names_ += n;
      sort_name_ends_.push_back(static_cast<uint32_t>(sort_names_.size()));
    }
  } else {
    SortByKeys(folders_);
    SortByKeys(files_);
  }
  // The list may be kept for as long as its menu: no slack from growing.
  children_.shrink_to_fit();
  sort_names_.shrink_to_fit();
  sort_name_ends_.shrink_to_fit();
  folders_.shrink_to_fit();
  files_.shrink_to_fit();
  key_blocks_.shrink_to_fit();
  return confirmed_empty(S_OK);
}

std::wstring FileSystemPathOf(const ITEMIDLIST* absolute) {
  if (!absolute || absolute->mkid.cb == 0) return {};
  wchar_t path[MAX_PATH];
  if (!SHGetPathFromIDListW(absolute, path)) return {};
  if (wcslen(path) < MAX_PATH - 2) return path;
  // The items one after another; a copy of the list cut after each in turn.
  std::vector<size_t> offsets;
  for (const ITEMIDLIST* item = absolute; item->mkid.cb != 0; item = ILNext(item))
    offsets.push_back(
        static_cast<size_t>(reinterpret_cast<const BYTE*>(item) - reinterpret_cast<const BYTE*>(absolute)));
  UniquePidl head = ConcatItemIdLists(nullptr, absolute);
  if (!head) return {};
  auto* bytes = reinterpret_cast<BYTE*>(head.get());
  std::wstring base;
  size_t whole = offsets.size();  // the items whose path base is
  while (whole > 1) {
    --whole;
    std::memset(bytes + offsets[whole], 0, sizeof(USHORT));
    if (SHGetPathFromIDListW(head.get(), path) && wcslen(path) < MAX_PATH - 2) {
      base = path;
      break;
    }
  }
  if (base.empty()) return {};
  ui::ComPtr<IShellFolder> desktop, folder;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf())) || !desktop ||
      FAILED(desktop->BindToObject(head.get(), nullptr, IID_PPV_ARGS(folder.GetAddressOf()))) || !folder)
    return {};
  for (size_t i = whole; i < offsets.size(); ++i) {
    UniquePidl item(
        ILCloneFirst(reinterpret_cast<const ITEMIDLIST*>(reinterpret_cast<const BYTE*>(absolute) + offsets[i])));
    std::wstring name;
    if (!item || !shell_detail::DisplayNameOf(folder.Get(), item.get(), SHGDN_INFOLDER | SHGDN_FORPARSING, name) ||
        name.empty())
      return {};
    if (base.back() != L'\\') base += L'\\';
    base += name;
    if (i + 1 == offsets.size()) break;
    ui::ComPtr<IShellFolder> next;
    if (FAILED(folder->BindToObject(item.get(), nullptr, IID_PPV_ARGS(next.GetAddressOf()))) || !next) return {};
    folder = std::move(next);
  }
  return base;
}

// Most keys of a folder's children differ within a few bytes past the bytes
// they all share (names alike up to a number, say): each child's next eight
// bytes after those, as one number, settle most comparisons, and only equal
// numbers compare the keys themselves. Children with equal keys keep their
// places in the group (the enumerator's order): the group's indexes rise.
void TFolderChildren::SortByKeys(std::vector<uint32_t>& group) const {
  if (group.size() < 2) return;
  const std::string_view first = Key(children_[group.front()]);
  size_t common = first.size();
  for (uint32_t i : group) {
    const std::string_view key = Key(children_[i]);
    size_t same = 0;
    const size_t most = std::min(common, key.size());
    while (same < most && key[same] == first[same]) ++same;
    common = same;
    if (common == 0) break;
  }
  struct Entry {
    uint64_t head;  // the eight bytes after the common ones, big-endian, zeros past the key's end
    uint32_t child;
  };
  std::vector<Entry> entries;
  entries.reserve(group.size());
  for (uint32_t i : group) {
    const std::string_view key = Key(children_[i]);
    uint64_t head = 0;
    for (size_t j = common; j < common + 8; ++j)
      head = head << 8 | (j < key.size() ? static_cast<unsigned char>(key[j]) : 0u);
    entries.push_back({head, i});
  }
  // A zero past a key's end never orders it after a longer key it starts:
  // equal heads may still differ, and compare whole.
  std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order = Key(children_[a.child]).compare(Key(children_[b.child]));
    return order != 0 ? order < 0 : a.child < b.child;
  });
  for (size_t i = 0; i < group.size(); ++i) group[i] = entries[i].child;
}

TSortKeyHelp::TSortKeyHelp(size_t batch_size, bool wakes)
    : batch_size_(std::max<size_t>(batch_size, 1)),
      wake_(wakes ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr) {}

TSortKeyHelp::~TSortKeyHelp() = default;

void TSortKeyHelp::Batch::Make() {
  try {
    keys.keys.reserve(names.size() * 3);
    keys.ends.reserve(name_ends.size());
    uint32_t begin = 0;
    for (uint32_t end : name_ends) {
      const size_t at = keys.keys.size();
      if (!AppendSortKey(std::wstring_view(names).substr(begin, end - begin), keys.keys)) keys.keys.resize(at);
      keys.ends.push_back(static_cast<uint32_t>(keys.keys.size()));
      begin = end;
    }
    keys.keys.shrink_to_fit();
    made = true;
    names = std::wstring();
    name_ends = std::vector<uint32_t>();
  } catch (...) {
    // The walk makes it again, where a failure can be reported.
    keys = TSortKeyBlock();
  }
}

void TSortKeyHelp::Add(std::wstring_view name) {
  if (!filling_) filling_ = std::make_unique<Batch>();
  filling_->names.append(name);
  filling_->name_ends.push_back(static_cast<uint32_t>(filling_->names.size()));
  if (filling_->name_ends.size() < batch_size_) return;
  Put();
  // Nobody keeps up: the walk makes the oldest itself.
  bool behind = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    behind = batches_.size() - next_ > 2;
  }
  if (behind) MakeOldest(false);
}

void TSortKeyHelp::Put() {
  if (!filling_ || filling_->name_ends.empty()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    batches_.push_back(std::move(filling_));
    wake = sleeping_;
    sleeping_ = false;
  }
  // Each wake is a call to the server under Wine: only a helper waiting for
  // work is woken.
  if (wake && wake_) SetEvent(wake_.get());
}

bool TSortKeyHelp::MakeOldest(bool helper) {
  Batch* batch = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (next_ == batches_.size()) {
      if (helper) sleeping_ = true;
      return false;
    }
    batch = batches_[next_++].get();
    ++making_;
  }
  batch->Make();
  if (helper) ++helped_;
  // Told under the lock: once the walk sees the batch made, this thread no
  // longer touches the help.
  std::lock_guard<std::mutex> hold(lock_);
  --making_;
  made_.notify_all();
  return true;
}

bool TSortKeyHelp::HelpOnce() { return MakeOldest(true); }

void TSortKeyHelp::Finish(std::vector<TSortKeyBlock>& blocks) {
  Put();
  while (MakeOldest(false)) {
  }
  std::vector<std::unique_ptr<Batch>> batches;
  {
    std::unique_lock<std::mutex> hold(lock_);
    made_.wait(hold, [this] { return making_ == 0; });
    batches = std::move(batches_);
    batches_.clear();
    next_ = 0;
  }
  blocks.clear();
  blocks.reserve(batches.size());
  for (const auto& batch : batches) {
    if (!batch->made) batch->Make();
    if (!batch->made) throw std::bad_alloc();
    blocks.push_back(std::move(batch->keys));
  }
}

void TSortKeyHelp::Drop() {
  filling_.reset();
  std::vector<std::unique_ptr<Batch>> batches;
  std::unique_lock<std::mutex> hold(lock_);
  // A batch being made is left alone until it is made; none is taken after.
  next_ = batches_.size();
  made_.wait(hold, [this] { return making_ == 0; });
  batches = std::move(batches_);
  batches_.clear();
  next_ = 0;
}

uint32_t TFolderChildren::KeepIdList(const ITEMIDLIST* list) {
  const size_t bytes = (ItemIdListSize(list) + 1) & ~size_t(1);
  if (id_blocks_.empty() || id_used_ + bytes > id_room_) {
    id_room_ = std::max(kIdBlockBytes, bytes);
    id_blocks_.push_back(std::make_unique_for_overwrite<uint16_t[]>(id_room_ / sizeof(uint16_t)));
    id_used_ = 0;
  }
  const auto offset = static_cast<uint32_t>((id_blocks_.size() - 1) * kIdBlockBytes + id_used_);
  std::memcpy(reinterpret_cast<BYTE*>(id_blocks_.back().get()) + id_used_, list, ItemIdListSize(list));
  id_used_ += bytes;
  return offset;
}

void TFolderChildren::Append(const ITEMIDLIST* relative, bool is_folder, bool in_folders) {
  if (!relative) return;
  TFolderChild child;
  child.IsFolder = is_folder;
  child.IdListOffset = KeepIdList(relative);
  (in_folders ? folders_ : files_).push_back(static_cast<uint32_t>(children_.size()));
  children_.push_back(child);
  // Past the walked children's keys: the empty key.
}

void TFolderChildren::DropKeys() {
  key_blocks_ = std::vector<TSortKeyBlock>();
  keys_per_block_ = 0;
  sort_names_ = std::wstring();
  sort_name_ends_ = std::vector<uint32_t>();
}

bool TFolderChildren::HasNames() const {
  return prefix_length_ != 0 && !children_.empty() && sort_name_ends_.size() == children_.size();
}

bool TFolderChildren::HasSortText() const {
  if (order_ == NameOrder::Logical) return !children_.empty() && sort_name_ends_.size() == children_.size();
  return keys_per_block_ != 0 && !key_blocks_.empty();
}

std::wstring_view TFolderChildren::SortName(const TFolderChild& child) const {
  const size_t i = static_cast<size_t>(&child - children_.data());
  if (i >= sort_name_ends_.size()) return {};
  const uint32_t begin = i ? sort_name_ends_[i - 1] : 0;
  return std::wstring_view(sort_names_).substr(begin, sort_name_ends_[i] - begin);
}

size_t TFolderChildren::SortTextBytes() const {
  size_t bytes = sort_names_.capacity() * sizeof(wchar_t) + sort_name_ends_.capacity() * sizeof(uint32_t);
  for (const TSortKeyBlock& block : key_blocks_)
    bytes += block.keys.capacity() + block.ends.capacity() * sizeof(uint32_t) + sizeof(TSortKeyBlock);
  return bytes;
}

namespace {

// Whether name starts with prefix, without regard to case, by the locale.
bool StartsWithNoCase(std::wstring_view name, std::wstring_view prefix) {
  if (name.size() < prefix.size() || prefix.empty()) return prefix.empty();
  const int n = static_cast<int>(prefix.size());
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.data(), n, prefix.data(), n) == CSTR_EQUAL;
}

}  // namespace

bool TFolderChildren::PrefixRuns(bool folders, std::wstring_view prefix, std::vector<TRun>& runs) const {
  runs.clear();
  if (prefix.empty() || !HasSortText() || prefix_length_ == 0) return false;
  const std::vector<uint32_t>& group = folders ? folders_ : files_;
  // The first place in the group from which on below(child) is false; below
  // is false from some place on, as the group is sorted.
  auto first_not = [&](size_t from, auto below) {
    auto it = std::partition_point(group.begin() + static_cast<ptrdiff_t>(from), group.end(),
                                   [&](uint32_t i) { return below(children_[i]); });
    return static_cast<size_t>(it - group.begin());
  };
  if (order_ == NameOrder::Locale) {
    // The primary weights come first in a key, up to the first 1 byte: a key
    // whose primary weights start with the prefix's starts with those bytes.
    std::string key;
    if (!AppendSortKey(prefix, key)) return false;
    const std::string_view primary = std::string_view(key).substr(0, key.find('\x01'));
    if (primary.empty()) return false;
    const size_t begin = first_not(0, [&](const TFolderChild& c) { return Key(c) < primary; });
    const size_t end =
        first_not(begin, [&](const TFolderChild& c) { return Key(c).substr(0, primary.size()) <= primary; });
    if (begin < end) runs.push_back({begin, end});
    return true;
  }
  auto before = [&](const std::wstring& probe) {
    return [this, &probe](const TFolderChild& c) {
      return StrCmpLogicalW(std::wstring(SortName(c)).c_str(), probe.c_str()) < 0;
    };
  };
  size_t digits = 0;
  auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  while (digits < prefix.size() && digit(prefix[prefix.size() - 1 - digits])) ++digits;
  if (digits == 0) {
    // Past the names the prefix starts, the names that start with it, then
    // none that does.
    const std::wstring whole(prefix);
    const size_t begin = first_not(0, before(whole));
    const size_t end = first_not(begin, [&](const TFolderChild& c) { return StartsWithNoCase(SortName(c), prefix); });
    if (begin < end) runs.push_back({begin, end});
    return true;
  }
  // The names that go on with the number the prefix ends in: those whose
  // number has k more digits sort with the numbers from value * 10^k up to
  // (value + 1) * 10^k, a run for each k, as far as numbers are read whole.
  const std::wstring head(prefix.substr(0, prefix.size() - digits));
  if (digits > 9) return false;
  const unsigned long long value = std::stoull(std::wstring(prefix.substr(prefix.size() - digits)));
  unsigned long long low = value, high = value + 1;
  size_t from = 0;
  for (size_t k = 0; digits + k <= 9; ++k, low *= 10, high *= 10) {
    const std::wstring low_probe = head + std::to_wstring(low), high_probe = head + std::to_wstring(high);
    const size_t begin = first_not(from, before(low_probe));
    if (begin == group.size()) break;
    const size_t end = first_not(begin, before(high_probe));
    if (begin < end) runs.push_back({begin, end});
    from = end;
    if (value == 0) break;  // "0" goes on with no number larger than itself
  }
  return true;
}

ShellObjectPtr TFolderChildren::MakeObject(IShellFolder* folder, const TFolderChild& child) const {
  auto object = std::make_shared<TShellSpaceObject>();
  if (!folder) return object;
  shell_detail::DisplayNameOf(folder, IdList(child), SHGDN_FORPARSING, object->ParsingName);
  if (UniquePidl copy = ConcatItemIdLists(nullptr, IdList(child))) object->RelativeIdList = MakeShared(std::move(copy));
  object->IsFolder = child.IsFolder;
  return object;
}

std::wstring TFolderChildren::NameOf(IShellFolder* folder, const TFolderChild& child, SHGDNF kind) const {
  std::wstring name;
  if (folder) shell_detail::DisplayNameOf(folder, IdList(child), kind, name);
  return name;
}

TFolderBinding TFolderBinding::Of(IShellFolder* folder, const ITEMIDLIST* absolute) {
  TFolderBinding binding;
  if (!folder || !absolute || absolute->mkid.cb == 0) return binding;
  ui::ComPtr<IPersistFolder2> persist;
  if (FAILED(folder->QueryInterface(IID_PPV_ARGS(persist.GetAddressOf()))) || !persist) return binding;
  CLSID cls{};
  if (FAILED(persist->GetClassID(&cls)) || cls != CLSID_ShellFSFolder) return binding;
  UniquePidl own;
  if (FAILED(persist->GetCurFolder(reinterpret_cast<LPITEMIDLIST*>(own.put()))) || !own ||
      !ILIsEqual(own.get(), absolute))
    return binding;
  // An object given a target by its bind (a folder shortcut's, a namespace
  // junction's) is bound again: the list alone does not place it.
  ui::ComPtr<IPersistFolder3> persist3;
  if (SUCCEEDED(folder->QueryInterface(IID_PPV_ARGS(persist3.GetAddressOf()))) && persist3) {
    PERSIST_FOLDER_TARGET_INFO target{};
    const HRESULT hr = persist3->GetFolderTargetInfo(&target);
    UniquePidl target_folder(target.pidlTargetFolder);
    if (FAILED(hr) && hr != E_NOTIMPL) return binding;
    if (SUCCEEDED(hr) &&
        (target_folder || target.szTargetParsingName[0] || target.szNetworkProvider[0] || target.csidl != -1))
      return binding;
  }
  binding.known_ = true;
  return binding;
}

HRESULT TFolderBinding::Make(const ITEMIDLIST* absolute, ui::ComPtr<IShellFolder>& out, std::wstring* path_out) const {
  if (!known_ || !absolute) return E_INVALIDARG;
  // The object finds its folder from the list; a list that names no path
  // would make one that lists nothing, and is bound instead.
  wchar_t path[MAX_PATH];
  if (!SHGetPathFromIDListW(absolute, path)) return E_INVALIDARG;
  ui::ComPtr<IPersistFolder> persist;
  HRESULT hr =
      CoCreateInstance(CLSID_ShellFSFolder, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(persist.GetAddressOf()));
  if (FAILED(hr) || !persist) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = persist->Initialize(absolute);
  if (FAILED(hr)) return hr;
  ui::ComPtr<IShellFolder> folder;
  hr = persist.As(&folder);
  if (FAILED(hr) || !folder) return FAILED(hr) ? hr : E_NOINTERFACE;
  out = std::move(folder);
  if (path_out) *path_out = path;
  return S_OK;
}

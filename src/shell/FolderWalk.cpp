// The one-walk folder listing (shell/FolderWalk.h explains the placement and
// the sort keys).
#include "shell/FolderWalk.h"

#include <algorithm>
#include <cstring>

#include <shlwapi.h>

#include "shell/ShellInternal.h"

namespace {

constexpr DWORD kSortKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

bool StartsWith(const std::wstring& name, const std::wstring& prefix) {
  return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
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
                              NameOrder order) {
  *this = TFolderChildren();
  if (!folder) return E_POINTER;
  ui::ComPtr<IEnumIDList> items;
  const DWORD kinds = with_files ? SHCONTF_FOLDERS | SHCONTF_NONFOLDERS : SHCONTF_FOLDERS;
  const HRESULT enumerated = folder->EnumObjects(nullptr, kinds | extra_flags, items.GetAddressOf());
  if (FAILED(enumerated)) return enumerated;
  if (!items) return S_OK;  // S_FALSE: nothing to list

  std::wstring prefix = shell_detail::ChildNamePrefix(folder_list);
  std::wstring name;
  const bool logical = order == NameOrder::Logical;
  // The logical order sorts by the names themselves (the part a key would
  // hold), kept only while the walk runs.
  std::vector<std::wstring> names;
  // A key from the part of the name after the prefix, or from all of it; a
  // name the shell does not give (or the locale cannot map) has the empty key.
  auto add_key = [&] {
    if (logical) return;
    const size_t begin = keys_.size();
    std::wstring_view text(name);
    text.remove_prefix(prefix_length_);
    if (!AppendSortKey(text, keys_)) keys_.resize(begin);
    key_ends_.push_back(static_cast<uint32_t>(keys_.size()));
  };
  prefix_length_ = prefix.size();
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
      prefix_length_ = 0;
      keys_.clear();
      key_ends_.clear();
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
    const uint32_t size = ItemIdListSize(relative.get());
    child.IdListOffset = static_cast<uint32_t>(id_lists_.size() * sizeof(uint16_t));
    id_lists_.resize(id_lists_.size() + (size + 1) / 2);
    std::memcpy(id_lists_.data() + child.IdListOffset / sizeof(uint16_t), relative.get(), size);
    const auto index = static_cast<uint32_t>(children_.size());
    if (child.IsFolder) folders_.push_back(index);
    if (with_files && (!child.IsFolder || (attrs & SFGAO_STREAM))) files_.push_back(index);
    children_.push_back(std::move(child));
  }

  if (logical) {
    auto by_name = [&names](uint32_t a, uint32_t b) { return StrCmpLogicalW(names[a].c_str(), names[b].c_str()) < 0; };
    std::stable_sort(folders_.begin(), folders_.end(), by_name);
    std::stable_sort(files_.begin(), files_.end(), by_name);
  } else {
    auto by_key = [this](uint32_t a, uint32_t b) { return Key(children_[a]) < Key(children_[b]); };
    std::stable_sort(folders_.begin(), folders_.end(), by_key);
    std::stable_sort(files_.begin(), files_.end(), by_key);
  }
  // The list may be kept for as long as its menu: no slack from growing.
  children_.shrink_to_fit();
  folders_.shrink_to_fit();
  files_.shrink_to_fit();
  keys_.shrink_to_fit();
  key_ends_.shrink_to_fit();
  id_lists_.shrink_to_fit();
  return S_OK;
}

void TFolderChildren::Append(const ITEMIDLIST* relative, bool is_folder, bool in_folders) {
  if (!relative) return;
  TFolderChild child;
  child.IsFolder = is_folder;
  const uint32_t size = ItemIdListSize(relative);
  child.IdListOffset = static_cast<uint32_t>(id_lists_.size() * sizeof(uint16_t));
  id_lists_.resize(id_lists_.size() + (size + 1) / 2);
  std::memcpy(id_lists_.data() + child.IdListOffset / sizeof(uint16_t), relative, size);
  (in_folders ? folders_ : files_).push_back(static_cast<uint32_t>(children_.size()));
  children_.push_back(child);
  if (!key_ends_.empty()) key_ends_.push_back(key_ends_.back());  // the empty key
}

void TFolderChildren::DropKeys() {
  keys_ = std::string();
  key_ends_ = std::vector<uint32_t>();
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

HRESULT TFolderBinding::Make(const ITEMIDLIST* absolute, ui::ComPtr<IShellFolder>& out) const {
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
  return S_OK;
}

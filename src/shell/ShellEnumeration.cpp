// Folder enumeration into TShellSpaceObject lists.
//
// EnumShellFolder asks the shell, per child, for three names, a bind, the
// attributes and (with icons) one or two icon indexes. That costs little for
// the names but much for the icons (milliseconds per child), so the menu
// engine uses two phases instead: EnumShellFolderKeys collects only what it
// needs to sort and cut a folder's list (the parsing name, and the folder bit
// when folders only are wanted), and FillShellSpaceObject completes just the
// objects that become menu items. A completed object holds exactly what
// EnumShellFolder would have given it, with one saving: an ordinary file whose
// icon comes from its type takes the index from a cache by extension, and a
// plain folder the standard folder icons from a cache of their own.
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "shell/DeviceNames.h"
#include "shell/FolderWalk.h"
#include "shell/ShellInternal.h"
#include "shell/ShellRoutines.h"
#include "ui/Strings.h"

namespace {

constexpr SFGAOF kAttributeMask = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;

std::map<std::wstring, int32_t>& TypeIconCache() {
  static std::map<std::wstring, int32_t> cache;
  return cache;
}

// The icon index shared by every file of this extension, or -1 when the type
// does not decide the icon (or the shell gives none for it).
int32_t TypeIconIndex(const std::wstring& ext) {
  // Files that carry icons of their own are never taken from the cache.
  if (ext.empty() || IconLivesInFile(ext)) return -1;
  auto& cache = TypeIconCache();
  auto it = cache.find(ext);
  if (it != cache.end()) return it->second;
  SHFILEINFOW info{};
  std::wstring name = L"file." + ext;
  int32_t index = -1;
  if (SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX))
    index = info.iIcon;
  cache.emplace(ext, index);
  return index;
}

// The icon of a file's type from its name alone (the file is not touched).
int32_t NamedTypeIconIndex(const std::wstring& path) {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                      SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX))
    return -1;
  return info.iIcon;
}

// The closed and open icons of a folder without icons of its own: those the
// shell gave the first such folder, when its closed icon is the one the shell
// gives any folder by type (the open icon by type is not always the one it
// gives a real folder).
struct TFolderIcons {
  int32_t Closed = -1, Open = -1;
};
// The plain folders' icons and the desktop.ini verdicts are shared with the
// workers that answer for the child folders of a read (AnswerShownFolder):
// each is read and written under this lock, never held across a shell call.
std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}
std::optional<TFolderIcons>& FolderIconCache() {
  static std::optional<TFolderIcons> cache;
  return cache;
}
std::optional<TFolderIcons> KnownFolderIcons() {
  std::lock_guard<std::mutex> lock(CacheLock());
  return FolderIconCache();
}
void LearnFolderIcons(const TFolderIcons& icons) {
  std::lock_guard<std::mutex> lock(CacheLock());
  if (!FolderIconCache()) FolderIconCache() = icons;
}

int32_t FolderTypeIconIndex() {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                      SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX))
    return -1;
  return info.iIcon;
}

// Whether a folder holds a desktop.ini, by the folder's path and last write
// time: a name missing from a folder costs Wine a scan of the whole folder
// (48 ms for 100,000 files), and the root build asks again for every desktop
// folder at every build. Adding, removing or renaming the file changes the
// folder's last write time, so a changed folder is asked afresh.
struct TIniVerdict {
  FILETIME LastWrite;
  bool HasIni;
};
std::map<std::wstring, TIniVerdict>& IniVerdicts() {
  static std::map<std::wstring, TIniVerdict> verdicts;
  return verdicts;
}

bool HasDesktopIni(const std::wstring& path, const FILETIME& last_write) {
  {
    std::lock_guard<std::mutex> lock(CacheLock());
    auto& verdicts = IniVerdicts();
    auto it = verdicts.find(path);
    if (it != verdicts.end() && CompareFileTime(&it->second.LastWrite, &last_write) == 0) return it->second.HasIni;
  }
  const bool has_ini = GetFileAttributesW((path + L"\\desktop.ini").c_str()) != INVALID_FILE_ATTRIBUTES;
  std::lock_guard<std::mutex> lock(CacheLock());
  auto& verdicts = IniVerdicts();
  // Folders come and go over a long session: a bounded memory, not a record.
  if (verdicts.size() >= 1024) verdicts.clear();
  verdicts[path] = TIniVerdict{last_write, has_ini};
  return has_ini;
}

// Whether the object's parsing name is a path directly inside the listed
// folder that the routines below may ask of the file system: not a drive's
// or a share's root (which shows the drive's icon), not a device name, not
// cut or too long to ask.
bool IsChildPath(const TShellSpaceObject& object, const ITEMIDLIST* folder_list) {
  const std::wstring& path = object.ParsingName;
  if (path.size() < 3 || path.size() + 12 >= MAX_PATH || path.back() == L'\\' || PathIsRootW(path.c_str()) ||
      IsDeviceName(path))
    return false;
  std::wstring parent = shell_detail::ChildNamePrefix(folder_list);
  return !parent.empty() && path.size() > parent.size() && path.compare(0, parent.size(), parent) == 0 &&
         path.find(L'\\', parent.size()) == std::wstring::npos;
}

// A folder entry of a file-system folder shows an icon of its own only with a
// desktop.ini, which Windows reads only when the folder is read-only or a
// system folder (Wine reads it either way); a drive's or a share's root shows
// the drive's. Anything else (children of virtual folders, names that are no
// path of the listed folder, paths too long to ask) is left to the shell.
bool IsPlainFolder(const TShellSpaceObject& object, const ITEMIDLIST* folder_list, bool unbound) {
  if (!object.IsFileSystem || !object.IsFolder || (!object.ShellFolder && !unbound)) return false;
  if (!IsChildPath(object, folder_list)) return false;
  const std::wstring& path = object.ParsingName;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const DWORD attrs = data.dwFileAttributes;
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY) || (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM))) return false;
  return !HasDesktopIni(path, data.ftLastWriteTime);
}

std::atomic<uint64_t> shell_icon_requests{0};

int32_t AskedIconIndex(const ITEMIDLIST* absolute, bool open) {
  ++shell_icon_requests;
  return open ? GetSysOpenIconIndex(absolute) : GetSysIconIndex(absolute);
}

SFGAOF AttributesOf(IShellFolder* folder, const ITEMIDLIST* child, SFGAOF mask) {
  SFGAOF attrs = mask;
  const ITEMIDLIST* children[1] = {child};
  // A failed request is taken as "no attribute set": the variable may still
  // hold the requested mask, which would make a plain file a folder.
  if (FAILED(folder->GetAttributesOf(1, children, &attrs))) return 0;
  return attrs;
}

// The icons of an object whose names, bind, attributes and absolute list are
// filled.
void CompleteIcons(const ITEMIDLIST* folder_list, TShellSpaceObject& object, bool type_icons, bool top_level) {
  int32_t index = -1, open_index = -1;
  const bool plain_folder = type_icons && IsPlainFolder(object, folder_list, top_level);
  const std::optional<TFolderIcons> known = plain_folder ? KnownFolderIcons() : std::nullopt;
  if (known) {
    index = known->Closed;
    open_index = known->Open;
  }
  bool ordinary_file = type_icons && object.IsFileSystem && !object.IsFolder && !object.ShellFolder;
  if (ordinary_file) index = TypeIconIndex(ExtensionOf(object.ParsingName));
  // The shell opens a link (and some other types) for its icon, and a file
  // named like a device would be opened as the device: the thread would
  // wait on a serial port for good. Such a file shows its type's icon.
  if (index < 0 && object.IsFileSystem && !object.IsFolder && IsDeviceName(object.ParsingName))
    index = NamedTypeIconIndex(object.ParsingName);
  if (index < 0) index = AskedIconIndex(object.ItemIdList.get(), false);
  object.IconIndex = index;
  // A folder of the top level is not bound, but has its open icon as before.
  const bool folder_icons = object.ShellFolder || (top_level && object.IsFolder);
  if (open_index < 0) open_index = folder_icons ? AskedIconIndex(object.ItemIdList.get(), true) : index;
  object.OpenIconIndex = open_index;
  if (plain_folder && !known && index >= 0 && open_index >= 0 && index == FolderTypeIconIndex())
    LearnFolderIcons(TFolderIcons{index, open_index});
}

// The icons of a plain folder: those learnt from the first one asked, else
// the folder icons by type.
TFolderIcons PlainFolderIcons() {
  if (std::optional<TFolderIcons> known = KnownFolderIcons()) return *known;
  TFolderIcons icons;
  icons.Closed = FolderTypeIconIndex();
  SHFILEINFOW info{};
  if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_OPENICON))
    icons.Open = info.iIcon;
  else
    icons.Open = icons.Closed;
  return icons;
}

bool LearnPlainFolderIconsOf(const ITEMIDLIST* absolute);

// The plain folders' icons learnt from the folder just listed, when it is a
// plain folder itself (not read-only or system, not a drive's root): its
// children are not looked into, and it has answered its listing.
void LearnFromListedFolder(const ITEMIDLIST* folder_list) {
  std::wstring path = shell_detail::ChildNamePrefix(folder_list);
  if (path.size() < 2) return;
  if (!PathIsRootW(path.c_str())) path.pop_back();
  if (PathIsRootW(path.c_str())) return;
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY) ||
      (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)))
    return;
  LearnPlainFolderIconsOf(folder_list);
}

// A plain child folder (IsPlainListedFolder) completed from the listing: its
// name, its object made from its list, the plain folders' icons.
void CompletePlainFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, TShellSpaceObject& object,
                         bool with_icons, TInFolderNames* names) {
  const ITEMIDLIST* relative = object.RelativeIdList.get();
  if (names)
    object.InFolderName = names->Of(relative, object.ParsingName, SFGAO_FOLDER | SFGAO_FILESYSTEM);
  else
    shell_detail::DisplayNameOf(folder, relative, SHGDN_INFOLDER, object.InFolderName);
  object.IsFileSystem = true;
  object.IsFolder = true;
  if (UniquePidl absolute = ConcatItemIdLists(folder_list, relative))
    object.ItemIdList = MakeShared(std::move(absolute));
  if (object.ItemIdList) TFolderBinding::FileSystemFolder().Make(object.ItemIdList.get(), object.ShellFolder);
  if (with_icons) {
    if (!KnownFolderIcons()) LearnFromListedFolder(folder_list);
    const TFolderIcons icons = PlainFolderIcons();
    object.IconIndex = icons.Closed;
    object.OpenIconIndex = icons.Open;
  }
  object.Completed = true;
}

// Everything after the parsing name, in EnumShellFolder's order: the other
// two names, the bind, the attributes, the absolute list and the icons.
// For a menu item (shown): the normal name, which no item shows, is left
// out, and only a folder is bound.
void Complete(IShellFolder* folder, const ITEMIDLIST* folder_list, TShellSpaceObject& object,
              const ITEMIDLIST* relative, bool with_icons, bool type_icons, bool top_level = false, bool shown = false,
              TInFolderNames* names = nullptr) {
  if (!names) shell_detail::DisplayNameOf(folder, relative, SHGDN_INFOLDER, object.InFolderName);
  if (!shown) shell_detail::DisplayNameOf(folder, relative, SHGDN_NORMAL, object.DisplayName);

  ui::ComPtr<IShellFolder> child_folder;
  if (!top_level && (!shown || object.IsFolder) &&
      folder->BindToObject(relative, nullptr, IID_PPV_ARGS(child_folder.GetAddressOf())) == S_OK)
    object.ShellFolder = child_folder;

  // The shell finds SFGAO_HASSUBFOLDER by listing the child's own contents;
  // no menu item shows it.
  SFGAOF attrs =
      AttributesOf(folder, relative, top_level || shown ? kAttributeMask & ~SFGAO_HASSUBFOLDER : kAttributeMask);
  object.HasSubFolder = (attrs & SFGAO_HASSUBFOLDER) != 0;
  object.IsFileSystem = (attrs & SFGAO_FILESYSTEM) != 0;
  object.IsFolder = (attrs & SFGAO_FOLDER) != 0;
  if (names) object.InFolderName = names->Of(relative, object.ParsingName, attrs);

  if (UniquePidl absolute = ConcatItemIdLists(folder_list, relative)) object.ItemIdList = MakeShared(std::move(absolute));

  if (with_icons) CompleteIcons(folder_list, object, type_icons, top_level);
  object.Completed = true;
}

}  // namespace

void ResetFileTypeIconCache() {
  TypeIconCache().clear();
  std::lock_guard<std::mutex> lock(CacheLock());
  FolderIconCache().reset();
  IniVerdicts().clear();
}

uint64_t ShellIconRequestCount() { return shell_icon_requests; }

namespace {

// The walk both listings share: clears the list, then hands each child the
// folder's enumerator gives out (one at a time, no owner window) to keep,
// with a new object holding its parsing name. keep fills in what its listing
// needs and says whether the child is listed; a listed child's object takes
// the relative list.
template <typename Keep>
void WalkChildren(IShellFolder* folder, DWORD flags, TShellObjectList& list, Keep keep) {
  list.clear();
  if (!folder) return;
  ui::ComPtr<IEnumIDList> items;
  folder->EnumObjects(nullptr, flags, items.GetAddressOf());
  if (!items) return;
  for (;;) {
    UniquePidl child;
    if (items->Next(1, reinterpret_cast<LPITEMIDLIST*>(child.put()), nullptr) != S_OK || !child) break;
    auto object = std::make_shared<TShellSpaceObject>();
    shell_detail::DisplayNameOf(folder, child.get(), SHGDN_FORPARSING, object->ParsingName);
    if (!keep(*object, child.get())) continue;
    object->RelativeIdList = MakeShared(std::move(child));
    list.push_back({object->ParsingName, std::move(object)});
  }
}

}  // namespace

void EnumShellFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, DWORD flags, TShellObjectList& list,
                     bool folders_only, bool with_icons, bool top_level) {
  WalkChildren(folder, flags, list, [&](TShellSpaceObject& object, const ITEMIDLIST* child) {
    Complete(folder, folder_list, object, child, with_icons, top_level, top_level);
    return !folders_only || object.IsFolder;
  });
}

void AddTopLevelIcons(const ITEMIDLIST* folder_list, TShellSpaceObject& object) {
  CompleteIcons(folder_list, object, true, true);
}

void EnumShellFolderKeys(IShellFolder* folder, const ITEMIDLIST* /*folder_list*/, DWORD flags,
                         TShellObjectList& list, bool folders_only) {
  WalkChildren(folder, flags, list, [&](TShellSpaceObject& object, const ITEMIDLIST* child) {
    if (!folders_only) return true;
    object.IsFolder = (AttributesOf(folder, child, SFGAO_FOLDER) & SFGAO_FOLDER) != 0;
    return object.IsFolder;
  });
}

void FillShellSpaceObject(IShellFolder* folder, const ITEMIDLIST* folder_list, TShellSpaceObject& object,
                          bool with_icons) {
  if (object.Completed || !folder || !object.RelativeIdList) return;
  Complete(folder, folder_list, object, object.RelativeIdList.get(), with_icons, true);
}

void FillShownShellObject(IShellFolder* folder, const ITEMIDLIST* folder_list, TShellSpaceObject& object,
                          bool with_icons, TInFolderNames* names) {
  if (object.Completed || !folder || !object.RelativeIdList) return;
  if (object.IsFolder && IsPlainListedFolder(folder, folder_list, object)) {
    CompletePlainFolder(folder, folder_list, object, with_icons, names);
    return;
  }
  Complete(folder, folder_list, object, object.RelativeIdList.get(), with_icons, true, false, true, names);
}

bool IsPlainListedFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, const TShellSpaceObject& object) {
  if (!folder || !object.RelativeIdList || !IsChildPath(object, folder_list)) return false;
  WIN32_FIND_DATAW data{};
  if (FAILED(SHGetDataFromIDListW(folder, object.RelativeIdList.get(), SHGDFIL_FINDDATA, &data, sizeof data)))
    return false;
  const DWORD attrs = data.dwFileAttributes;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) && !(attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
}

void AnswerShownFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, const ITEMIDLIST* relative,
                       TShownFolderAnswer& out) {
  TShellSpaceObject object;
  shell_detail::DisplayNameOf(folder, relative, SHGDN_FORPARSING, object.ParsingName);
  // Looked into first by a lookup that holds up no other thread (see
  // ProbeFolder): the shell's questions below read its desktop.ini.
  if (IsChildPath(object, folder_list)) ProbeFolder(object.ParsingName);
  shell_detail::DisplayNameOf(folder, relative, SHGDN_INFOLDER, object.InFolderName);
  ui::ComPtr<IShellFolder> child;
  if (folder->BindToObject(relative, nullptr, IID_PPV_ARGS(child.GetAddressOf())) == S_OK) object.ShellFolder = child;
  const SFGAOF attrs = AttributesOf(folder, relative, kAttributeMask & ~SFGAO_HASSUBFOLDER);
  object.IsFileSystem = (attrs & SFGAO_FILESYSTEM) != 0;
  object.IsFolder = (attrs & SFGAO_FOLDER) != 0;
  if (UniquePidl absolute = ConcatItemIdLists(folder_list, relative))
    object.ItemIdList = MakeShared(std::move(absolute));
  // A read-only or system folder shows icons of its own only with a
  // desktop.ini.
  bool plain = false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (object.IsFileSystem && object.IsFolder && IsChildPath(object, folder_list) &&
      GetFileAttributesExW(object.ParsingName.c_str(), GetFileExInfoStandard, &data) &&
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    plain = !HasDesktopIni(object.ParsingName, data.ftLastWriteTime);
  if (plain) {
    const TFolderIcons icons = PlainFolderIcons();
    object.IconIndex = icons.Closed;
    object.OpenIconIndex = icons.Open;
  } else if (object.ItemIdList) {
    object.IconIndex = AskedIconIndex(object.ItemIdList.get(), false);
    object.OpenIconIndex = object.ShellFolder ? AskedIconIndex(object.ItemIdList.get(), true) : object.IconIndex;
  }
  out.InFolderName = std::move(object.InFolderName);
  out.IsFileSystem = object.IsFileSystem;
  out.IsFolder = object.IsFolder;
  out.IconIndex = object.IconIndex;
  out.OpenIconIndex = object.OpenIconIndex;
  out.Describable = child && object.ItemIdList && TFolderBinding::Of(child.Get(), object.ItemIdList.get());
}

bool PlainFolderIconsKnown() { return KnownFolderIcons().has_value(); }

void ProbeFolder(const std::wstring& path) {
  if (path.size() < 3 || path.size() + 12 >= MAX_PATH || IsDeviceName(path)) return;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  std::wstring folder = path;
  if (folder.back() == L'\\') folder.pop_back();
  HasDesktopIni(folder, data.ftLastWriteTime);
}

bool LearnPlainFolderIcons(const ITEMIDLIST* absolute) { return LearnPlainFolderIconsOf(absolute); }

namespace {

bool LearnPlainFolderIconsOf(const ITEMIDLIST* absolute) {
  if (KnownFolderIcons()) return true;
  if (!absolute) return false;
  const int32_t closed = AskedIconIndex(absolute, false);
  const int32_t open = AskedIconIndex(absolute, true);
  if (closed < 0 || open < 0 || closed != FolderTypeIconIndex()) return false;
  LearnFolderIcons(TFolderIcons{closed, open});
  return true;
}

}  // namespace

void FillShownFolder(const ITEMIDLIST* folder_list, TShellSpaceObject& object, const TShownFolderAnswer* answer,
                     bool with_icons) {
  if (object.Completed || !object.RelativeIdList) return;
  if (UniquePidl absolute = ConcatItemIdLists(folder_list, object.RelativeIdList.get()))
    object.ItemIdList = MakeShared(std::move(absolute));
  if (answer) {
    object.InFolderName = answer->InFolderName;
    object.IsFileSystem = answer->IsFileSystem;
    object.IsFolder = answer->IsFolder;
    object.IconIndex = answer->IconIndex;
    object.OpenIconIndex = answer->OpenIconIndex;
    if (answer->Describable && object.ItemIdList)
      TFolderBinding::FileSystemFolder().Make(object.ItemIdList.get(), object.ShellFolder);
  } else {
    const size_t slash = object.ParsingName.find_last_of(L"\\/");
    object.InFolderName = slash == std::wstring::npos || slash + 1 == object.ParsingName.size()
                              ? object.ParsingName
                              : object.ParsingName.substr(slash + 1);
    object.IsFileSystem = object.ParsingName.size() > 2 &&
                          (object.ParsingName[1] == L':' || object.ParsingName.compare(0, 2, L"\\\\") == 0);
    object.IsFolder = true;
    if (with_icons) {
      const TFolderIcons icons = PlainFolderIcons();
      object.IconIndex = icons.Closed;
      object.OpenIconIndex = icons.Open;
    }
  }
  object.Completed = true;
}

TInFolderNames::TInFolderNames(IShellFolder* folder, const ITEMIDLIST* folder_list) : folder_(folder) {
  if (!TFolderBinding::Of(folder, folder_list)) return;
  std::wstring prefix = shell_detail::ChildNamePrefix(folder_list);
  if (prefix.size() < 2) return;
  // A drive's root is asked with its backslash: "C:" is the current folder
  // of that drive.
  const std::wstring folder_path = PathIsRootW(prefix.c_str()) ? prefix : prefix.substr(0, prefix.size() - 1);
  const DWORD attrs = GetFileAttributesW(folder_path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY) ||
      (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)))
    return;
  prefix_ = std::move(prefix);
}

std::wstring TInFolderNames::Of(const ITEMIDLIST* relative, const std::wstring& parsing_name, SFGAOF attrs) {
  auto ask = [&] {
    ++asked_;
    std::wstring name;
    if (folder_) shell_detail::DisplayNameOf(folder_, relative, SHGDN_INFOLDER, name);
    return name;
  };
  // A parsing name the shell may have cut at MAX_PATH holds no file name to
  // go by.
  if (prefix_.empty() || (attrs & SFGAO_FOLDER) || !(attrs & SFGAO_FILESYSTEM) ||
      parsing_name.size() <= prefix_.size() || parsing_name.size() + 1 >= MAX_PATH ||
      parsing_name.compare(0, prefix_.size(), prefix_) != 0)
    return ask();
  const std::wstring file = parsing_name.substr(prefix_.size());
  if (file.find_first_of(L"\\/") != std::wstring::npos) return ask();
  // A name that starts with a dot keeps its extension whatever its type says
  // (Wine's rule): it neither takes nor gives its extension's form.
  if (file[0] == L'.') return ask();
  const wchar_t* dot = PathFindExtensionW(file.c_str());
  if (!*dot) return ask();  // no extension
  const size_t stem = static_cast<size_t>(dot - file.c_str());
  const std::wstring_view extension(dot);
  for (const auto& [known, hides] : hides_)
    if (known == extension) return hides ? file.substr(0, stem) : file;
  std::wstring name = ask();
  if (name == file)
    hides_.emplace_back(std::wstring(extension), false);
  else if (name.size() == stem && file.compare(0, stem, name) == 0)
    hides_.emplace_back(std::wstring(extension), true);
  return name;
}

void SortShellObjectList(TShellObjectList& list) {
  std::stable_sort(list.begin(), list.end(), [](const TShellObjectEntry& a, const TShellObjectEntry& b) {
    return ui::CompareTextLocale(a.Key, b.Key) < 0;
  });
}

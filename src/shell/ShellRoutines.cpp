// Identifier lists, display names, icon indexes, path resolution and the
// special folder tests: the lowest layer of the shell routines.
#include "shell/ShellRoutines.h"

#include <shlwapi.h>

#include <cstring>

#include "shell/ShellInternal.h"
#include "ui/Errors.h"
#include "ui/Registry.h"
#include "ui/Strings.h"

namespace shell_detail {

// Counts the bytes before the first zero and never looks past max_bytes, so a fixed buffer without
// a terminator can be converted as well. Empty text returns early, since MultiByteToWideChar
// rejects a length of 0.
std::wstring AnsiToWide(const char* text, size_t max_bytes) {
  size_t n = 0;
  while (n < max_bytes && text[n]) ++n;
  if (n == 0) return {};
  // With an explicit length the count leaves out any terminator, so the string is sized to exactly
  // the converted characters.
  int wn = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0);
  std::wstring out(wn, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), out.data(), wn);
  return out;
}

bool DisplayNameOf(IShellFolder* folder, const ITEMIDLIST* child, SHGDNF kind, std::wstring& name) {
  STRRET sr{};
  if (folder->GetDisplayNameOf(child, kind, &sr) != S_OK) return false;
  name = StrRetToString(sr, child);
  return true;
}

}  // namespace shell_detail

// ---- identifier lists -------------------------------------------------------

void* ShellAlloc(uint32_t size) {
  ui::ComPtr<IMalloc> malloc;
  if (FAILED(CoGetMalloc(MEMCTX_TASK, malloc.GetAddressOf())) || !malloc) return nullptr;
  void* block = malloc->Alloc(size);
  if (block) std::memset(block, 0, size);
  return block;
}

uint32_t ItemIdListSize(const ITEMIDLIST* list) {
  if (!list) return 0;
  // Starts at 2 for the terminating zero cb, then adds each item's cb, which counts its own two
  // bytes. A list with one item of cb 20 gives 22.
  uint32_t size = 2;
  auto* p = reinterpret_cast<const BYTE*>(list);
  for (;;) {
    USHORT cb;
    // Copied rather than read through a USHORT pointer, because items of odd length leave the next
    // cb unaligned.
    std::memcpy(&cb, p, sizeof cb);
    if (cb == 0) break;
    size += cb;
    p += cb;
  }
  return size;
}

UniquePidl ConcatItemIdLists(const ITEMIDLIST* first, const ITEMIDLIST* second) {
  // Drops the first list's terminator so that the walk runs on into the second. Lists of 22 and 16
  // bytes give a = 20, b = 16 and a block of 36.
  uint32_t a = first ? ItemIdListSize(first) - 2 : 0;
  // A missing second list counts as the bare terminator, so the result is
  // always a terminated list (the block is zero-filled).
  uint32_t b = second ? ItemIdListSize(second) : 2;
  auto* block = static_cast<BYTE*>(ShellAlloc(a + b));
  if (!block) return {};
  if (a) std::memcpy(block, first, a);
  if (second) std::memcpy(block + a, second, b);
  return UniquePidl(reinterpret_cast<ITEMIDLIST*>(block));
}

std::wstring StrRetToString(STRRET& str, const ITEMIDLIST* list) {
  switch (str.uType) {
    case STRRET_WSTR: {
      // The string's ownership moves here; clearing pOleStr keeps the caller's STRRET from
      // pointing at freed memory.
      ui::CoTaskMem<wchar_t> text(str.pOleStr);
      str.pOleStr = nullptr;
      return text ? std::wstring(text.get()) : std::wstring();
    }
    case STRRET_OFFSET:
      if (!list) return {};
      // The text lies inside the identifier list itself, uOffset bytes from its start. No length
      // is known, so only its zero byte ends it.
      return shell_detail::AnsiToWide(reinterpret_cast<const char*>(list) + str.uOffset, static_cast<size_t>(-1));
    case STRRET_CSTR:
      return shell_detail::AnsiToWide(str.cStr, sizeof str.cStr);
    default:
      return L"Unknown string";
  }
}

// ---- icons and special folders ----------------------------------------------

namespace {

// The flags must include SHGFI_PIDL: the list is passed in the path parameter, and without that
// flag it would be read as text.
int32_t IconIndexOf(const ITEMIDLIST* absolute, UINT flags) {
  if (!absolute) return -1;
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute), 0, &info, sizeof info, flags)) return -1;
  return info.iIcon;
}

bool PidlDisplayName(const ITEMIDLIST* absolute, std::wstring& name) {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute), 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_PIDL))
    return false;
  info.szDisplayName[MAX_PATH - 1] = 0;
  name = info.szDisplayName;
  return true;
}

// The special folder's display name; false when it has none.
bool SpecialFolderName(int csidl, std::wstring& name) {
  UniquePidl special;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, special.put())) || !special) return false;
  return PidlDisplayName(special.get(), name);
}

// Compares shown names, not identifier lists, so another object displayed under exactly the same
// name also passes. A name the shell can't give counts as no match.
bool IsSpecialFolder(const ITEMIDLIST* absolute, int csidl) {
  if (!absolute) return false;
  std::wstring name, special_name;
  if (!PidlDisplayName(absolute, name)) return false;
  if (!SpecialFolderName(csidl, special_name)) return false;
  return name == special_name;
}

}  // namespace

TSpecialFolderTest::TSpecialFolderTest(std::initializer_list<int> csidls) {
  for (int csidl : csidls) {
    std::wstring name;
    // A folder without a name gets no entry, so Is answers false for it later.
    if (SpecialFolderName(csidl, name)) names_.emplace_back(csidl, std::move(name));
  }
}

std::optional<std::wstring> TSpecialFolderTest::Of(const ITEMIDLIST* absolute) {
  std::wstring name;
  if (!absolute || !PidlDisplayName(absolute, name)) return std::nullopt;
  return name;
}

bool TSpecialFolderTest::Is(const std::optional<std::wstring>& name, int csidl) const {
  if (!name) return false;
  for (const auto& [special, special_name] : names_)
    if (special == csidl) return *name == special_name;
  return false;
}

int32_t GetSysIconIndex(const ITEMIDLIST* absolute) { return IconIndexOf(absolute, SHGFI_SYSICONINDEX | SHGFI_PIDL); }

int32_t GetSysOpenIconIndex(const ITEMIDLIST* absolute) {
  return IconIndexOf(absolute, SHGFI_SYSICONINDEX | SHGFI_OPENICON | SHGFI_PIDL);
}

bool IsControlPanel(const ITEMIDLIST* absolute) { return IsSpecialFolder(absolute, CSIDL_CONTROLS); }
bool IsPrinters(const ITEMIDLIST* absolute) { return IsSpecialFolder(absolute, CSIDL_PRINTERS); }
bool IsRecycleBin(const ITEMIDLIST* absolute) { return IsSpecialFolder(absolute, CSIDL_BITBUCKET); }
bool IsNetworkNeighborhood(const ITEMIDLIST* absolute) { return IsSpecialFolder(absolute, CSIDL_NETWORK); }

// ---- path resolution --------------------------------------------------------

namespace {

// Makes a prefix ready for the next name: "C:\Docs" becomes "C:\Docs\", while "C:\" and an empty
// prefix stay as they are.
std::wstring JoinPrefix(const std::wstring& prefix) {
  if (prefix.empty()) return {};
  if (prefix.size() == 3 && prefix[1] == L':') return prefix;
  if (prefix.back() == L'\\') return prefix;
  return prefix + L'\\';
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }
bool IsExistingDirectory(const std::wstring& path) {
  DWORD a = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
  // first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsExistingFile(const std::wstring& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The parsing name for the search: the three known STRRET kinds, nothing else.
bool ParsingNameForSearch(IShellFolder* folder, const ITEMIDLIST* child, std::wstring& name) {
  STRRET sr{};
  ui::OleCheck(folder->GetDisplayNameOf(child, SHGDN_FORPARSING, &sr));
  // For other kinds StrRetToString would return its placeholder text, which must not be compared
  // as a name.
  if (sr.uType != STRRET_WSTR && sr.uType != STRRET_OFFSET && sr.uType != STRRET_CSTR) return false;
  name = StrRetToString(sr, child);
  return true;
}

}  // namespace

// Walks down from the drives folder one name at a time, matching children by parsing name. For
// "C:\Docs\a.txt" prefix becomes "C:\", "C:\Docs", then the whole path; the result is the list of
// a.txt and folder is the object for "C:\Docs".
UniquePidl PathToItemIdList(const std::wstring& path, ui::ComPtr<IShellFolder>& folder) {
  ui::ComPtr<IShellFolder> parent;
  if (FAILED(SHGetDesktopFolder(parent.GetAddressOf())) || !parent) return {};
  ui::ComPtr<IShellFolder> current;
  {
    UniquePidl drives;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.put())) || !drives) return {};
    ui::OleCheck(parent->BindToObject(drives.get(), nullptr, IID_PPV_ARGS(current.GetAddressOf())));
  }

  std::wstring remaining = path;
  std::wstring prefix;
  UniquePidl candidate;
  bool matched_any = false;
  while (!remaining.empty()) {
    auto p = remaining.find(L'\\');
    if (p != std::wstring::npos) {
      // A colon is still in the remaining text only while the drive is, so the first pass takes
      // "C:\" with its backslash, the way a drive's parsing name is written.
      if (remaining.find(L':') != std::wstring::npos)
        prefix = remaining.substr(0, 3);
      else
        prefix = JoinPrefix(prefix) + remaining.substr(0, p);
      remaining.erase(0, p + 1);
    } else {
      prefix = JoinPrefix(prefix) + remaining;
      remaining.clear();
    }

    SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN;
    // Files are enumerated only for the last name, and only when the path isn't an existing
    // directory; every earlier step needs folders alone.
    if (prefix == path && !IsExistingDirectory(path)) flags |= SHCONTF_NONFOLDERS;

    ui::ComPtr<IEnumIDList> items;
    // EnumObjects may answer S_FALSE with no enumerator, which a FAILED test would let through.
    if (current->EnumObjects(nullptr, flags, items.GetAddressOf()) != S_OK || !items) return {};

    const std::wstring wanted = ui::AsciiUpper(prefix);
    UniquePidl match;
    for (;;) {
      // A fresh owner on each pass frees every child that doesn't match.
      UniquePidl child;
      if (items->Next(1, reinterpret_cast<LPITEMIDLIST*>(child.put()), nullptr) != S_OK) break;
      std::wstring name;
      if (ParsingNameForSearch(current.Get(), child.get(), name) && ui::AsciiUpper(name) == wanted) {
        match = std::move(child);
        break;
      }
    }
    if (!match) return {};

    // Must come before current moves on: parent has to stay the folder that match is relative to.
    parent = current;
    // A file has no folder to bind. A directory is bound even as the last name, so a failing bind
    // raises there too.
    if (!IsExistingFile(prefix)) {
      ui::ComPtr<IShellFolder> next;
      ui::OleCheck(parent->BindToObject(match.get(), nullptr, IID_PPV_ARGS(next.GetAddressOf())));
      current = next;
    }
    candidate = std::move(match);
    matched_any = true;
  }
  if (!matched_any) return {};
  // Set only once the whole path has matched, which leaves the caller's folder untouched on every
  // earlier return.
  folder = parent;
  return candidate;
}

ui::UniqueIcon MyComputerClassIcon() {
  const std::wstring klass = L"{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  const std::pair<HKEY, std::wstring> places[] = {
      {HKEY_CURRENT_USER,
       L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CLSID\\" + klass + L"\\DefaultIcon"},
      {HKEY_CLASSES_ROOT, L"CLSID\\" + klass + L"\\DefaultIcon"}};
  std::wstring location;
  for (const auto& [root, path] : places) {
    ui::TRegistryKey key = ui::TRegistryKey::Open(root, path, KEY_QUERY_VALUE);
    ui::TRegistryKey::Value value = key ? key.Read(L"") : ui::TRegistryKey::Value{};
    // An empty value counts as missing, so the search goes on to the class's own key.
    if (value.exists && !value.text.empty()) {
      location = value.text;
      break;
    }
  }
  int index = -16;  // the shell's own My Computer icon resource
  std::wstring file = L"shell32.dll";
  if (!location.empty()) {
    wchar_t expanded[MAX_PATH] = {};
    DWORD n = ExpandEnvironmentStringsW(location.c_str(), expanded, MAX_PATH);
    // The count includes the terminator; one above MAX_PATH means the text didn't fit, and the
    // defaults stay.
    if (n > 0 && n <= MAX_PATH) {
      // Cuts the text at the comma in place, so it must run before file is copied: "C:\a.dll,-5"
      // leaves "C:\a.dll" and gives -5. Without a comma the index is 0.
      index = PathParseIconLocationW(expanded);
      file = expanded;
    }
  }
  HICON icon = nullptr;
  // Only the small icon is requested. The handle is tested too, as a nonzero return doesn't prove
  // that an icon was loaded.
  if (ExtractIconExW(file.c_str(), index, nullptr, &icon, 1) == 0 || !icon) return {};
  return ui::UniqueIcon(icon);
}

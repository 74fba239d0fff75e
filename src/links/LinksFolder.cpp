#include "links/LinksFolder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Handles.h"

namespace {

std::wstring ExecutableFolder() {
  std::wstring path = ui::ExecutablePath();
  size_t cut = path.find_last_of(L"\\:");
  if (cut == std::wstring::npos) return {};
  // Keep the colon of a drive ("C:"); drop a backslash.
  return path[cut] == L':' ? path.substr(0, cut + 1) : path.substr(0, cut);
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates a folder and its missing parents: ERROR_SUCCESS when the folder is
// there at the end, else why the last one could not be made.
DWORD ForceDirectories(const std::wstring& path) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  if (IsFolder(path)) return ERROR_SUCCESS;
  size_t cut = path.find_last_of(L'\\');
  if (cut != std::wstring::npos && cut > 2) ForceDirectories(path.substr(0, cut));
  if (CreateDirectoryW(path.c_str(), nullptr)) return ERROR_SUCCESS;
  DWORD error = GetLastError();
  if (IsFolder(path)) return ERROR_SUCCESS;  // made meanwhile by another
  return error ? error : ERROR_ACCESS_DENIED;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

// The full form of a folder's path, without a trailing backslash (but for
// a drive's root, "C:\\").
std::wstring FullFolderPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(buf)), buf, nullptr);
  return WithoutTrailingBackslash((n && n < std::size(buf)) ? std::wstring(buf, n) : path);
}

// A known folder's path; empty when the system has none.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);
  return result;
}

// An environment variable's value; empty when it is not set.
std::wstring EnvironmentVariable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (n >= value.size()) {
    value.resize(n);
    n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  }
  value.resize(n < value.size() ? n : 0);
  return value;
}

// The links folder GetLinksDir decided on, and why it could not be made.
std::mutex links_dir_mutex;
std::optional<std::wstring> links_dir;
DWORD links_dir_error = ERROR_SUCCESS;

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  std::wstring fa = FullFolderPath(a), fb = FullFolderPath(b);
  return CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(), static_cast<int>(fb.size()),
                              TRUE) == CSTR_EQUAL;
}

// The extensions of the files the links tree lists, each four characters
// with its dot: shortcuts and Internet shortcuts.
constexpr const wchar_t* kLinkExtensions[] = {L".lnk", L".url"};

// Whether a file name is one a "*.lnk" or "*.url" search finds: its long name
// or its short (8.3) name ends in either, regardless of case.
bool MatchesLinkPattern(const WIN32_FIND_DATAW& data) {
  auto ends_in_link = [](const wchar_t* name) {
    size_t n = wcslen(name);
    if (n < 4) return false;
    for (const wchar_t* ext : kLinkExtensions)
      if (CompareStringOrdinal(name + n - 4, 4, ext, 4, TRUE) == CSTR_EQUAL) return true;
    return false;
  };
  return ends_in_link(data.cFileName) || ends_in_link(data.cAlternateFileName);
}

// The identity of a folder: its volume's serial number and its file index,
// the same for every path that reaches it. None when it cannot be opened.
struct FolderIdentity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> IdentityOf(const std::wstring& folder) {
  ui::UniqueFile h(CreateFileW(VerbatimPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return FolderIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Lists folder.Path into folder, then its subfolders below it. ancestors
// holds the identities of the folders on the way down, the folder's own
// last (the top's is added here). Identities are asked only of folders that
// have subfolders and of the subfolders themselves, so a links folder
// without subfolders costs one listing and nothing more.
void ReadLinkFolder(TLinkFolder& folder, NameOrder order, std::vector<FolderIdentity>& ancestors) {
  WIN32_FIND_DATAW data{};
  ui::UniqueFind find(FindFirstFileW((VerbatimPath(folder.Path) + L"\\*").c_str(), &data));
  if (!find) {
    DWORD error = GetLastError();
    // A folder with no entries at all (a drive's root may have no "." or "..").
    if (error != ERROR_FILE_NOT_FOUND) folder.Error = error ? error : ERROR_ACCESS_DENIED;
    return;
  }
  std::vector<std::wstring> subfolders;
  do {
    if (data.cFileName[0] == L'.') continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A folder named like a link file is neither a link nor a submenu.
      if (!MatchesLinkPattern(data)) subfolders.emplace_back(data.cFileName);
    } else if (!(data.dwFileAttributes & 0x08 /* volume label */) && MatchesLinkPattern(data))
      folder.Links.emplace_back(data.cFileName);
  } while (FindNextFileW(find.get(), &data));
  find.reset();
  SortLinkNames(folder.Links, order);
  if (subfolders.empty()) return;

  // The top folder's identity, asked only now that it has subfolders.
  bool pushed_own = false;
  if (ancestors.empty()) {
    if (std::optional<FolderIdentity> own = IdentityOf(folder.Path)) {
      ancestors.push_back(*own);
      pushed_own = true;
    }
  }
  SortLinkNames(subfolders, order);
  for (std::wstring& name : subfolders) {
    TLinkFolder sub;
    sub.Path = folder.Path + L"\\" + name;
    sub.Name = std::move(name);
    std::optional<FolderIdentity> id = IdentityOf(sub.Path);
    if (id && std::find(ancestors.begin(), ancestors.end(), *id) != ancestors.end()) continue;
    if (id) ancestors.push_back(*id);
    ReadLinkFolder(sub, order, ancestors);
    if (id) ancestors.pop_back();
    folder.Folders.push_back(std::move(sub));
  }
  if (pushed_own) ancestors.pop_back();
}

}  // namespace

std::wstring GetLinksDir() {
  std::lock_guard lock(links_dir_mutex);
  if (!links_dir) {
    std::vector<std::wstring> program_files;
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86})
      if (std::wstring folder = KnownFolder(*id); !folder.empty()) program_files.push_back(std::move(folder));
    // A 32-bit program on a 64-bit system is told of the x86 folder twice;
    // the 64-bit one it finds in the environment only.
    if (std::wstring folder = EnvironmentVariable(L"ProgramW6432"); !folder.empty())
      program_files.push_back(std::move(folder));
    links_dir = LinksDirFor(ExecutableFolder(), program_files, KnownFolder(FOLDERID_RoamingAppData), MakeFolder);
  }
  // Made again when it went since.
  links_dir_error = ForceDirectories(*links_dir);
  return *links_dir;
}

void ForgetLinksDir() {
  std::lock_guard lock(links_dir_mutex);
  links_dir.reset();
  links_dir_error = ERROR_SUCCESS;
}

DWORD LinksDirError() {
  std::lock_guard lock(links_dir_mutex);
  return links_dir_error;
}

std::wstring LinksDirFor(const std::wstring& exe_folder, const std::vector<std::wstring>& program_files,
                         const std::wstring& app_data, const FolderMaker& make_beside) {
  const std::wstring beside = exe_folder + L"\\Links";
  if (IsFolder(beside)) return beside;
  const bool installed = std::any_of(program_files.begin(), program_files.end(),
                                     [&](const std::wstring& folder) { return IsInFolder(exe_folder, folder); });
  if (!installed && make_beside && make_beside(beside)) return beside;
  if (app_data.empty()) return beside;
  std::wstring dir = WithoutTrailingBackslash(app_data) + L"\\Pathwick\\Links";
  ForceDirectories(dir);
  return dir;
}

bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path); }

bool IsInFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.empty()) return false;
  // A bare drive ("C:") is its root, not the drive's current folder.
  auto root = [](const std::wstring& x) { return x.back() == L':' ? x + L"\\" : x; };
  const std::wstring p = FullFolderPath(root(path)), f = FullFolderPath(root(folder));
  if (p.size() < f.size()) return false;
  if (CompareStringOrdinal(p.c_str(), static_cast<int>(f.size()), f.c_str(), static_cast<int>(f.size()), TRUE) !=
      CSTR_EQUAL)
    return false;
  // At a component's end: the whole path, a backslash next, or a folder that
  // ends in one (a drive's root, "C:\\").
  return p.size() == f.size() || p[f.size()] == L'\\' || f.back() == L'\\';
}

std::vector<std::wstring> ListLinkFiles(const std::wstring& links_dir, NameOrder order) {
  std::vector<std::wstring> names;
  for (const wchar_t* ext : kLinkExtensions) {
    std::vector<std::wstring> of_type;
    ListFiles(links_dir + L"\\", of_type, std::wstring(L"*") + ext, true, true, true, true);
    names.insert(names.end(), std::make_move_iterator(of_type.begin()), std::make_move_iterator(of_type.end()));
  }
  SortLinkNames(names, order);
  // A name both searches find (by its long name and by its short one) once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

TLinkFolder ReadLinkTree(const std::wstring& links_dir, NameOrder order) {
  TLinkFolder top;
  top.Path = links_dir;
  std::vector<FolderIdentity> ancestors;
  ReadLinkFolder(top, order, ancestors);
  return top;
}

int CompareLinkNames(const std::wstring& a, const std::wstring& b, NameOrder order) {
  if (int by_order = CompareNames(a, b, order)) return by_order;
  return a.compare(b);
}

void SortLinkNames(std::vector<std::wstring>& names, NameOrder order) {
  // SortNames keeps the places of equal names: they come sorted by their
  // characters.
  std::sort(names.begin(), names.end());
  SortNames(names, order);
}

TLinkEntry ReadLinkEntry(const std::wstring& links_dir, const std::wstring& folder, const std::wstring& name) {
  // A name with a wildcard or a path in it is none the folder lists.
  if (name.empty() || name[0] == L'.' || name.find_first_of(L"\\/*?") != std::wstring::npos) return {};
  WIN32_FIND_DATAW data{};
  // The name as the change gave it is the file's own: its attributes are
  // one look-up, where a search of the name reads the whole folder (under
  // Wine). Only a name whose long form is no link's is searched for, for
  // its short form.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  const std::wstring path = VerbatimPath(folder) + L"\\" + name;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) return {};
  data.dwFileAttributes = attributes.dwFileAttributes;
  name.copy(data.cFileName, std::min(name.size(), static_cast<size_t>(MAX_PATH - 1)));
  ui::UniqueFind find;
  if (!MatchesLinkPattern(data)) {
    find.reset(FindFirstFileW(path.c_str(), &data));
    if (!find) return {};
  }
  if (data.cFileName[0] == L'.') return {};
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (MatchesLinkPattern(data)) return {};
    const std::wstring path = folder + L"\\" + data.cFileName;
    std::optional<FolderIdentity> id = IdentityOf(path);
    // The folders on the way down: the links folder and each below it to
    // folder itself.
    if (id && IsInFolder(folder, links_dir)) {
      std::wstring above = folder;
      for (;;) {
        if (IdentityOf(above) == id) return {};
        if (above.size() <= links_dir.size()) break;
        size_t slash = above.find_last_of(L'\\');
        if (slash == std::wstring::npos || slash < links_dir.size()) break;
        above.resize(slash);
      }
    }
    return {TLinkEntryKind::Folder, data.cFileName};
  }
  if ((data.dwFileAttributes & 0x08 /* volume label */) || !MatchesLinkPattern(data)) return {};
  return {TLinkEntryKind::Link, data.cFileName};
}

std::wstring LinkFilePath(const std::wstring& name) { return LinkFilePath(GetLinksDir(), name); }

std::wstring LinkFilePath(const std::wstring& links_dir, const std::wstring& name) {
  return links_dir + L"\\" + name + L".lnk";
}

std::wstring LinkNameRefusal(const std::wstring& name) {
  if (name.empty()) return L"A link needs a name.";
  for (wchar_t c : name) {
    if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
      return L"The name contains a character that is not allowed: \\ / : * ? \" < > |";
    if (c < 32 || c == 127) return L"The name contains a control character, which is not allowed.";
  }
  if (name.back() == L'.' || name.back() == L' ') return L"A link name cannot end with a dot or a space.";
  if (IsDeviceName(name)) return L"\"" + name + L"\" is the name of a device on Windows and cannot name a link.";
  return {};
}

bool IsAcceptableLinkName(const std::wstring& name) { return LinkNameRefusal(name).empty(); }

std::wstring LinkFileForDroppedItem(const std::wstring& links_dir, const std::wstring& file_name) {
  if (links_dir.empty()) return {};
  // A shortcut of the links folder dropped back onto the list is already there.
  size_t slash = file_name.find_last_of(L'\\');
  if (slash != std::wstring::npos && HasExtension(file_name, L"lnk") &&
      SameFolder(file_name.substr(0, slash), links_dir))
    return {};
  std::wstring base = RemoveFileExt(file_name);
  std::wstring link = LinkFilePath(links_dir, base);
  // With "Report.lnk" and "Report (2).lnk" present, the loop tries n = 2, then 3, and returns
  // "Report (3).lnk".
  for (int n = 2; PathExists(link); ++n) link = LinkFilePath(links_dir, base + L" (" + std::to_wstring(n) + L")");
  return link;
}

HRESULT CreateLinkForFile(const std::wstring& file_name) { return CreateLinkForFile(file_name, GetLinksDir()); }

HRESULT CreateLinkForFile(const std::wstring& file_name, const std::wstring& folder) {
  std::wstring link = LinkFileForDroppedItem(folder, file_name);
  if (link.empty() || IsDeviceName(link)) return S_FALSE;
  return CreateShortcut(file_name, link, RemoveFileExt(file_name));
}

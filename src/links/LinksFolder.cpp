#include "links/LinksFolder.h"

#include <windows.h>

#include <iterator>
#include <string_view>
#include <vector>

#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"

namespace {

std::wstring ExecutableFolder() {
  std::wstring path = ui::ExecutablePath();
  size_t cut = path.find_last_of(L"\\:");
  if (cut == std::wstring::npos) return {};
  // Keep the colon of a drive ("C:"); drop a backslash.
  return path[cut] == L':' ? path.substr(0, cut + 1) : path.substr(0, cut);
}

// Creates a folder and its missing parents; failures are left to the caller.
void ForceDirectories(const std::wstring& path) {
  if (path.empty()) return;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  size_t cut = path.find_last_of(L'\\');
  if (cut != std::wstring::npos && cut > 2) ForceDirectories(path.substr(0, cut));
  CreateDirectoryW(path.c_str(), nullptr);
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  auto full = [](const std::wstring& p) {
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(p.c_str(), static_cast<DWORD>(std::size(buf)), buf, nullptr);
    std::wstring r = (n && n < std::size(buf)) ? std::wstring(buf, n) : p;
    while (r.size() > 3 && r.back() == L'\\') r.pop_back();
    return r;
  };
  std::wstring fa = full(a), fb = full(b);
  return CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(), static_cast<int>(fb.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring GetLinksDir() {
  std::wstring dir = ExecutableFolder() + L"\\Links";
  ForceDirectories(dir);
  return dir;
}

std::vector<std::wstring> ListLinkFiles(const std::wstring& links_dir, NameOrder order) {
  std::vector<std::wstring> names;
  ListFiles(links_dir + L"\\", names, L"*.lnk", true, true, true, true);
  SortNames(names, order);
  return names;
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
  for (int n = 2; PathExists(link); ++n) link = LinkFilePath(links_dir, base + L" (" + std::to_wstring(n) + L")");
  return link;
}

HRESULT CreateLinkForFile(const std::wstring& file_name) {
  std::wstring links_dir = GetLinksDir();
  std::wstring link = LinkFileForDroppedItem(links_dir, file_name);
  if (link.empty() || IsDeviceName(link)) return S_FALSE;
  return CreateShortcut(file_name, link, RemoveFileExt(file_name));
}

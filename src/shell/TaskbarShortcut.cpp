// The shortcut that opens a folder's menu: what it holds, where the user
// saves it, and the command that makes one (shell/TaskbarShortcut.h).
#include "shell/TaskbarShortcut.h"

#include <shobjidl.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <exception>
#include <utility>

#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

namespace {

TShortcutSaveChooser& Chooser() {
  static TShortcutSaveChooser chooser;
  return chooser;
}

std::wstring NameOf(IShellFolder* parent, const ITEMIDLIST* child, SHGDNF flags) {
  STRRET name{};
  if (FAILED(parent->GetDisplayNameOf(child, flags, &name))) return {};
  return StrRetToString(name, child);
}

std::wstring FolderOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// Whether an icon location names a file there is: a shortcut whose icon file
// is missing shows a blank icon. (Wine gives a garbled name for a folder
// whose desktop.ini names its icon.)
bool IconFileExists(const std::wstring& location) {
  wchar_t expanded[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(location.c_str(), expanded, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return false;
  std::wstring path = expanded;
  if (path.find_first_of(L"\\/:") == std::wstring::npos) {
    wchar_t found[MAX_PATH] = {};
    if (!SearchPathW(nullptr, path.c_str(), nullptr, MAX_PATH, found, nullptr)) return false;
    path = found;
  }
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name as the command line carries it between quotes: a trailing
// backslash would escape the closing quote (the start-up's argument parser
// takes 2n backslashes before a quote as n), so a folder's path loses its
// trailing one, and a root's ("C:\") is doubled.
std::wstring QuotedArgument(const std::wstring& name) {
  size_t end = name.find_last_not_of(L'\\');
  size_t trailing = end == std::wstring::npos ? name.size() : name.size() - end - 1;
  return L"\"" + name + std::wstring(trailing, L'\\') + L"\"";
}

// The parsing name without the trailing backslash the shell gives some
// folders ("C:\users\me\Documents\"); a drive's root keeps its own.
std::wstring WithoutTrailingBackslash(std::wstring name) {
  while (name.size() > 3 && name.back() == L'\\') name.pop_back();
  return name;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// The icon the shell shows for the folder, as a file and an index in it: the
// folder's own (a desktop.ini's, a drive's, a virtual folder's), else the
// icon the shell gives its path, else the system's folder icon.
void SetFolderIcon(IShellFolder* parent, const ITEMIDLIST* child, const std::wstring& parsing_name,
                   TShortcutFields& link) {
  ui::ComPtr<IExtractIconW> extract;
  LPCITEMIDLIST lists[1] = {child};
  if (SUCCEEDED(parent->GetUIObjectOf(nullptr, 1, lists, IID_IExtractIconW, nullptr,
                                      reinterpret_cast<void**>(extract.GetAddressOf()))) &&
      extract) {
    wchar_t file[MAX_PATH] = {};
    int index = 0;
    UINT flags = 0;
    // A location that is no file name (GIL_NOTFILENAME) is the handler's own
    // key, which a shortcut cannot carry.
    if (extract->GetIconLocation(GIL_FORSHELL, file, MAX_PATH, &index, &flags) == S_OK && file[0] &&
        !(flags & GIL_NOTFILENAME) && IconFileExists(file)) {
      link.IconPath = file;
      link.IconIndex = index;
      return;
    }
  }
  SHFILEINFOW info{};
  if (parsing_name.rfind(L"::", 0) != 0 &&
      SHGetFileInfoW(parsing_name.c_str(), 0, &info, sizeof info, SHGFI_ICONLOCATION) && info.szDisplayName[0] &&
      IconFileExists(info.szDisplayName)) {
    link.IconPath = info.szDisplayName;
    link.IconIndex = info.iIcon;
    return;
  }
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  link.IconPath = std::wstring(system) + L"\\shell32.dll";
  link.IconIndex = 3;  // the closed folder
}

std::wstring DesktopPath() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

// Shows error's text, as a handler's escape would be shown.
void Tell(const std::exception& error) { ui::Application().HandleException(error); }

}  // namespace

std::wstring TaskbarShortcutFileName(const std::wstring& folder_name) {
  std::wstring name;
  for (wchar_t c : folder_name) name += (c < 32 || wcschr(L"<>:\"/\\|?*", c)) ? L'_' : c;
  size_t first = name.find_first_not_of(L" .");
  size_t last = name.find_last_not_of(L" .");
  name = first == std::wstring::npos ? std::wstring(L"Folder") : name.substr(first, last - first + 1);
  return name + L" menu.lnk";
}

std::wstring TaskbarMenuAppId(const std::wstring& parsing_name) {
  // FNV-1a over the name as the shell compares it (without regard to case).
  uint64_t hash = 0xCBF29CE484222325ull;
  for (wchar_t c : parsing_name) {
    hash ^= static_cast<uint16_t>(towlower(c));
    hash *= 0x100000001B3ull;
  }
  wchar_t id[40] = {};
  swprintf(id, 40, L"Pathwick.FolderMenu.%016llx", static_cast<unsigned long long>(hash));
  return id;
}

std::wstring ThisProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // cut: the buffer was too small
  }
}

TTaskbarShortcut TaskbarShortcutFor(IShellFolder* parent, const ITEMIDLIST* child, const std::wstring& exe) {
  TTaskbarShortcut shortcut;
  // A drive is " (C:)" under Wine (its volume label empty).
  shortcut.FolderName = Trimmed(NameOf(parent, child, SHGDN_NORMAL));
  shortcut.ParsingName = WithoutTrailingBackslash(NameOf(parent, child, SHGDN_FORPARSING));
  const std::wstring& shown = shortcut.FolderName.empty() ? shortcut.ParsingName : shortcut.FolderName;
  if (shortcut.ParsingName.empty())
    throw ui::Error(L"The folder \"" + shown + L"\" has no name a shortcut could open it by.");
  if (shortcut.ParsingName.find(L'"') != std::wstring::npos)
    throw ui::Error(L"The folder \"" + shown + L"\" cannot be opened by a shortcut: its name \"" +
                    shortcut.ParsingName + L"\" holds a quotation mark.");
  shortcut.FileName = TaskbarShortcutFileName(shown);
  shortcut.Link.Target = exe;
  shortcut.Link.Arguments = L"/menu " + QuotedArgument(shortcut.ParsingName);
  shortcut.Link.WorkingDir = FolderOf(exe);
  shortcut.Link.Description = L"Opens the " + shown + L" folder as a menu";
  shortcut.Link.AppId = TaskbarMenuAppId(shortcut.ParsingName);
  SetFolderIcon(parent, child, shortcut.ParsingName, shortcut.Link);
  return shortcut;
}

TTaskbarShortcut TaskbarShortcutFor(const ITEMIDLIST* absolute, const std::wstring& exe) {
  ui::ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD child = nullptr;
  if (!absolute) throw ui::Error(L"The folder has no name a shortcut could open it by.");
  ui::OleCheck(SHBindToParent(absolute, IID_IShellFolder, reinterpret_cast<void**>(parent.GetAddressOf()), &child));
  return TaskbarShortcutFor(parent.Get(), child, exe);
}

std::wstring ChooseShortcutFileWithDialog(const TShortcutSaveRequest& request) {
  ui::ComPtr<IFileSaveDialog> dialog;
  ui::OleCheck(
      CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.GetAddressOf())));
  FILEOPENDIALOGOPTIONS options = 0;
  ui::OleCheck(dialog->GetOptions(&options));
  ui::OleCheck(dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                                  FOS_NOREADONLYRETURN | FOS_NODEREFERENCELINKS));
  const COMDLG_FILTERSPEC types[] = {{L"Shortcut (*.lnk)", L"*.lnk"}};
  ui::OleCheck(dialog->SetFileTypes(1, types));
  ui::OleCheck(dialog->SetDefaultExtension(L"lnk"));
  ui::OleCheck(dialog->SetTitle(L"Make a taskbar menu"));
  ui::OleCheck(dialog->SetFileName(request.FileName.c_str()));
  if (!request.StartFolder.empty()) {
    ui::ComPtr<IShellItem> start;
    if (SUCCEEDED(
            SHCreateItemFromParsingName(request.StartFolder.c_str(), nullptr, IID_PPV_ARGS(start.GetAddressOf()))))
      dialog->SetDefaultFolder(start.Get());
  }
  HRESULT hr = dialog->Show(request.Owner);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
  ui::OleCheck(hr);
  ui::ComPtr<IShellItem> chosen;
  ui::OleCheck(dialog->GetResult(chosen.GetAddressOf()));
  ui::CoTaskMem<wchar_t> path;
  ui::OleCheck(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.put()));
  return path ? std::wstring(path.get()) : std::wstring();
}

void SetShortcutSaveChooser(TShortcutSaveChooser chooser) { Chooser() = std::move(chooser); }

std::wstring MakeTaskbarMenuShortcut(HWND owner, IShellFolder* parent, const ITEMIDLIST* child) {
  TTaskbarShortcut shortcut;
  std::wstring path;
  try {
    shortcut = TaskbarShortcutFor(parent, child, ThisProgramPath());
    const TShortcutSaveRequest request{owner, shortcut.FileName, DesktopPath()};
    try {
      path = Chooser() ? Chooser()(request) : ChooseShortcutFileWithDialog(request);
    } catch (const ui::Error& e) {
      throw ui::Error(L"The save dialog could not be shown: " + e.Message());
    }
  } catch (const std::exception& e) {
    Tell(e);
    return {};
  }
  if (path.empty()) return {};  // cancelled
  if (!HasExtension(path, L"lnk")) path += L".lnk";
  HRESULT hr = WriteShortcutFields(path, shortcut.Link);
  if (FAILED(hr)) {
    Tell(ui::Error(L"The shortcut \"" + path + L"\" could not be written: " + ui::OleError(hr).Message()));
    return {};
  }
  return path;
}

std::wstring MakeTaskbarMenuShortcut(HWND owner, const ITEMIDLIST* absolute) {
  ui::ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD child = nullptr;
  HRESULT hr = absolute
                   ? SHBindToParent(absolute, IID_IShellFolder, reinterpret_cast<void**>(parent.GetAddressOf()), &child)
                   : E_INVALIDARG;
  if (FAILED(hr) || !parent) {
    Tell(ui::Error(L"The folder could not be found: " + ui::OleError(FAILED(hr) ? hr : E_FAIL).Message()));
    return {};
  }
  return MakeTaskbarMenuShortcut(owner, parent.Get(), child);
}

std::wstring MakeTaskbarMenuShortcutOfPath(HWND owner, const std::wstring& folder) {
  UniquePidl list;
  HRESULT hr = SHParseDisplayName(folder.c_str(), nullptr, list.put(), 0, nullptr);
  if (FAILED(hr) || !list) {
    Tell(ui::Error(L"The folder \"" + folder + L"\" cannot be found: " +
                   ui::OleError(FAILED(hr) ? hr : E_FAIL).Message()));
    return {};
  }
  return MakeTaskbarMenuShortcut(owner, list.get());
}

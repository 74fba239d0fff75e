// Small helpers on file names and paths, shared by the menus, the Links page
// and the links folder. None of them touches the shell namespace.
#include <algorithm>
#include <iterator>

#include "shell/ShellRoutines.h"
#include "ui/Strings.h"

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ExtensionOf(const std::wstring& path) {
  auto name_start = path.find_last_of(L"\\:/");
  name_start = name_start == std::wstring::npos ? 0 : name_start + 1;
  auto dot = path.rfind(L'.');
  if (dot == std::wstring::npos || dot < name_start) return {};
  return ui::AsciiLower(path.substr(dot + 1));
}

bool HasExtension(const std::wstring& path, const wchar_t* ext) { return ExtensionOf(path) == ui::AsciiLower(ext); }

bool IconLivesInFile(const std::wstring& ext) {
  // Programs, shortcuts, pictures of icons and cursors, and files whose icon
  // the shell works out per file (an Internet shortcut, a console, a program
  // information file) or reads from the file's own resources.
  static const wchar_t* const kOwnIcon[] = {L"exe", L"lnk", L"ico", L"cur", L"ani", L"scr",
                                            L"cpl", L"url", L"msc", L"pif", L"dll"};
  std::wstring lower = ui::AsciiLower(ext);
  return std::any_of(std::begin(kOwnIcon), std::end(kOwnIcon), [&](const wchar_t* e) { return lower == e; });
}

std::wstring RemoveFileExt(const std::wstring& path) {
  auto sep = path.find_last_of(L"\\:");
  std::wstring name = sep == std::wstring::npos ? path : path.substr(sep + 1);
  auto dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

std::wstring AddBackslash(const std::wstring& path) {
  if (!path.empty() && path.back() == L'\\') return path;
  return path + L'\\';
}

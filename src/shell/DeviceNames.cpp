/*
 * Works on the text of a path alone, without asking the file system whether anything exists there.
 */
#include "shell/DeviceNames.h"

#include "ui/Strings.h"

bool IsDeviceName(std::wstring_view path) {
  size_t cut = path.find_last_of(L"\\/:");
  std::wstring_view name = cut == std::wstring_view::npos ? path : path.substr(cut + 1);
  // Cut at the first dot, not the last: "Nul.txt.lnk" gives "NUL". Without a dot the whole name is
  // the stem.
  std::wstring stem = ui::AsciiUpper(std::wstring(name.substr(0, name.find(L'.'))));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"})
    if (stem == device) return true;
  // Exactly four characters, so "COM10" and "COM0" are ordinary names.
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
         stem[3] <= L'9';
}

std::wstring VerbatimPath(const std::wstring& full_path) {
  // Tested first, since such a path also starts with two backslashes and would otherwise be taken
  // for a network path below.
  if (full_path.starts_with(L"\\\\?\\")) return full_path;
  if (full_path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full_path.substr(2);
  if (full_path.size() >= 3 && full_path[1] == L':' && full_path[2] == L'\\') return L"\\\\?\\" + full_path;
  return full_path;
}

std::wstring DeviceNameOpenRefusal(const std::wstring& what, const std::wstring& name) {
  return L"The " + what + L" \"" + name + L"\" cannot be opened: its file name is the name of a device on Windows.";
}

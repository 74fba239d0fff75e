#include "ui/ErrorLog.h"

#include <shlobj.h>

#include <cstdio>
#include <utility>

#include "ui/Handles.h"
#include "ui/Strings.h"

namespace ui {

namespace {

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a file could be added to the folder, asked without making one: the
// folder must exist, must not be read-only, and must open for adding files.
bool FolderLooksWritable(const std::wstring& folder) {
  if (folder.empty()) return false;
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) return false;
  UniqueFile dir(CreateFileW(folder.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return static_cast<bool>(dir);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

UniqueFile OpenRegularFile(const std::wstring& path, DWORD access, DWORD disposition) {
  UniqueFile file(
      CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file && GetFileType(file.get()) != FILE_TYPE_DISK) file.reset();
  return file;
}

}  // namespace

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

TErrorLog::TErrorLog(std::vector<std::wstring> places) : places_(std::move(places)) {}

std::wstring TErrorLog::Path() const {
  if (places_.empty()) return {};
  if (chosen_ < places_.size()) return places_[chosen_];
  for (const std::wstring& place : places_)
    if (FileExists(place)) return place;
  for (const std::wstring& place : places_) {
    bool taken_by_folder = GetFileAttributesW(place.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!taken_by_folder && FolderLooksWritable(FolderOf(place))) return place;
  }
  return places_.back();
}

std::string TErrorLog::FormatLine(const SYSTEMTIME& t, const std::wstring& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  std::wstring flat = text;
  for (wchar_t& c : flat)
    if (c == L'\r' || c == L'\n') c = L' ';
  return stamp + ToUtf8(flat) + "\r\n";
}

bool TErrorLog::Append(const std::wstring& text) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string line = FormatLine(now, text);
  if (chosen_ < places_.size()) return AppendTo(places_[chosen_], line);
  // The place Path() names (the one About shows) first, then the others in
  // their order, so the file shown is the file written whenever it can be.
  const std::wstring shown = Path();
  std::vector<size_t> order;
  for (size_t i = 0; i < places_.size(); ++i)
    if (places_[i] == shown)
      order.insert(order.begin(), i);
    else
      order.push_back(i);
  for (size_t i : order) {
    // A folder of the user's own may not be there yet.
    std::wstring folder = FolderOf(places_[i]);
    if (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
      SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (AppendTo(places_[i], line)) {
      chosen_ = i;
      return true;
    }
  }
  return false;
}

bool TErrorLog::AppendTo(const std::wstring& path, const std::string& line) const {
  UniqueFile file = OpenRegularFile(path, FILE_APPEND_DATA, OPEN_ALWAYS);
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return false;
  if (static_cast<uint64_t>(size.QuadPart) + line.size() > MaxBytes) {
    // Start over: the new file holds this line only.
    file.reset();
    file = OpenRegularFile(path, GENERIC_WRITE, TRUNCATE_EXISTING);
    if (!file) return false;
  }
  return WriteAll(file.get(), line);
}

}  // namespace ui

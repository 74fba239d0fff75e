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

namespace ui {

namespace {

// Everything the crash handler needs, made when it is installed: once a
// fault has come, nothing is allocated.
struct CrashState {
  wchar_t log_path[MAX_PATH * 2] = {};    // empty: no file
  wchar_t log_folder[MAX_PATH * 2] = {};  // its folder, made if it is not there yet
  volatile UINT exit_code = 1;
  volatile bool to_standard_error = false;
  HANDLE watched = nullptr;  // the installing thread
  NT_TIB* watched_tib = nullptr;
  ULONG_PTR stack_bottom = 0;  // the lowest address of its stack
  HANDLE fault = nullptr;      // set by the filter: a fault to report
  volatile LONG reporting = 0;
  DWORD fault_code = 0;
  const void* fault_address = nullptr;
};
CrashState crash;

constexpr DWORD kFilterWaitMs = 5000;  // how long the filter leaves the report to the watcher

const char* CrashCodeName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "division by zero";
    case EXCEPTION_IN_PAGE_ERROR: return "page error";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misalignment";
    case 0x20474343: return "C++ exception";  // GCC's own code
    case 0xE06D7363: return "C++ exception";  // Microsoft's
    default: return nullptr;
  }
}

// Appends text to out (size counts the terminator), always terminated.
void Put(char* out, size_t size, size_t& at, const char* text) {
  while (*text && at + 1 < size) out[at++] = *text++;
  out[at] = '\0';
}

void PutHex(char* out, size_t size, size_t& at, ULONG_PTR value, int digits) {
  char text[20] = {};
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
  Put(out, size, at, text);
}

void PutNumber(char* out, size_t size, size_t& at, unsigned value, int digits) {
  char text[12] = {};
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  Put(out, size, at, text);
}

void FormatCrashText(char* out, size_t size, size_t& at, DWORD code, const void* address, bool address_known) {
  Put(out, size, at, "Unhandled exception ");
  PutHex(out, size, at, code, 8);
  if (const char* name = CrashCodeName(code)) {
    Put(out, size, at, " (");
    Put(out, size, at, name);
    Put(out, size, at, ")");
  }
  if (address_known) {
    Put(out, size, at, " at 0x");
    PutHex(out, size, at, reinterpret_cast<ULONG_PTR>(address), static_cast<int>(sizeof(void*) * 2));
  } else {
    Put(out, size, at, " at an address not known");
  }
  Put(out, size, at, "; the program ends.");
}

// Writes the line and ends the process; the first report only (a second
// fault meanwhile waits to be ended with the process).
[[noreturn]] void ReportAndEnd(DWORD code, const void* address, bool address_known) {
  if (InterlockedExchange(&crash.reporting, 1) != 0) {
    Sleep(INFINITE);
  }
  char line[256];
  size_t at = 0;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  PutNumber(line, sizeof line, at, t.wYear, 4);
  Put(line, sizeof line, at, "-");
  PutNumber(line, sizeof line, at, t.wMonth, 2);
  Put(line, sizeof line, at, "-");
  PutNumber(line, sizeof line, at, t.wDay, 2);
  Put(line, sizeof line, at, " ");
  PutNumber(line, sizeof line, at, t.wHour, 2);
  Put(line, sizeof line, at, ":");
  PutNumber(line, sizeof line, at, t.wMinute, 2);
  Put(line, sizeof line, at, ":");
  PutNumber(line, sizeof line, at, t.wSecond, 2);
  Put(line, sizeof line, at, " ");
  FormatCrashText(line, sizeof line, at, code, address, address_known);
  Put(line, sizeof line, at, "\r\n");
  DWORD written = 0;
  if (crash.log_path[0]) {
    auto open = [] {
      return CreateFileW(crash.log_path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    };
    HANDLE file = open();
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND && crash.log_folder[0] &&
        CreateDirectoryW(crash.log_folder, nullptr))
      file = open();
    if (file != INVALID_HANDLE_VALUE) {
      if (GetFileType(file) == FILE_TYPE_DISK) WriteFile(file, line, static_cast<DWORD>(at), &written, nullptr);
      CloseHandle(file);
    }
  }
  if (crash.to_standard_error) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) WriteFile(err, line, static_cast<DWORD>(at), &written, nullptr);
  }
  TerminateProcess(GetCurrentProcess(), crash.exit_code);
  ExitProcess(crash.exit_code);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  crash.fault_code = record ? record->ExceptionCode : 0;
  crash.fault_address = record ? record->ExceptionAddress : nullptr;
  // The watcher has a stack to write with; this thread's may be used up.
  if (crash.fault) {
    SetEvent(crash.fault);
    Sleep(kFilterWaitMs);
  }
  ReportAndEnd(crash.fault_code, crash.fault_address, record != nullptr);
}

// Whether the stack of the ended thread had run out: its committed part
// reaches within a few pages of the bottom of its reservation.
bool WatchedStackUsedUp() {
  NT_TIB tib{};
  SIZE_T got = 0;
  if (!crash.watched_tib || !crash.stack_bottom ||
      !ReadProcessMemory(GetCurrentProcess(), crash.watched_tib, &tib, sizeof tib, &got) || got != sizeof tib)
    return false;
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return reinterpret_cast<ULONG_PTR>(tib.StackLimit) <= crash.stack_bottom + 3 * system.dwPageSize;
}

DWORD WINAPI CrashWatcher(void*) {
  HANDLE waits[2] = {crash.fault, crash.watched};
  DWORD which = WaitForMultipleObjects(crash.watched ? 2 : 1, waits, FALSE, INFINITE);
  if (which == WAIT_OBJECT_0) ReportAndEnd(crash.fault_code, crash.fault_address, true);
  // The watched thread has ended and the process goes on.
  if (WatchedStackUsedUp()) ReportAndEnd(EXCEPTION_STACK_OVERFLOW, nullptr, false);
  DWORD code = 0;
  GetExitCodeThread(crash.watched, &code);
  ReportAndEnd(code, nullptr, false);
}

}  // namespace

std::string CrashText(DWORD code, const void* address, bool address_known) {
  char text[256];
  size_t at = 0;
  text[0] = '\0';
  FormatCrashText(text, sizeof text, at, code, address, address_known);
  return text;
}

void SetCrashLogPath(const std::wstring& path) {
  const size_t n = path.size() < MAX_PATH * 2 - 1 ? path.size() : 0;  // a path too long is no path
  wmemcpy(crash.log_path, path.c_str(), n);
  crash.log_path[n] = L'\0';
  const std::wstring folder = n ? FolderOf(path) : std::wstring();
  wmemcpy(crash.log_folder, folder.c_str(), folder.size());
  crash.log_folder[folder.size()] = L'\0';
}

void InstallCrashHandler(UINT exit_code, bool to_standard_error) {
  crash.exit_code = exit_code;
  crash.to_standard_error = to_standard_error;
  if (crash.fault) return;
  // Room for the filter on a stack that has run out (Windows keeps it free).
  ULONG guarantee = 32 * 1024;
  SetThreadStackGuarantee(&guarantee);
  crash.fault = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &crash.watched,
                  SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0);
  crash.watched_tib = reinterpret_cast<NT_TIB*>(NtCurrentTeb());
  MEMORY_BASIC_INFORMATION stack{};
  if (VirtualQuery(&stack, &stack, sizeof stack))
    crash.stack_bottom = reinterpret_cast<ULONG_PTR>(stack.AllocationBase);
  SetUnhandledExceptionFilter(CrashFilter);
  // A small stack of its own: the watcher only waits, formats one line and writes it.
  HANDLE watcher = CreateThread(nullptr, 64 * 1024, CrashWatcher, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (watcher) CloseHandle(watcher);
}

}  // namespace ui

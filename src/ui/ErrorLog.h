#pragma once
// TErrorLog: a small text file of reported errors, one line each (local time,
// then the message), UTF-8 with CRLF line ends.
//
// How it is used:
// 1. The program names the places the file may live, best first (beside the
//    executable, then a folder of the user's own). Nothing is created until
//    the first line is written.
// 2. Append writes one line to the first place that takes it and stays with
//    that place for the rest of the run; a place whose folder refuses the
//    file (read-only, not there and not creatable) is passed over.
// 3. The file never grows past MaxBytes: a line that would pass it starts
//    the file over, empty, with that line.
// 4. Only a regular disk file is written: a name that turns out to be a
//    device, pipe or console is refused.
// Everything runs on the user-interface thread.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class TErrorLog {
 public:
  static constexpr uint64_t MaxBytes = 1u << 20;

  TErrorLog() = default;
  explicit TErrorLog(std::vector<std::wstring> places);

  // Where the log is (or will be, once an error comes): the place lines went
  // to, else the first place that holds a log already, else the first whose
  // folder looks writable (and whose name no folder takes), else the last
  // place. Empty without places.
  std::wstring Path() const;
  const std::vector<std::wstring>& Places() const { return places_; }

  // Appends "<yyyy-mm-dd hh:mm:ss> <text>" and CRLF (line breaks inside the
  // text become spaces). False when no place took the line.
  bool Append(const std::wstring& text);
  // The line Append would write, for the given local time.
  static std::string FormatLine(const SYSTEMTIME& local_time, const std::wstring& text);

 private:
  bool AppendTo(const std::wstring& path, const std::string& line) const;

  std::vector<std::wstring> places_;
  size_t chosen_ = SIZE_MAX;  // the place lines went to, once one did
};

// The folder part of a path (up to the last backslash or slash), or empty.
std::wstring FolderOf(const std::wstring& path);

// ---- the last line of a crash -------------------------------------------------
//
// A fault that nothing handles (an access violation, a stack overflow, in any
// thread) ends the process at once with exit_code, after one line of the
// log's form (local time, then the text) that names the exception's code and
// address:
//   2027-01-02 13:20:00 Unhandled exception C0000005 (access violation) at
//   0x0000000140001748; the program ends.
// so that nothing of the program lingers without its windows (holding its
// single-instance lock) and the log tells what happened.
//
// Two ways lead there. The top-level exception filter hands the exception to
// a watcher thread made by InstallCrashHandler, which has a stack of its own
// (the faulting thread's may be used up), writes the line with plain system
// calls (no allocation of its own) and ends the process; the filter ends it
// itself if that has not happened within a few seconds. And the watcher waits
// for the installing thread (the user-interface thread): under Wine (64-bit)
// a thread whose stack runs out is ended without any exception handler
// running; when that thread ends while the process goes on, its stack is
// looked at, and a used-up stack is reported as a stack overflow at an
// address not known. (The end of the process ends the watcher first, so a
// normal end, through the end of the program's entry function, is never
// reported. Ending only the installing thread, with ExitThread, is reported.)
//
// Installs once, for the calling thread; a later call changes only the exit
// code and the copy to standard error (for test programs, whose error output
// is searched for "Unhandled exception").
void InstallCrashHandler(UINT exit_code, bool to_standard_error = false);
// The file the line goes to (the program's log, ErrorLog::Path); none until
// set. Every process that crashes appends to it; the file, and its folder
// (one level), are made if needed.
void SetCrashLogPath(const std::wstring& path);
// The line for a code and an address (address_known false: "at an address
// not known"), without the time and the line end.
std::string CrashText(DWORD code, const void* address, bool address_known);

}  // namespace ui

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

}  // namespace ui

#pragma once
// The program's errors. Failures are raised as exceptions derived from
// ui::Error; the application object catches whatever escapes an event or
// message handler and shows Message() in its error box.

#include <windows.h>
#include <exception>
#include <string>

namespace ui {

class Error : public std::exception {
 public:
  explicit Error(std::wstring message);
  const std::wstring& Message() const { return message_; }
  const char* what() const noexcept override { return narrow_.c_str(); }

 private:
  std::wstring message_;
  std::string narrow_;
};

// A failed shell or COM call: the result code and the system's text for it.
class OleError : public Error {
 public:
  explicit OleError(HRESULT code);
  HRESULT Code() const { return code_; }

 private:
  HRESULT code_;
};

// The system ran out of a resource ("Cannot create shell notification icon").
class OutOfResources : public Error {
 public:
  using Error::Error;
};

// The system's message text for an error code, without the trailing line break.
std::wstring SysErrorMessage(DWORD code);

// Raises OleError when hr is a failure code (below zero).
inline void OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw OleError(hr);
}

// Text of any exception, for the error box.
std::wstring ExceptionText(const std::exception& e);

}  // namespace ui

/*
 * Turns system codes and caught exceptions into display text. Each error keeps its message both
 * wide, for the error box, and as UTF-8, for what().
 */
#include "ui/Errors.h"

#include "ui/Strings.h"

namespace ui {

// narrow_ reads message_, not the moved-from parameter; this relies on message_ being declared
// first.
Error::Error(std::wstring message) : message_(std::move(message)), narrow_(ToUtf8(message_)) {}

std::wstring SysErrorMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (n && buffer) text.assign(buffer, n);
  LocalFree(buffer);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  // Codes without system text still show something: 5 would give "Error 0x00000005".
  if (text.empty()) {
    wchar_t hex[32];
    wsprintfW(hex, L"Error 0x%08X", static_cast<unsigned>(code));
    text = hex;
  }
  return text;
}

OleError::OleError(HRESULT code) : Error(SysErrorMessage(static_cast<DWORD>(code))), code_(code) {}

std::wstring ExceptionText(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) return err->Message();
  return FromUtf8(e.what());
}

}  // namespace ui

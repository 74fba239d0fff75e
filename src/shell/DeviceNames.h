#pragma once
// Names that Windows takes for devices rather than files.
//
// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name a device in every folder,
// in any case and with any extension ("com1.lnk", "Nul.txt.lnk"), and with
// blanks before the extension ("PRN .lnk"). Opening such a path opens the
// device: a serial port can block the opening thread for good. So a file
// whose name the program did not choose is checked here before it is opened,
// and a name the user types is checked before it becomes a file.

#include <string>
#include <string_view>

// Whether the last component of path (the whole string when it has no
// separator) is a device name.
bool IsDeviceName(std::wstring_view path);

// The form of a full path that reaches the file system entry even when its
// name is a device name ("\\?\C:\x\COM1.lnk", "\\?\UNC\server\share\x").
// Paths already in that form, and relative ones, come back unchanged.
std::wstring VerbatimPath(const std::wstring& full_path);

// The user's reason why the file "name" is not opened:
// "The link "COM1" cannot be opened: ..." for what = L"link".
std::wstring DeviceNameOpenRefusal(const std::wstring& what, const std::wstring& name);

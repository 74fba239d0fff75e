#pragma once
// The Links submenu and the links folder beside the executable.

#include <string>

// Full path of the links folder, without a trailing backslash; the folder is
// created (with missing parents) when it does not exist.
std::wstring GetLinksDir();
void BuildLinksMenu();

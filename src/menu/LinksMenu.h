#pragma once
// The Links submenu and the links folder beside the executable.
//
// The submenu under MenuItemLinks is a snapshot of the links folder: one
// plain item per shortcut file (hidden and system ones too), sorted by name
// without regard to case, or a single "Empty..." item. A click opens the link
// as the shell would.
//
// Rebuilding while the tray menu is open would destroy items that the open
// menu (and SelectedMenuItem) still show. TTrayMenu::BuildLinksMenu therefore
// never rebuilds under an open tray menu: it hands the rebuild to the
// engine's DeferUntilMenuClosed, which runs it at once when no menu is open
// and otherwise right after the menu closes. Several requests made while the
// menu is open collapse into one rebuild. Callers (start-up, the links
// folder watcher) just call BuildLinksMenu.

#include <string>

// Full path of the links folder, without a trailing backslash; the folder is
// created (with missing parents) when it does not exist. The path is returned
// even when it cannot be created.
std::wstring GetLinksDir();

// Whether a typed name may become the link file "<links folder>\<name>.lnk":
// not empty, none of \ / : * ? " < > | nor a control character, not ending in
// a dot or a space, and not a device name (IsDeviceName). So a rename stays
// inside the links folder and never gives a name that the lists leave out.
// LinkNameRefusal gives the one-line reason for the user, empty when the name
// is acceptable.
bool IsAcceptableLinkName(const std::wstring& name);
std::wstring LinkNameRefusal(const std::wstring& name);

#pragma once
// The Links submenu: the links folder (links/LinksFolder.h) as menu items.
//
// The submenu under MenuItemLinks is a snapshot of the links folder: one
// plain item per shortcut file (hidden and system ones too), sorted by name
// without regard to case, or a single "Empty..." item. A click opens the link
// as the shell would.
//
// Rebuilding while the tray menu is open would destroy items that the open
// menu (and SelectedMenuItem) still show. BuildLinksMenu therefore never
// rebuilds under an open tray menu: it hands the rebuild to
// MainForm->DeferUntilMenuClosed, which runs it at once when no menu is open
// and otherwise right after the menu closes. Several requests made while the
// menu is open collapse into one rebuild. Callers (start-up, the links
// folder watcher) just call BuildLinksMenu.

#include <string>

// Rebuilds the Links submenu from the links folder (see above for the open
// tray menu).
void BuildLinksMenu();

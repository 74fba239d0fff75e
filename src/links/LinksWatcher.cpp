// The links folder watcher: the folder, the filter and the retry interval of
// the generic watcher. When it sees a change the program refills the Links
// page and rebuilds the Links submenu, which waits for an open tray menu to
// close by itself.

#include "links/LinksWatcher.h"

#include "links/LinksFolder.h"

TLinksWatcher::TLinksWatcher()
    : ui::TFolderWatcher(
          ui::TFolderWatch{[] { return GetLinksDir(); }, kLinksNotifyFilter, false, true, kLinksRetryIntervalMs}) {}

// Scaffolding until the links folder watcher lands.
#include "settings/FileChange.h"

void StartLinksWatcher() {}

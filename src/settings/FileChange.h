#pragma once
// The links folder watcher.

// Stops the current watcher, if any, and starts a new one on the links folder.
void StartLinksWatcher();

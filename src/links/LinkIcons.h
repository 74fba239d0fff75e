#pragma once
// The icons of links and of the folders that hold them, as indexes into the
// system image list, from one read of each link. The Links submenu and the
// Links page show a link with the same icon.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "shell/ShellRoutines.h"

// Icons the shell gives from a name's type alone (SHGFI_USEFILEATTRIBUTES),
// asked once for each kind of name: the answer depends only on the
// attributes passed, the extension and whether the open icon is asked, and
// links mostly share a few types.
class TTypeIcons {
 public:
  int Of(const std::wstring& name, DWORD attributes, bool open = false);

 private:
  std::map<std::wstring, int> cache_;
};

// A link's icon, from its target as the one read of the link gave it. An
// Internet shortcut (".url", never read as a link: target empty) shows the
// icon the shell gives the file itself, which names its own icon (IconFile).
// Asking the shell for the link file's own icon would load the link a second
// time and extract an icon per file (milliseconds each); a shortcut shows its
// target's icon, and most targets show the icon of their file type, which the
// shell gives from the name alone: a folder's the folder icon, a missing
// target's the icon of its type. Only targets whose icon lives in the file
// itself are asked one by one. A link without a target (unreadable, or named
// like a device and so never read) shows the icon of the link file's type.
int LinkIconIndex(const std::wstring& link_file, const std::wstring& target, TTypeIcons& type_icons);

// The icons of many links in a row: one shell link object for all the reads
// (TShortcutReader, made on first need) and one TTypeIcons. For the thread
// that made it only.
class TLinkIcons {
 public:
  // The icon of the link file link_file, reading it once.
  int Of(const std::wstring& link_file);

  // What the Links submenu needs of a link, from one read of it: whether its
  // target is a folder (any shell folder: a drive, Control Panel, a network
  // place), with the target's absolute identifier list, and the link's icon
  // when asked (else 0).
  struct TMenuLink {
    SharedPidl FolderList;  // the target's list when it is a folder, else null
    int Icon = 0;
  };
  TMenuLink ReadForMenu(const std::wstring& link_file, bool with_icon);
  // The folder icon, closed or open, as the shell gives it for folder (any
  // plain folder: asked once, then kept; the shell gives no open icon by
  // type alone).
  int FolderIcon(const std::wstring& folder, bool open);

 private:
  int folder_icons_[2] = {-1, -1};
  std::unique_ptr<TShortcutReader> reader_;
  TTypeIcons type_icons_;
};

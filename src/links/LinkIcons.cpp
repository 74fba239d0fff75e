// The icons of links and of their folders (links/LinkIcons.h).

#include "links/LinkIcons.h"

#include <shellapi.h>

#include "shell/DeviceNames.h"

int TTypeIcons::Of(const std::wstring& name, DWORD attributes, bool open) {
  std::wstring key =
      std::wstring(attributes & FILE_ATTRIBUTE_DIRECTORY ? L"d" : L"f") + (open ? L"o" : L"c") + ExtensionOf(name);
  auto [it, added] = cache_.try_emplace(std::move(key), 0);
  if (added) {
    SHFILEINFOW sfi{};
    SHGetFileInfoW(name.c_str(), attributes, &sfi, sizeof sfi,
                   SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | (open ? SHGFI_OPENICON : 0));
    it->second = sfi.iIcon;
  }
  return it->second;
}

int LinkIconIndex(const std::wstring& link_file, const std::wstring& target, TTypeIcons& type_icons) {
  if (target.empty()) return type_icons.Of(link_file, FILE_ATTRIBUTE_NORMAL);
  // The target's name was not chosen by this program: a device's is never
  // opened, not even for its attributes.
  if (IsDeviceName(target)) return type_icons.Of(target, FILE_ATTRIBUTE_NORMAL);
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!folder && IconLivesInFile(ExtensionOf(target)) && attributes != INVALID_FILE_ATTRIBUTES) {
    SHFILEINFOW sfi{};
    SHGetFileInfoW(target.c_str(), 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX);
    return sfi.iIcon;
  }
  return type_icons.Of(target, folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
}

int TLinkIcons::Of(const std::wstring& link_file) {
  if (!reader_) reader_ = std::make_unique<TShortcutReader>();
  return LinkIconIndex(link_file, reader_->Read(link_file).Target, type_icons_);
}

int TLinkIcons::FolderIcon(const std::wstring& folder, bool open) {
  int& icon = folder_icons_[open ? 1 : 0];
  if (icon < 0) {
    // A folder named like a device is never asked for: the shell would open
    // the device.
    SHFILEINFOW sfi{};
    if (IsDeviceName(folder) ||
        !SHGetFileInfoW(folder.c_str(), 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | (open ? SHGFI_OPENICON : 0)))
      return type_icons_.Of(folder, FILE_ATTRIBUTE_DIRECTORY);
    icon = sfi.iIcon;
  }
  return icon;
}

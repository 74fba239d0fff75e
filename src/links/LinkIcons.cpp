// The icons of links and of their folders (links/LinkIcons.h).

#include "links/LinkIcons.h"

#include <shellapi.h>

#include <cstring>

#include "shell/DeviceNames.h"
#include "ui/Com.h"
#include "ui/Handles.h"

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

namespace {

// Whether the fixed header of the shortcut file link_file says its target
// was a folder: the target's attributes when the link was written (Windows
// writes them; Wine writes none, so its links never say so).
bool HeaderNamesAFolder(const std::wstring& link_file) {
  static const BYTE kHeader[20] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  ui::UniqueFile file(CreateFileW(VerbatimPath(link_file).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  BYTE header[0x4C] = {};
  DWORD got = 0;
  if (!ReadFile(file.get(), header, sizeof header, &got, nullptr) || got != sizeof header ||
      memcmp(header, kHeader, sizeof kHeader) != 0)
    return false;
  DWORD attributes = 0;
  memcpy(&attributes, header + 0x18, sizeof attributes);
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The absolute list of a link's target when that is a folder, else null. A
// target of the file system that is there is asked of the file system (a
// plain attribute read) and, a folder, parsed from its path by the desktop:
// the list a link holds may be a simple one, which names the folder but
// cannot be bound to it under Wine. A file-system target that is not there
// was a folder when the link's header says so (Wine's shell would call any
// missing item a folder). A target outside the file system (Control Panel)
// is asked of the folder that holds it, as the shell shows it. Either keeps
// the link's list.
SharedPidl FolderTargetList(const std::wstring& link_file, const std::wstring& target, const SharedPidl& list) {
  if (!list) return {};
  if (!target.empty()) {
    // The target's name was not chosen by this program: a device's is never
    // opened, not even for its attributes.
    if (IsDeviceName(target)) return {};
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return HeaderNamesAFolder(link_file) ? list : SharedPidl();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    UniquePidl parsed;
    if (SUCCEEDED(SHParseDisplayName(target.c_str(), nullptr, parsed.put(), 0, nullptr)) && parsed)
      return MakeShared(std::move(parsed));
    return list;
  }
  // The desktop itself (an empty list) is a folder too.
  if (list->mkid.cb == 0) return list;
  ui::ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD child = nullptr;
  if (FAILED(SHBindToParent(list.get(), IID_IShellFolder, reinterpret_cast<void**>(parent.GetAddressOf()), &child)) ||
      !parent || !child)
    return {};
  SFGAOF attributes = SFGAO_FOLDER;
  if (FAILED(parent->GetAttributesOf(1, &child, &attributes)) || !(attributes & SFGAO_FOLDER)) return {};
  return list;
}

}  // namespace

int LinkIconIndex(const std::wstring& link_file, const std::wstring& target, TTypeIcons& type_icons) {
  if (HasExtension(link_file, L"url") && !IsDeviceName(link_file)) {
    SHFILEINFOW sfi{};
    if (SHGetFileInfoW(link_file.c_str(), 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX)) return sfi.iIcon;
    return type_icons.Of(link_file, FILE_ATTRIBUTE_NORMAL);
  }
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

TLinkIcons::TMenuLink TLinkIcons::ReadForMenu(const std::wstring& link_file, bool with_icon) {
  TMenuLink link;
  // An Internet shortcut is no shell link: nothing to read.
  if (HasExtension(link_file, L"url")) {
    if (with_icon) link.Icon = LinkIconIndex(link_file, {}, type_icons_);
    return link;
  }
  if (!reader_) reader_ = std::make_unique<TShortcutReader>();
  TShortcutReader::TTarget target = reader_->ReadTarget(link_file);
  link.FolderList = FolderTargetList(link_file, target.Path, target.List);
  if (with_icon) link.Icon = LinkIconIndex(link_file, target.Path, type_icons_);
  return link;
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

// Shortcut files through the shell link object, the text of a hot key, and
// the folder listing of the Links page.
//
// Every call makes its own shell link object and initialises COM around its
// work (balanced: the thread's COM count is the same before and after), so
// these routines may run on any thread. TShortcutReader keeps one object (and
// its COM) for a series of reads.
#include "shell/ShellRoutines.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <propsys.h>
#include <propvarutil.h>

#include <cstring>
#include <vector>

#include "shell/DeviceNames.h"
#include "ui/Application.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

namespace {

constexpr int kTextSize = MAX_PATH;

// System.AppUserModel.ID, the identity the taskbar groups a program's
// windows and pinned shortcuts by.
constexpr PROPERTYKEY kAppUserModelId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// A property value, cleared (its string freed) when it goes.
struct PropValue {
  PROPVARIANT value;
  PropValue() { PropVariantInit(&value); }
  ~PropValue() { PropVariantClear(&value); }
  PropValue(const PropValue&) = delete;
  PropValue& operator=(const PropValue&) = delete;
};

// A shell link object loaded from link_file, or null when there is no link
// object or the file cannot be loaded as a shortcut.
ui::ComPtr<IShellLinkW> LoadLink(const std::wstring& link_file) {
  if (IsDeviceName(link_file)) return {};
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(link.GetAddressOf()))))
    return {};
  ui::ComPtr<IPersistFile> file;
  if (FAILED(link.As(&file))) return {};
  if (FAILED(file->Load(link_file.c_str(), STGM_READ))) return {};
  return link;
}

// The reader's text buffer: 260 blanks, trimmed after the call, so that the
// zero the shell writes and everything behind it go, and so do blanks around
// the value itself.
template <typename Call>
std::wstring ReadText(Call call) {
  std::wstring buffer(kTextSize, L' ');
  if (FAILED(call(buffer.data(), kTextSize))) return {};
  return ui::TrimControl(buffer);
}

std::wstring ReadTarget(IShellLinkW* link) {
  // No find-data record: only the path is wanted, and under Wine filling the
  // record costs more than loading the whole link.
  std::wstring path = ReadText([link](wchar_t* b, int n) { return link->GetPath(b, n, nullptr, SLGP_UNCPRIORITY); });
  // Wine keeps the target path of a link only in the ANSI code page, so a name
  // outside it comes back with "?" in place of its letters. No file name holds
  // a "?", and the link's identifier list still names the target exactly:
  // take the path from there in that case.
  if (path.find(L'?') == std::wstring::npos || path.rfind(L"\\\\?\\", 0) == 0) return path;
  UniquePidl target;
  if (FAILED(link->GetIDList(reinterpret_cast<LPITEMIDLIST*>(target.put()))) || !target) return path;
  wchar_t exact[MAX_PATH] = {};
  if (!SHGetPathFromIDListW(target.get(), exact)) return path;
  return ui::TrimControl(exact);
}
std::wstring ReadArguments(IShellLinkW* link) {
  return ReadText([link](wchar_t* b, int n) { return link->GetArguments(b, n); });
}
std::wstring ReadWorkingDir(IShellLinkW* link) {
  return ReadText([link](wchar_t* b, int n) { return link->GetWorkingDirectory(b, n); });
}
WORD ReadHotKey(IShellLinkW* link) {
  WORD key = 0;
  return SUCCEEDED(link->GetHotkey(&key)) ? key : 0;
}
int ReadShowCmd(IShellLinkW* link) {
  int cmd = 0;
  return SUCCEEDED(link->GetShowCmd(&cmd)) ? cmd : 0;
}

TShortcutInfo ReadInfo(IShellLinkW* link) {
  TShortcutInfo info;
  info.Target = ReadTarget(link);
  info.Arguments = ReadArguments(link);
  info.WorkingDir = ReadWorkingDir(link);
  info.HotKey = ReadHotKey(link);
  info.ShowCmd = ReadShowCmd(link);
  return info;
}

// ---- the chain of a shortcut's targets --------------------------------------

// The largest shortcut file read while following a chain. A shortcut is a few
// hundred bytes; anything much larger is not one.
constexpr DWORD kMaxLinkFileBytes = 1u << 20;

// The shell link file's fixed header: its size, then the link object's class.
constexpr DWORD kLinkHeaderSize = 0x4C;

// Which file a handle reaches, whatever the spelling of its path; unknown
// where the file system gives no index.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && high == o.high && low == o.low;
  }
};

enum class LinkFile { Read, Missing, Folder, Unreadable };

// The bytes of a shortcut file, read once. Only a regular disk file is
// opened: what the file system cannot describe as one (a pipe, a device
// under a file's name, which Wine reports as an invalid parameter) is
// unreadable without being opened, since opening a pipe may wait for a writer.
LinkFile ReadLinkBytes(const std::wstring& path, std::string& bytes, FileIdentity& identity) {
  const std::wstring verbatim = VerbatimPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(verbatim.c_str(), GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LinkFile::Missing : LinkFile::Unreadable;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return LinkFile::Folder;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return LinkFile::Unreadable;
  if (data.nFileSizeHigh != 0 || data.nFileSizeLow < kLinkHeaderSize || data.nFileSizeLow > kMaxLinkFileBytes)
    return LinkFile::Unreadable;
  ui::UniqueFile file(CreateFileW(verbatim.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return GetLastError() == ERROR_FILE_NOT_FOUND ? LinkFile::Missing : LinkFile::Unreadable;
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return LinkFile::Unreadable;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.get(), &info) && (info.nFileIndexHigh || info.nFileIndexLow))
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
  bytes.assign(data.nFileSizeLow, '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return LinkFile::Unreadable;
  bytes.resize(got);
  return LinkFile::Read;
}

// The link object read from a shortcut file's bytes; null when they do not
// hold a shortcut.
ui::ComPtr<IShellLinkW> LinkFromBytes(const std::string& bytes) {
  static const BYTE kHeader[20] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  if (bytes.size() < kLinkHeaderSize || memcmp(bytes.data(), kHeader, sizeof kHeader) != 0) return {};
  ui::ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  ui::ComPtr<IShellLinkW> link;
  ui::ComPtr<IPersistStream> persist;
  if (!stream ||
      FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))) ||
      FAILED(link.As(&persist)) || FAILED(persist->Load(stream.Get())))
    return {};
  return link;
}

bool HasIdList(IShellLinkW* link) {
  UniquePidl list;
  return SUCCEEDED(link->GetIDList(reinterpret_cast<LPITEMIDLIST*>(list.put()))) && list &&
         ItemIdListSize(list.get()) > 2;
}

enum class Presence { There, Folder, Missing };

// Whether a target is there, asked without opening it: a target that the
// file system refuses to describe (access denied) is left to the shell. A
// pipe or a device under a file's name, whose attributes Wine refuses as an
// invalid parameter, is there when the folder lists it. (A server that is
// not there answers at once under Wine.)
Presence PresenceOf(const std::wstring& target) {
  const std::wstring verbatim = VerbatimPath(target);
  DWORD attributes = GetFileAttributesW(verbatim.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Presence::Folder : Presence::There;
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return Presence::There;
  if (error != ERROR_INVALID_PARAMETER) return Presence::Missing;
  WIN32_FIND_DATAW data{};
  ui::UniqueFind find(FindFirstFileW(verbatim.c_str(), &data));
  return find ? Presence::There : Presence::Missing;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring FullPathOf(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2] = {};
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(full, n) : path;
}

// The largest Internet shortcut read: a few lines of text, an icon's path.
constexpr DWORD kMaxUrlFileBytes = 64u << 10;

// Why an Internet shortcut cannot be handed to the shell: a file it cannot
// read, or one without an address. It is read as bytes (only a regular disk
// file is opened, as for a shortcut), in the ANSI or UTF-16 form the shell
// writes, and its "URL=" line is looked for anywhere in it (the shell reads
// it from the [InternetShortcut] section, which every such file starts with).
// A file gone since it was listed is left to the shell, which says so. With
// address, the URL= line's value is stored there when there is one.
std::wstring ReadInternetShortcut(const std::wstring& url_file, std::wstring* address) {
  const std::wstring name = RemoveFileExt(url_file);
  const std::wstring verbatim = VerbatimPath(url_file);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(verbatim.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return InternetShortcutUnreadable(name, ui::SysErrorMessage(error) + L".");
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};  // a folder named like one is none
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) || data.nFileSizeHigh != 0 ||
      data.nFileSizeLow > kMaxUrlFileBytes)
    return InternetShortcutUnreadable(name, L"it is not a text file of an Internet shortcut.");
  ui::UniqueFile file(CreateFileW(verbatim.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return InternetShortcutUnreadable(name, ui::SysErrorMessage(GetLastError()) + L".");
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    return InternetShortcutUnreadable(name, L"it is not a text file of an Internet shortcut.");
  std::string bytes(data.nFileSizeLow, '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
    return InternetShortcutUnreadable(name, ui::SysErrorMessage(GetLastError()) + L".");
  bytes.resize(got);
  std::wstring text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
  else
    text.assign(bytes.begin(), bytes.end());  // the key and its "=" are ASCII in every code page
  // A line "URL=" with something after it, the key in any case.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = ui::TrimControl(text.substr(start, end - start));
    if (line.size() > 4 && CompareStringOrdinal(line.c_str(), 4, L"URL=", 4, TRUE) == CSTR_EQUAL &&
        !ui::TrimControl(line.substr(4)).empty()) {
      if (address) *address = ui::TrimControl(line.substr(4));
      return {};
    }
    start = end + 1;
  }
  return InternetShortcutWithoutAddress(name);
}

std::wstring InternetShortcutRefusal(const std::wstring& url_file) { return ReadInternetShortcut(url_file, nullptr); }

template <typename T, typename Read>
T ReadOne(const std::wstring& link_file, Read read) {
  ui::ComInit com;
  ui::ComPtr<IShellLinkW> link = LoadLink(link_file);
  if (!link) return T{};
  return read(link.Get());
}

}  // namespace

HRESULT CreateShortcut(const std::wstring& target, const std::wstring& link_file, const std::wstring& description) {
  ui::ComInit com;
  ui::ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()));
  if (FAILED(hr)) return hr;
  link->SetPath(target.c_str());
  link->SetDescription(description.c_str());
  ui::ComPtr<IPersistFile> file;
  hr = link.As(&file);
  if (FAILED(hr)) return hr;
  return file->Save(link_file.c_str(), TRUE);
}

HRESULT WriteShortcutFields(const std::wstring& link_file, const TShortcutFields& fields) {
  ui::ComInit com;
  ui::ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = link->SetPath(fields.Target.c_str()))) return hr;
  if (!fields.Arguments.empty() && FAILED(hr = link->SetArguments(fields.Arguments.c_str()))) return hr;
  if (!fields.WorkingDir.empty() && FAILED(hr = link->SetWorkingDirectory(fields.WorkingDir.c_str()))) return hr;
  if (!fields.IconPath.empty() && FAILED(hr = link->SetIconLocation(fields.IconPath.c_str(), fields.IconIndex)))
    return hr;
  if (!fields.Description.empty() && FAILED(hr = link->SetDescription(fields.Description.c_str()))) return hr;
  if (!fields.AppId.empty()) {
    ui::ComPtr<IPropertyStore> properties;
    PropValue id;
    if (FAILED(hr = link.As(&properties)) || FAILED(hr = InitPropVariantFromString(fields.AppId.c_str(), &id.value)) ||
        FAILED(hr = properties->SetValue(kAppUserModelId, id.value)) || FAILED(hr = properties->Commit()))
      return hr;
  }
  ui::ComPtr<IPersistFile> file;
  if (FAILED(hr = link.As(&file))) return hr;
  return file->Save(link_file.c_str(), TRUE);
}

TShortcutFields ReadShortcutFields(const std::wstring& link_file) {
  return ReadOne<TShortcutFields>(link_file, [](IShellLinkW* link) {
    TShortcutFields fields;
    fields.Target = ReadTarget(link);
    fields.Arguments = ReadArguments(link);
    fields.WorkingDir = ReadWorkingDir(link);
    fields.IconPath =
        ReadText([link, &fields](wchar_t* b, int n) { return link->GetIconLocation(b, n, &fields.IconIndex); });
    // A description may be as long as a tip (INFOTIPSIZE).
    std::wstring tip(INFOTIPSIZE, L' ');
    if (SUCCEEDED(link->GetDescription(tip.data(), INFOTIPSIZE))) fields.Description = ui::TrimControl(tip);
    ui::ComPtr<IPropertyStore> properties;
    PropValue id;
    if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(properties.GetAddressOf()))) &&
        SUCCEEDED(properties->GetValue(kAppUserModelId, &id.value)) && id.value.vt == VT_LPWSTR && id.value.pwszVal)
      fields.AppId = id.value.pwszVal;
    return fields;
  });
}

std::wstring GetShortcutTarget(const std::wstring& link_file) {
  return ReadOne<std::wstring>(link_file, ReadTarget);
}
std::wstring GetShortcutArguments(const std::wstring& link_file) {
  return ReadOne<std::wstring>(link_file, ReadArguments);
}
std::wstring GetShortcutWorkingDir(const std::wstring& link_file) {
  return ReadOne<std::wstring>(link_file, ReadWorkingDir);
}
WORD GetShortcutHotKey(const std::wstring& link_file) { return ReadOne<WORD>(link_file, ReadHotKey); }
int GetShortcutShowCmd(const std::wstring& link_file) { return ReadOne<int>(link_file, ReadShowCmd); }

TShortcutInfo GetShortcutInfo(const std::wstring& link_file) { return ReadOne<TShortcutInfo>(link_file, ReadInfo); }

std::wstring ShortcutNotValid(const std::wstring& name) { return L"The shortcut \"" + name + L"\" is not valid."; }

std::wstring ShortcutTargetMissing(const std::wstring& target) {
  return L"The item \"" + target + L"\" that this shortcut refers to is not available.";
}

std::wstring ShortcutPointsToItself(const std::wstring& name) {
  return L"The shortcut \"" + name + L"\" points to itself.";
}

std::wstring ShortcutChainTooLong(const std::wstring& name) {
  return L"The shortcut \"" + name + L"\" leads through too many shortcuts.";
}

std::wstring ShortcutGone(const std::wstring& name) { return L"The shortcut \"" + name + L"\" is no longer there."; }

std::wstring InternetShortcutUnreadable(const std::wstring& name, const std::wstring& reason) {
  return L"The Internet shortcut \"" + name + L"\" cannot be read: " + reason;
}

std::wstring InternetShortcutWithoutAddress(const std::wstring& name) {
  return L"The Internet shortcut \"" + name + L"\" holds no address (it has no URL= line).";
}

std::wstring ShortcutRefusal(const std::wstring& link_file) {
  if (HasExtension(link_file, L"url")) return InternetShortcutRefusal(link_file);
  ui::ComInit com;
  const std::wstring name = RemoveFileExt(link_file);
  std::vector<std::wstring> seen_paths{FullPathOf(link_file)};
  std::vector<FileIdentity> seen_files;
  std::wstring current = link_file;
  for (int steps = 1;; ++steps) {
    std::string bytes;
    FileIdentity identity;
    LinkFile state = ReadLinkBytes(current, bytes, identity);
    // The chosen file gone since it was listed: the shell tells that in its
    // own words. A target that went meanwhile is not available.
    if (state == LinkFile::Missing) return steps == 1 ? std::wstring() : ShortcutTargetMissing(current);
    if (state == LinkFile::Folder) return {};  // a folder named like a shortcut is no shortcut
    // The same file under another spelling (a short name, a symbolic link).
    for (const FileIdentity& seen : seen_files)
      if (seen == identity) return ShortcutPointsToItself(name);
    seen_files.push_back(identity);
    ui::ComPtr<IShellLinkW> link;
    if (state == LinkFile::Read) link = LinkFromBytes(bytes);
    if (!link) return ShortcutNotValid(RemoveFileExt(current));
    const std::wstring target = ReadTarget(link.Get());
    // A target outside the file system (an applet, a virtual folder) is the
    // shell's to find.
    if (target.empty()) return HasIdList(link.Get()) ? std::wstring() : ShortcutNotValid(RemoveFileExt(current));
    // A device under a file's name (Wine stores a target named so as the
    // device itself, "\\.\COM1"): opening it, even to look, would open the
    // device.
    if (IsDeviceName(target)) return DeviceNameOpenRefusal(L"item", target.substr(target.find_last_of(L"\\/:") + 1));
    const Presence presence = PresenceOf(target);
    if (presence == Presence::Missing) return ShortcutTargetMissing(target);
    if (presence == Presence::Folder || !HasExtension(target, L"lnk")) return {};
    // A shortcut to a shortcut: followed here, so that the shell is never
    // handed a chain that does not end.
    const std::wstring full = FullPathOf(target);
    for (const std::wstring& seen : seen_paths)
      if (SamePath(seen, full)) return ShortcutPointsToItself(name);
    if (steps >= kMaxShortcutSteps) return ShortcutChainTooLong(name);
    seen_paths.push_back(full);
    current = full;
  }
}

TShortcutReader::TShortcutReader() = default;
TShortcutReader::~TShortcutReader() = default;  // the object goes before COM (members in reverse)

IShellLinkW* TShortcutReader::Load(const std::wstring& link_file) {
  if (IsDeviceName(link_file)) return nullptr;  // opening it would open the device
  if (!link_) {
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link_.GetAddressOf()))) ||
        FAILED(link_.As(&file_))) {
      link_.Reset();
      file_.Reset();
      return nullptr;
    }
  }
  if (FAILED(file_->Load(link_file.c_str(), STGM_READ))) {
    // A load that fails may leave the previous file's values, or part of this
    // one's, in the object: the next file gets a fresh one.
    file_.Reset();
    link_.Reset();
    return nullptr;
  }
  return link_.Get();
}

TShortcutInfo TShortcutReader::Read(const std::wstring& link_file) {
  IShellLinkW* link = Load(link_file);
  return link ? ReadInfo(link) : TShortcutInfo{};
}

TShortcutReader::TTarget TShortcutReader::ReadTarget(const std::wstring& link_file) {
  TTarget target;
  IShellLinkW* link = Load(link_file);
  if (!link) return target;
  target.Path = ::ReadTarget(link);
  UniquePidl list;
  if (SUCCEEDED(link->GetIDList(reinterpret_cast<LPITEMIDLIST*>(list.put()))) && list)
    target.List = MakeShared(std::move(list));
  return target;
}

TFileOpResult RenameFileChecked(const std::wstring& old_path, const std::wstring& new_path) {
  TFileOpResult result;
  auto move = [&result](const std::wstring& from, const std::wstring& to) {
    if (MoveFileExW(VerbatimPath(from).c_str(), VerbatimPath(to).c_str(), 0)) return true;
    result.Code = static_cast<int>(GetLastError());
    return false;
  };
  // Wine's shell refuses a change of case only as a taken name, and Wine's
  // file system takes it for a move onto itself: through a passing name it
  // works everywhere.
  bool case_only = CompareStringOrdinal(old_path.c_str(), static_cast<int>(old_path.size()), new_path.c_str(),
                                        static_cast<int>(new_path.size()), TRUE) == CSTR_EQUAL;
  if (case_only) {
    const std::wstring passing = old_path + L".~rename";
    if (!move(old_path, passing)) return result;
    if (!move(passing, new_path)) MoveFileExW(VerbatimPath(passing).c_str(), VerbatimPath(old_path).c_str(), 0);
    return result;
  }
  // The shell would open "COM1.lnk" to look at it; the verbatim forms name
  // the directory entry itself.
  if (IsDeviceName(old_path)) {
    move(old_path, new_path);
    return result;
  }
  // Each string gets a second terminator behind its own (c_str adds one more).
  std::wstring from = old_path + L'\0';
  std::wstring to = new_path + L'\0';
  SHFILEOPSTRUCTW op{};
  op.hwnd = ui::Application().Handle();
  op.wFunc = FO_RENAME;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI | FOF_SILENT;
  result.Code = SHFileOperationW(&op);
  result.ShellCode = true;
  result.Aborted = op.fAnyOperationsAborted != FALSE;
  return result;
}

std::wstring FileOpFailureText(const TFileOpResult& result) {
  if (result.Code == 0 && result.Aborted) return L"The rename was cancelled.";
  if (result.ShellCode) {
    // SHFileOperationW's values that are not system error codes (read as
    // such they give unrelated texts).
    struct Text {
      int code;
      const wchar_t* text;
    };
    static const Text kShellTexts[] = {
        {0x71, L"The source and the destination are the same file."},
        {0x73, L"A file cannot be renamed into another folder."},
        {0x74, L"A root folder cannot be renamed."},
        {0x75, L"The operation was cancelled."},
        {0x78, L"Access to the file was denied."},
        {0x79, L"The path is too deep."},
        {0x7C, L"The path of the file or of its new name is not valid."},
        {0x7E, L"A folder cannot take the name of a file."},
        {0x80, L"A file cannot take the name of a folder."},
        {0x81, L"The name is too long."},
        {0x10000, L"The new name could not be written."},
    };
    for (const Text& t : kShellTexts)
      if (t.code == result.Code) return t.text;
  }
  return ui::SysErrorMessage(static_cast<DWORD>(result.Code)) + L".";
}

std::wstring HotKeyToText(WORD hot_key) {
  static const wchar_t* const kMoves[] = {L"Space", L"PgUp", L"PgDn", L"End",  L"Home",
                                          L"Left",  L"Up",   L"Right", L"Down"};
  const UINT vk = LOBYTE(hot_key);
  const BYTE mods = HIBYTE(hot_key);
  std::wstring name;
  if (vk == 0x08) name = L"BkSp";
  else if (vk == 0x09) name = L"Tab";
  else if (vk == 0x0D) name = L"Enter";
  else if (vk == 0x1B) name = L"Esc";
  else if (vk >= 0x20 && vk <= 0x28) name = kMoves[vk - 0x20];
  else if (vk == 0x2D) name = L"Ins";
  else if (vk == 0x2E) name = L"Del";
  else if (vk >= 0x30 && vk <= 0x39) name = static_cast<wchar_t>(L'0' + (vk - 0x30));
  else if (vk >= 0x41 && vk <= 0x5A) name = static_cast<wchar_t>(L'A' + (vk - 0x41));
  else if (vk >= 0x60 && vk <= 0x69) name = static_cast<wchar_t>(L'0' + (vk - 0x60));
  else if (vk >= 0x70 && vk <= 0x87) name = L"F" + std::to_wstring(vk - 0x70 + 1);
  else if (vk != 0) {
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    wchar_t text[64] = {};
    int n = GetKeyNameTextW(static_cast<LONG>(scan << 16), text, 64);
    if (n == 1) name = std::wstring(1, text[0]);
  }
  if (name.empty()) return {};
  std::wstring out;
  if (mods & HOTKEYF_SHIFT) out += L"Shift+";
  if (mods & HOTKEYF_CONTROL) out += L"Ctrl+";
  if (mods & HOTKEYF_ALT) out += L"Alt+";
  return out + name;
}

std::wstring ShowCmdToText(int show_cmd) {
  switch (show_cmd) {
    case SW_SHOWNORMAL: return L"Normal window";
    case SW_SHOWMAXIMIZED: return L"Maximized";
    case SW_SHOWMINNOACTIVE: return L"Minimized";
    default: return {};
  }
}

void ListFiles(const std::wstring& folder, std::vector<std::wstring>& list, const std::wstring& pattern,
               bool read_only, bool hidden, bool system, bool archive) {
  list.clear();
  DWORD mask = (read_only ? FILE_ATTRIBUTE_READONLY : 0) | (hidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
               (system ? FILE_ATTRIBUTE_SYSTEM : 0) | (archive ? FILE_ATTRIBUTE_ARCHIVE : 0);
  constexpr DWORD kExcluding =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x08 /* volume label */ | FILE_ATTRIBUTE_DIRECTORY;
  const std::wstring search = AddBackslash(folder) + pattern;
  WIN32_FIND_DATAW data{};
  ui::UniqueFind find(FindFirstFileW(search.c_str(), &data));
  if (!find) return;
  do {
    if (data.dwFileAttributes & kExcluding & ~mask) continue;
    if (data.cFileName[0] == L'.') continue;
    list.emplace_back(data.cFileName);
  } while (FindNextFileW(find.get(), &data));
}

std::wstring InternetShortcutAddress(const std::wstring& url_file) {
  std::wstring address;
  ReadInternetShortcut(url_file, &address);
  return address;
}

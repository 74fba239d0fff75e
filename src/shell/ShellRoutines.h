#pragma once
// The program's routines for the Windows shell namespace: identifier lists,
// display names, icon indexes, path resolution, the special folder tests,
// folder enumeration, shell verbs, renaming, shortcut files and file names.
//
// Ownership of identifier lists. Every list is a block of the shell's task
// allocator (CoTaskMemAlloc / CoTaskMemFree). A list with one holder is a
// UniquePidl: a move-only owner that frees the block when it goes, so a list
// that an error skips past is freed all the same. A list that outlives the
// call that made it is shared: the enumerated TShellSpaceObject holds its
// absolute and relative lists as SharedPidl (a shared_ptr whose deleter is
// CoTaskMemFree), and the menu item made from the object copies those
// SharedPidl values rather than the bytes. Whichever of them goes last (the
// object in a continuation list, or the menu item when the menu is rebuilt)
// frees the block, exactly once; none of them can see it freed early. Raw
// ITEMIDLIST pointers passed into these routines are borrowed for the call
// only and never freed by the callee. Interface references are ComPtr, one
// reference per holder.
//
// Threads: everything here runs on the user-interface thread (the file-type
// icon cache and the owner window are not guarded), except the shortcut
// routines, which initialise COM themselves and may run on any thread.

#include <windows.h>
#include <shlobj.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/Com.h"
#include "ui/Handles.h"

// ---- identifier lists -------------------------------------------------------

using UniquePidl = ui::CoTaskMem<ITEMIDLIST>;
struct PidlDeleter {
  void operator()(ITEMIDLIST* p) const { CoTaskMemFree(p); }
};
using SharedPidl = std::shared_ptr<ITEMIDLIST>;
inline SharedPidl MakeShared(UniquePidl p) { return SharedPidl(p.release(), PidlDeleter{}); }

// A zero-filled block of the task allocator, or null when it refuses.
void* ShellAlloc(uint32_t size);
// Size in bytes with the terminator; 0 for null.
uint32_t ItemIdListSize(const ITEMIDLIST* list);
// A new list: the items of first (may be null), then those of second, then the
// terminator. Null when no memory could be had. The inputs are unchanged.
UniquePidl ConcatItemIdLists(const ITEMIDLIST* first, const ITEMIDLIST* second);
// A display name as text. A STRRET_WSTR string is freed here.
std::wstring StrRetToString(STRRET& str, const ITEMIDLIST* list);
// System image list indexes; -1 when the shell gives none.
int32_t GetSysIconIndex(const ITEMIDLIST* absolute);
int32_t GetSysOpenIconIndex(const ITEMIDLIST* absolute);
// Resolves a file-system path into the folder that contains the object and
// the object's list relative to it. Null (and folder untouched) when it cannot
// be resolved; raises ui::OleError when a bind or a name request fails.
UniquePidl PathToItemIdList(const std::wstring& path, ui::ComPtr<IShellFolder>& folder);

// An object is one of the special folders when the shell shows it under that
// folder's display name.
bool IsControlPanel(const ITEMIDLIST* absolute);
bool IsNetworkNeighborhood(const ITEMIDLIST* absolute);
bool IsPrinters(const ITEMIDLIST* absolute);
bool IsRecycleBin(const ITEMIDLIST* absolute);
// The same tests for a loop over many objects, each name asked of the shell
// once (a name costs about half a millisecond under Wine): the special
// folders' names when made, the object's in Of.
class TSpecialFolderTest {
 public:
  TSpecialFolderTest(std::initializer_list<int> csidls);
  // The display name the tests compare; none when the shell gives none.
  static std::optional<std::wstring> Of(const ITEMIDLIST* absolute);
  // Whether an object of that name (from Of) is the special folder csidl,
  // one of those given when made.
  bool Is(const std::optional<std::wstring>& name, int csidl) const;

 private:
  std::vector<std::pair<int, std::wstring>> names_;
};

// My Computer's small icon as its class names it (the user's DefaultIcon
// for the class first, then the class's own; without one, the shell's
// resource of it), read and loaded without the shell's namespace or its image
// lists: for the tray icon, which is in the notification area before the
// shell has been used. The icon the shell itself gives (SHGetFileInfo) follows
// once the menu is built. Empty when none can be loaded.
ui::UniqueIcon MyComputerClassIcon();

// ---- folder enumeration -----------------------------------------------------

struct TShellSpaceObject {
  std::wstring ParsingName;
  std::wstring InFolderName;
  std::wstring DisplayName;
  SharedPidl ItemIdList;  // absolute
  bool HasSubFolder = false;
  bool IsFileSystem = false;
  SharedPidl RelativeIdList;  // relative to the enumerated folder
  ui::ComPtr<IShellFolder> ShellFolder;
  int32_t IconIndex = 0;
  int32_t OpenIconIndex = 0;
  bool IsFolder = false;  // SFGAO_FOLDER, kept for the two-phase fill
  bool Completed = false;  // names, bind, attributes and icons filled
};
using ShellObjectPtr = std::shared_ptr<TShellSpaceObject>;

// A string list with an object per string: the key is the parsing name.
struct TShellObjectEntry {
  std::wstring Key;
  ShellObjectPtr Object;
};
using TShellObjectList = std::vector<TShellObjectEntry>;

// Lists the children of folder: clears list, then appends one complete object
// per child in the enumerator's order. For the tray menu's top level
// (top_level) no child's own folder is touched: no bind (ShellFolder stays
// null), no HasSubFolder (the shell lists a folder to answer it), and plain
// folders take the cached folder icons, as FillShellSpaceObject's do.
void EnumShellFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, DWORD flags, TShellObjectList& list,
                     bool folders_only, bool with_icons, bool top_level = false);
// The icons EnumShellFolder with icons would have given an object it listed
// for the top level without them.
void AddTopLevelIcons(const ITEMIDLIST* folder_list, TShellSpaceObject& object);

// The cheap first phase of the same listing: per child only the enumeration,
// the parsing name (the key) and the folder attribute. FillShellSpaceObject
// later completes one object exactly as EnumShellFolder would have.
void EnumShellFolderKeys(IShellFolder* folder, const ITEMIDLIST* folder_list, DWORD flags, TShellObjectList& list,
                         bool folders_only);
void FillShellSpaceObject(IShellFolder* folder, const ITEMIDLIST* folder_list, TShellSpaceObject& object,
                          bool with_icons);
// The same for an object of a walk (its folder bit known) that becomes a menu
// item, with what the item shows: DisplayName (the normal name, which no item
// shows) stays empty, no HasSubFolder (the shell lists the child to answer
// it), and a file is not bound (a file's item takes the folder that lists
// it). A plain folder (IsPlainListedFolder) is completed from its parent's
// listing alone: its folder object is made from its list (TFolderBinding),
// it has the plain folders' icons, and nothing inside it is looked at. Any
// other folder is bound and asked as before: the menu asks a worker for those
// (AnswerShownFolder). With names, the object's InFolderName comes from it.
class TInFolderNames;
void FillShownShellObject(IShellFolder* folder, const ITEMIDLIST* folder_list, TShellSpaceObject& object,
                          bool with_icons, TInFolderNames* names = nullptr);

// ---- child folders shown without touching their contents -------------------
//
// A folder that hangs when it is listed (an offline share, a sleeping disk)
// must not hang its parent's menu. The shell answers a bind, the icons and
// SFGAO_HASSUBFOLDER of a child folder by looking inside it (for desktop.ini,
// for its entries; under Wine a name missing from a folder is found missing
// by listing the whole folder), so these questions are asked only of folders
// that may have answers of their own, and on the worker that read the
// parent.
//
// Whether an object of a walk (parsing name and relative list set) is a plain
// folder of a file-system folder by what the parent's listing holds of it
// (its WIN32_FIND_DATA, kept in its identifier list: SHGetDataFromIDListW
// reads no disk): a directory neither read-only nor system, directly inside
// the listed folder. Windows reads the desktop.ini only of read-only and
// system folders, so such a folder has no name or icon of its own.
bool IsPlainListedFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, const TShellSpaceObject& object);

// What the worker that read a folder found out about one of its child folders
// shown as an item (any but a plain one): everything FillShownShellObject
// asks the shell.
struct TShownFolderAnswer {
  std::wstring InFolderName;
  bool IsFileSystem = false;
  bool IsFolder = true;
  int32_t IconIndex = -1, OpenIconIndex = -1;
  // Its object is a file system folder its list alone places (TFolderBinding).
  bool Describable = false;
};
// Asks the shell about the child folder relative of folder (on the thread
// that owns folder), the way FillShownShellObject would with icons: a
// read-only or system folder whose desktop.ini is known missing (by its path
// and last write time, a cached verdict) takes the plain folders' icons.
void AnswerShownFolder(IShellFolder* folder, const ITEMIDLIST* folder_list, const ITEMIDLIST* relative,
                       TShownFolderAnswer& out);
// Asks the shell for the icons of the plain folder absolute, for the plain
// folders' icons, unless they are known; false when they are not the icons
// the shell gives any folder by type (a folder of its own), and they should
// be learnt from another.
bool LearnPlainFolderIcons(const ITEMIDLIST* absolute);
bool PlainFolderIconsKnown();
// The first question a worker asks of a file-system folder before it binds,
// lists or asks about it: whether it holds a desktop.ini (a lookup inside it,
// the verdict cached by path and last write time, as the root build's). Under
// Wine a listing that hangs (an offline share) holds up every other listing
// of the process, and a desktop.ini read that hangs every other desktop.ini
// read (the profile functions' lock), while a lookup of a name that hangs
// holds up nothing but its own thread: a folder that hangs then stops its
// worker here, and the user-interface thread can go on listing and reading.
// A path that names no file-system folder is not asked.
void ProbeFolder(const std::wstring& path);
// Completes an object of a walk that is a child folder from answer, with no
// shell call but the making of a described folder object from its list; a
// null answer (none came in time) gives the item a plain folder's look: its
// file name, the plain folders' icons, no object (its own opening binds it
// on a worker).
void FillShownFolder(const ITEMIDLIST* folder_list, TShellSpaceObject& object, const TShownFolderAnswer* answer,
                     bool with_icons);

// The names of a folder's children as its items show them (SHGDN_INFOLDER),
// for the items of one fill. In a file system folder the shell names a file
// by its file name, less its extension (PathFindExtension's) where the file's
// type hides it: the user's choice to hide the extensions of known types, the
// type's NeverShowExt or AlwaysShowExt. So every file of one extension is
// named alike, and the shell is asked for the first file of each extension
// only; the others are named from its answer. Under Wine each answer reads
// the type's registry keys, about 0.2 ms a name.
//
// The shell is asked for every name in a folder marked read-only or system
// (the only folders whose desktop.ini is read, and it may give files names
// of their own) and in any folder but a file system folder, and for every
// child that is a folder, is no file of the file system, has no extension,
// a name that starts with a dot (whose extension Wine never hides) or a
// parsing name too long to be whole, and every file of an extension whose
// first answer was neither of the two forms.
class TInFolderNames {
 public:
  // For the children of folder, whose absolute list is folder_list.
  TInFolderNames(IShellFolder* folder, const ITEMIDLIST* folder_list);
  // The name of the child relative, whose parsing name and attributes
  // (SFGAO_FOLDER, SFGAO_FILESYSTEM) are known.
  std::wstring Of(const ITEMIDLIST* relative, const std::wstring& parsing_name, SFGAOF attrs);
  // How many names the shell has been asked for.
  size_t Asked() const { return asked_; }

 private:
  IShellFolder* folder_ = nullptr;
  std::wstring prefix_;  // the folder's parsing name and a backslash; empty: every name is asked
  std::vector<std::pair<std::wstring, bool>> hides_;  // by extension: whether its files are named without it
  size_t asked_ = 0;
};

// Forgets the icon indexes kept by file type and those of plain folders, and
// which folders hold a desktop.ini (FillShellSpaceObject's caches).
void ResetFileTypeIconCache();
// How many icon indexes the enumeration routines have asked of the shell by
// identifier list (the costly request) since the program started.
uint64_t ShellIconRequestCount();

// Sorts by key without regard to case (CompareStringW, LOCALE_USER_DEFAULT,
// NORM_IGNORECASE).
void SortShellObjectList(TShellObjectList& list);

// ---- shell verbs ------------------------------------------------------------

// Runs an item's default action as Explorer's double click does: the shell's
// execute call on the absolute list with the default verb, owner as the
// window of anything the shell shows, working_dir (when not empty) as the working folder. It
// opens a file with its program, follows a shortcut to its target, opens an
// applet. A failure is reported once, through the application's error box,
// with the system's text; a cancellation by the user is not. A file-system
// item whose name is a device name is refused, and so is a shortcut file
// (".lnk") or an Internet shortcut (".url") that ShortcutRefusal refuses: the refusal is reported, once, and
// the shell never sees the item.
void InvokeDefaultAction(HWND owner, const ITEMIDLIST* absolute, const std::wstring& working_dir);
// InvokeDefaultAction on a child of folder, with the folder's file-system
// path (if it has one) as the working folder. A folder that cannot give its
// own list runs the default item of the child's context menu instead.
void InvokeDefaultVerb(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative);
// InvokeDefaultVerb on a file-system path; nothing, quietly, for a path that
// cannot be resolved. The refusals of InvokeDefaultAction come first, before
// the shell parses the path.
void OpenPath(HWND owner, const std::wstring& path);
// OpenPath on a shortcut file of a list the program shows (the Links page's):
// one that has gone since it was listed is reported (ShortcutGone), not
// passed over. (The Links submenu passes over such a link: its refill is on
// the way.)
void OpenListedShortcut(HWND owner, const std::wstring& link_file);
// Raises ui::OleError when GetUIObjectOf or QueryContextMenu fails; runs
// nothing, quietly, when there is no item of that text.
void InvokeMenuVerb(HWND owner, IShellFolder* folder, const ITEMIDLIST* relative, const std::wstring& verb);
void InvokeMenuVerbOnPath(HWND owner, const std::wstring& path, const std::wstring& verb);

// What one SHFileOperationW gave: its return value (0 when every part worked)
// and its fAnyOperationsAborted (the user cancelled, or the shell stopped).
struct TFileOpResult {
  int Code = 0;
  bool Aborted = false;
  // Code is SHFileOperationW's own (its DE_* values are not system error
  // codes), not a last error of the file system.
  bool ShellCode = false;
  bool Succeeded() const { return Code == 0 && !Aborted; }
};
// Renames old_path to new_path (full paths in one folder) with the shell, undo
// kept, asking nothing and showing no error box of its own: the caller tells
// the user what the result means. A file whose name is a device name, and a
// change of case only (in two steps, through a passing name), are moved by
// the file system instead (MoveFileExW on the verbatim path forms, which
// reach the file where the plain path would open the device; Code is then
// its last error).
TFileOpResult RenameFileChecked(const std::wstring& old_path, const std::wstring& new_path);
// The text the user reads for a failed rename: for the shell's own DE_* codes
// a text of their own, else the system's message for the code; "cancelled"
// for an abort.
std::wstring FileOpFailureText(const TFileOpResult& result);

// Runs command identifier id (1-based) of a context menu as the shell would;
// an error raised inside becomes "The system menu for this file could not be
// created.".
void RunContextMenuCommand(HWND owner, IContextMenu* menu, UINT id);
// The context menu's own searches, on a handler already obtained: fill an
// off-screen popup menu from it (identifiers 1..0x7FFF), then run its enabled
// default item, or the first top-level item whose text, less its first "&",
// equals verb exactly.
void InvokeDefaultVerbOf(HWND owner, IContextMenu* menu);
void InvokeMenuVerbOf(HWND owner, IContextMenu* menu, const std::wstring& verb);
// The command identifier of the first top-level item of popup whose text less
// its first "&" equals verb; 0 when none matches or it opens a submenu.
UINT FindMenuVerb(HMENU popup, const std::wstring& verb);
// Every call above that can show something takes its owner window: the
// window of the menu or page the action came from.

// ---- shortcut files ---------------------------------------------------------
//
// A link file whose name is a device name (shell/DeviceNames.h) is never
// loaded: the readers give empty values for it, as for any unreadable link.

// S_OK once the shortcut is written, else the failure of the step that failed.
HRESULT CreateShortcut(const std::wstring& target, const std::wstring& link_file, const std::wstring& description);
// A shortcut with every field the shell link object writes that a program
// launcher needs: its target, the arguments and working folder it is started
// with, its icon (a file and an index in it), its description (the tip), and
// the application identity the taskbar groups and pins it by
// (System.AppUserModel.ID; the target's own when empty).
struct TShortcutFields {
  std::wstring Target, Arguments, WorkingDir, IconPath, Description, AppId;
  int IconIndex = 0;
};
// S_OK once link_file is written with every field (empty ones left unset),
// else the failure of the step that failed.
HRESULT WriteShortcutFields(const std::wstring& link_file, const TShortcutFields& fields);
// The same fields as the link file holds them; all empty when it cannot be
// loaded.
TShortcutFields ReadShortcutFields(const std::wstring& link_file);
std::wstring GetShortcutTarget(const std::wstring& link_file);
std::wstring GetShortcutArguments(const std::wstring& link_file);
std::wstring GetShortcutWorkingDir(const std::wstring& link_file);
WORD GetShortcutHotKey(const std::wstring& link_file);
int GetShortcutShowCmd(const std::wstring& link_file);

// All five properties with one load of the link.
struct TShortcutInfo {
  std::wstring Target, Arguments, WorkingDir;
  WORD HotKey = 0;
  int ShowCmd = 0;
};
TShortcutInfo GetShortcutInfo(const std::wstring& link_file);

// GetShortcutInfo for many files in a row, with one shell link object kept
// across the reads (IPersistFile::Load replaces its contents), for a refill of
// a whole folder. Read gives for every file exactly what GetShortcutInfo gives;
// after a file that cannot be loaded the next read starts from a fresh object,
// so nothing of an earlier file can show through. COM is initialised for the
// reader's lifetime (balanced, as in the single readers); use a reader on the
// thread that made it only.
class TShortcutReader {
 public:
  TShortcutReader();
  ~TShortcutReader();
  TShortcutReader(const TShortcutReader&) = delete;
  TShortcutReader& operator=(const TShortcutReader&) = delete;
  TShortcutInfo Read(const std::wstring& link_file);
  // The target alone, with one load of the link: its path (empty for a target
  // outside the file system, or an unreadable link) and its absolute
  // identifier list as the link holds it (null when the link has none).
  struct TTarget {
    std::wstring Path;
    SharedPidl List;
  };
  TTarget ReadTarget(const std::wstring& link_file);

 private:
  // The link object loaded from link_file, made on first need; null when it
  // cannot be loaded (the next read then starts from a fresh object).
  IShellLinkW* Load(const std::wstring& link_file);

  ui::ComInit com_;
  ui::ComPtr<IShellLinkW> link_;
  ui::ComPtr<IPersistFile> file_;
};

// The chain of a shortcut's targets, followed before the shell is handed
// the shortcut: a shortcut may point at another one, and the shell follows
// such a chain without end. Each shortcut file on the way is read once, as
// bytes (only a regular disk file is opened, so a pipe named like a shortcut
// never holds the reader), and at most kMaxShortcutSteps of them are read.
constexpr int kMaxShortcutSteps = 8;
// Why the shortcut file link_file cannot be opened, in the user's words (the
// shortcut named by its file name less ".lnk"); empty when it can be handed
// to the shell (also when the file itself is gone: the shell says so):
// - ShortcutNotValid: the file (or a shortcut it leads to) holds no readable
//   shortcut, or no target;
// - ShortcutTargetMissing: the target (a path on a missing drive, on a server
//   that cannot be reached, a file gone) is not there;
// - ShortcutPointsToItself: the chain comes back to a shortcut already read;
// - ShortcutChainTooLong: the chain goes on past kMaxShortcutSteps shortcuts;
// - DeviceNameOpenRefusal ("item"): it leads to a target named like a
//   device, which is never touched.
// An Internet shortcut (".url") is a text file the shell opens by its URL=
// line: refused when it cannot be read (InternetShortcutUnreadable, with the
// system's reason) or holds no address (InternetShortcutWithoutAddress).
std::wstring ShortcutRefusal(const std::wstring& link_file);
// The address (the URL= line's value) of the Internet shortcut url_file,
// read as ShortcutRefusal reads it; empty when it has none or cannot be read.
std::wstring InternetShortcutAddress(const std::wstring& url_file);
std::wstring InternetShortcutUnreadable(const std::wstring& name, const std::wstring& reason);
std::wstring InternetShortcutWithoutAddress(const std::wstring& name);
std::wstring ShortcutNotValid(const std::wstring& name);
std::wstring ShortcutTargetMissing(const std::wstring& target);
std::wstring ShortcutPointsToItself(const std::wstring& name);
std::wstring ShortcutChainTooLong(const std::wstring& name);
// "The shortcut "name" is no longer there." (OpenListedShortcut)
std::wstring ShortcutGone(const std::wstring& name);

std::wstring HotKeyToText(WORD hot_key);
// "Normal window", "Maximized", "Minimized" for 1, 3, 7; empty otherwise.
std::wstring ShowCmdToText(int show_cmd);
void ListFiles(const std::wstring& folder, std::vector<std::wstring>& list, const std::wstring& pattern,
               bool read_only, bool hidden, bool system, bool archive);

// ---- file names -------------------------------------------------------------

// Whether anything (a file or a folder) has that path.
bool PathExists(const std::wstring& path);
// The lower-case text after the last dot of the file name, without the dot;
// the file name starts after the last \, / or :. Empty when there is none.
std::wstring ExtensionOf(const std::wstring& path);
// Whether the path's extension is ext (given without the dot), regardless of case.
bool HasExtension(const std::wstring& path, const wchar_t* ext);
// Whether files of this extension (no dot) carry an icon of their own, or one
// the shell works out per file, rather than the icon of their type.
bool IconLivesInFile(const std::wstring& ext);
// The file name without its folder and without its last extension.
std::wstring RemoveFileExt(const std::wstring& path);
// The path with one trailing backslash.
std::wstring AddBackslash(const std::wstring& path);

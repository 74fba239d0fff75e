#pragma once
// The links folder (beside the executable, or in the user's application data
// when the executable's folder is not the user's to write), the names its shortcut files may
// take, and the shortcuts made for dropped items. Nothing here knows the menus
// or the pages that show the folder.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/FolderWalk.h"

// Full path of the links folder, without a trailing backslash; the folder is
// created (with missing parents) when it does not exist. The path is returned
// even when it cannot be created. Which folder it is (see LinksDirFor) is
// decided on the first call of the process and kept.
std::wstring GetLinksDir();

// Makes the next GetLinksDir decide again where the links folder is (for
// tests that move the folders it looks at).
void ForgetLinksDir();

// Why the links folder GetLinksDir gives could not be made (a system error
// code), or ERROR_SUCCESS when it is there; decided with GetLinksDir.
DWORD LinksDirError();

// Where the links folder is for an executable in exe_folder:
// - "<exe_folder>\Links" when that folder exists;
// - else the same folder, made, when exe_folder is in none of program_files
//   (the Program Files folders) and make_beside succeeds in making it there
//   (which shows the folder can be written);
// - else "<app_data>\Pathwick\Links", made with its parents (app_data is the
//   user's roaming application data); returned even when it cannot be made.
// An empty app_data leaves the folder beside the executable.
using FolderMaker = std::function<bool(const std::wstring& folder)>;
std::wstring LinksDirFor(const std::wstring& exe_folder, const std::vector<std::wstring>& program_files,
                         const std::wstring& app_data, const FolderMaker& make_beside);

// Makes the folder path (not its parents): true when it was made or is
// there, a folder. The way LinksDirFor learns whether a folder is writable.
bool MakeFolder(const std::wstring& path);

// Whether path is folder or lies inside it: both as full paths, compared
// without case, folder a prefix of path that ends at a backslash
// ("C:\Program Files Extra" is not in "C:\Program Files"). An empty folder
// holds nothing.
bool IsInFolder(const std::wstring& path, const std::wstring& folder);

// The order the links tree is listed in: by CompareNames in order, and
// names equal in it (numbers by value: "file2", "file02") by their
// characters, so that one name's place among the others is always the same
// (the lists below sort so, and an update that puts one name in its place
// finds that place).
int CompareLinkNames(const std::wstring& a, const std::wstring& b, NameOrder order);
void SortLinkNames(std::vector<std::wstring>& names, NameOrder order);

// The file names ("Name.lnk", "Name.url") of the links in links_dir, in the
// given order: every shortcut ("*.lnk") and Internet shortcut ("*.url") file,
// also a hidden, system, read-only or archived one, and no folder nor name
// starting with a dot. The Links submenu and the Links page both list these,
// so they show the same links.
std::vector<std::wstring> ListLinkFiles(const std::wstring& links_dir, NameOrder order);

// One folder of the links tree: its links and its subfolders, each sorted
// by name in the order given, for the Links submenu. The links are the names
// ListLinkFiles gives for the folder; the subfolders are its folders (also
// hidden and system ones) except names starting with a dot and names a
// "*.lnk" or "*.url" search finds (a folder named like a link file is
// neither).
struct TLinkFolder {
  std::wstring Path;                 // full path, without a trailing backslash
  std::wstring Name;                 // the folder's own name; empty for the top
  std::vector<std::wstring> Links;   // file names ("Name.lnk", "Name.url")
  std::vector<TLinkFolder> Folders;  // the subfolders, read to any depth
  // ERROR_SUCCESS, or why the folder could not be listed (then it holds
  // nothing).
  DWORD Error = ERROR_SUCCESS;
};

// The links folder links_dir and its subfolders, to any depth, one listing
// per folder. A subfolder that is the same folder as one of its ancestors
// (a junction or symbolic link back up the tree, told by its volume and file
// index) is left out: everything in it is already shown above it, and
// following it would never end.
TLinkFolder ReadLinkTree(const std::wstring& links_dir, NameOrder order);

// What a name in a folder of the links tree is now, as ReadLinkTree would
// list it there: nothing (gone, or a name the lists leave out), a link or a
// subfolder, with the name as the folder spells it. A subfolder that is the
// same folder as one on its way up from links_dir is nothing, as
// ReadLinkTree leaves it out. For one change, where a listing of the folder
// would read every name in it.
enum class TLinkEntryKind { None, Link, Folder };
struct TLinkEntry {
  TLinkEntryKind Kind = TLinkEntryKind::None;
  std::wstring Name;
};
TLinkEntry ReadLinkEntry(const std::wstring& links_dir, const std::wstring& folder, const std::wstring& name);

// The shortcut file of the link called name: "<links folder>\<name>.lnk".
// The first form finds (and, when missing, makes) the links folder as
// GetLinksDir does; the second takes the folder as given and makes nothing.
std::wstring LinkFilePath(const std::wstring& name);
std::wstring LinkFilePath(const std::wstring& links_dir, const std::wstring& name);

// Whether a typed name may become the link file "<links folder>\<name>.lnk":
// not empty, none of \ / : * ? " < > | nor a control character, not ending in
// a dot or a space, and not a device name (IsDeviceName). So a rename stays
// inside the links folder and never gives a name that the lists leave out.
// LinkNameRefusal gives the one-line reason for the user, empty when the name
// is acceptable.
bool IsAcceptableLinkName(const std::wstring& name);
std::wstring LinkNameRefusal(const std::wstring& name);

// Creates one shortcut to file_name in the links folder, named after the
// item without its folder and last extension. A taken name gets a free one
// ("Report (2)", "Report (3)", ...): an existing shortcut is never replaced.
// A shortcut that already lies in the links folder gets no copy, and an item
// whose link would be named after a device (COM1.txt) gets none either: the
// drop tells the user which. S_OK when a link was written, S_FALSE when none
// was to be written, else why the shortcut could not be written.
HRESULT CreateLinkForFile(const std::wstring& file_name);
// The same into folder, the links folder or one of its subfolders (a drop on
// the Links page goes into the folder it shows); the links folder's own
// shortcuts get no copy there, a subfolder's none in that subfolder.
HRESULT CreateLinkForFile(const std::wstring& file_name, const std::wstring& folder);

// The shortcut file CreateLinkForFile would write for file_name now (empty
// when it would write none).
std::wstring LinkFileForDroppedItem(const std::wstring& links_dir, const std::wstring& file_name);

// The shortcut that opens a folder's menu: its proposed name, what it holds
// for a folder of the file system, a known folder and a virtual one (read
// back through the shell's link object), the save dialog it is saved
// through, and what a cancel, a refusal and a failure do.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/TaskbarShortcut.h"
#include "shell/context_stubs.h"
#include "support/helpers.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring FolderPathOf(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

UniquePidl FolderList(int csidl) {
  UniquePidl list;
  SHGetFolderLocation(nullptr, csidl, nullptr, 0, list.put());
  return list;
}

// The shell's own answers for a folder, asked another way than the maker
// asks them: its display name and its icon location.
std::wstring ShownName(const ITEMIDLIST* list) {
  SHFILEINFOW info{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
  std::wstring name = info.szDisplayName;
  size_t first = name.find_first_not_of(L' ');
  return first == std::wstring::npos ? std::wstring() : name.substr(first, name.find_last_not_of(L' ') - first + 1);
}
std::pair<std::wstring, int> IconLocationOf(const ITEMIDLIST* list) {
  SHFILEINFOW info{};
  SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ICONLOCATION);
  return {info.szDisplayName, info.iIcon};
}

bool FileThere(const std::wstring& path) {
  wchar_t expanded[MAX_PATH] = {};
  ExpandEnvironmentStringsW(path.c_str(), expanded, MAX_PATH);
  std::wstring full = expanded;
  if (full.find(L'\\') == std::wstring::npos) {
    wchar_t found[MAX_PATH] = {};
    if (!SearchPathW(nullptr, full.c_str(), nullptr, MAX_PATH, found, nullptr)) return false;
    full = found;
  }
  DWORD attributes = GetFileAttributesW(full.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The arguments as the started program reads them (the runtime's parser,
// which CommandLineToArgvW shares).
std::vector<std::wstring> ArgumentsOf(const std::wstring& arguments) {
  std::wstring line = L"Pathwick.exe " + arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out;
  for (int i = 1; argv && i < count; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

std::wstring FolderOfPath(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// Answers the save dialog for the life of the object: chooses what answer
// gives, and keeps the requests it was asked.
class ChooserSeam {
 public:
  explicit ChooserSeam(std::function<std::wstring(const TShortcutSaveRequest&)> answer) {
    SetShortcutSaveChooser([this, answer](const TShortcutSaveRequest& r) {
      requests.push_back(r);
      return answer(r);
    });
  }
  ~ChooserSeam() { SetShortcutSaveChooser(nullptr); }
  ChooserSeam(const ChooserSeam&) = delete;
  ChooserSeam& operator=(const ChooserSeam&) = delete;
  std::vector<TShortcutSaveRequest> requests;
};

TEST(TaskbarShortcutName, IsTheFolderNameAndMenuWithForbiddenCharactersReplaced) {
  struct Case {
    std::wstring folder, file;
  } cases[] = {
      {L"Projects", L"Projects menu.lnk"},
      {L"My Computer", L"My Computer menu.lnk"},
      {L"a<b>c:d\"e/f\\g|h?i*j", L"a_b_c_d_e_f_g_h_i_j menu.lnk"},
      {L"Tab\there\x01", L"Tab_here_ menu.lnk"},
      {L" (C:)", L"(C_) menu.lnk"},
      {L"Ends with a dot.", L"Ends with a dot menu.lnk"},
      {L"...", L"Folder menu.lnk"},
      {L"", L"Folder menu.lnk"},
      {L"CON", L"CON menu.lnk"},
  };
  for (const Case& c : cases) EXPECT_EQ(TaskbarShortcutFileName(c.folder), c.file) << ui::ToUtf8(c.folder);
}

// For each kind of folder, the shortcut made through the command (the save
// dialog answered with the name it proposes, in a folder of the test) holds
// this program, the folder's parsing name as one argument after /menu, the
// program's folder to start in, the folder's own icon and a description.
TEST(TaskbarShortcutMade, ReadBackForARealAKnownAndAVirtualFolder) {
  TempDir fixture(L"pwtaskbar");
  const std::wstring out = fixture.MakeDir(L"out");
  const std::wstring projects = fixture.MakeDir(L"Projects");
  // A folder whose desktop.ini names its icon in a file that is not there
  // (read-only, so that the shell reads it; Wine's shell gives a garbled file
  // name for any such icon): the shortcut never names a missing icon file.
  const std::wstring lost = fixture.MakeDir(L"Lost");
  fixture.MakeFile(L"Lost\\desktop.ini", "[.ShellClassInfo]\r\nIconResource=C:\\no such\\icons.dll,2\r\n");
  SetFileAttributesW(lost.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring exe = ThisProgramPath();

  struct Case {
    const char* name;
    UniquePidl list;
    std::wstring parsing;  // the folder as /menu is given it
    std::wstring folder;   // its name, as the shell shows it
    bool own_icon;         // the icon as the shell gives it for the folder
  };
  std::vector<Case> cases;
  cases.push_back({"file-system folder", ParseAbsolute(projects), projects, L"Projects", true});
  cases.push_back({"folder naming a missing icon", ParseAbsolute(lost), lost, L"Lost", false});
  cases.push_back({"known folder (Documents)", FolderList(CSIDL_PERSONAL), FolderPathOf(CSIDL_PERSONAL), L"", true});
  cases.push_back({"virtual folder (My Computer)", FolderList(CSIDL_DRIVES),
                   L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", L"", true});
  cases.push_back({"drive root", ParseAbsolute(L"C:\\"), L"C:\\", L"", true});
  ChooserSeam seam([&](const TShortcutSaveRequest& r) { return out + L"\\" + r.FileName; });
  ErrorCapture errors;
  std::pair<std::wstring, int> plain_icon, computer_icon;
  for (Case& c : cases) {
    ASSERT_TRUE(c.list) << c.name;
    if (c.folder.empty()) c.folder = ShownName(c.list.get());
    seam.requests.clear();
    const std::wstring written = MakeTaskbarMenuShortcut(nullptr, c.list.get());
    ASSERT_EQ(seam.requests.size(), 1u) << c.name;
    EXPECT_EQ(seam.requests[0].FileName, TaskbarShortcutFileName(c.folder)) << c.name;
    EXPECT_EQ(seam.requests[0].StartFolder, FolderPathOf(CSIDL_DESKTOPDIRECTORY)) << c.name;
    ASSERT_EQ(written, out + L"\\" + TaskbarShortcutFileName(c.folder)) << c.name;
    ASSERT_TRUE(FileThere(written)) << c.name;

    TShortcutFields link = ReadShortcutFields(written);
    EXPECT_TRUE(SameNameIgnoringCase(link.Target, exe)) << c.name << ": " << ui::ToUtf8(link.Target);
    std::vector<std::wstring> args = ArgumentsOf(link.Arguments);
    ASSERT_EQ(args.size(), 2u) << c.name << ": " << ui::ToUtf8(link.Arguments);
    EXPECT_EQ(args[0], L"/menu") << c.name;
    EXPECT_TRUE(SameNameIgnoringCase(args[1], c.parsing)) << c.name << ": " << ui::ToUtf8(args[1]);
    EXPECT_TRUE(SameNameIgnoringCase(link.WorkingDir, FolderOfPath(exe))) << c.name;
    EXPECT_EQ(link.Description, L"Opens the " + c.folder + L" folder as a menu") << c.name;
    EXPECT_TRUE(FileThere(link.IconPath)) << c.name << ": " << ui::ToUtf8(link.IconPath);
    if (c.own_icon) {
      auto [file, index] = IconLocationOf(c.list.get());
      EXPECT_TRUE(SameNameIgnoringCase(link.IconPath, file)) << c.name << ": " << ui::ToUtf8(link.IconPath);
      EXPECT_EQ(link.IconIndex, index) << c.name;
    }
    // Each folder's own identity, so that each is pinned as a button of its
    // own. Wine's link object keeps no property store (it writes none into
    // the file and reads none back): there the identity is known to be lost.
    if (!UnixPathOf(L"C:\\").empty()) {
      EXPECT_EQ(link.AppId, L"") << c.name << ": Wine now keeps the identity; expect it here";
    } else {
      EXPECT_EQ(link.AppId, TaskbarMenuAppId(c.parsing)) << c.name;
    }
    if (c.parsing == projects) plain_icon = {link.IconPath, link.IconIndex};
    if (c.parsing.rfind(L"::", 0) == 0) computer_icon = {link.IconPath, link.IconIndex};
  }
  EXPECT_NE(plain_icon.second, computer_icon.second) << "a virtual folder keeps its own icon";
  EXPECT_TRUE(errors.Messages().empty()) << ui::ToUtf8(errors.Messages().front());
}

// The application identity: the same for the same folder, whatever the
// case of its name, another for another folder; a name the taskbar takes
// (no blanks, 128 characters at most).
TEST(TaskbarShortcutName, TheAppIdentityIsOnePerFolder) {
  const std::wstring a = TaskbarMenuAppId(L"C:\\Users\\me\\Projects");
  EXPECT_EQ(TaskbarMenuAppId(L"c:\\users\\ME\\projects"), a);
  EXPECT_NE(TaskbarMenuAppId(L"C:\\Users\\me\\Projects2"), a);
  EXPECT_NE(TaskbarMenuAppId(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"), a);
  EXPECT_EQ(a.find(L' '), std::wstring::npos);
  EXPECT_LE(a.size(), 128u);
}

// A folder whose parsing name holds a quotation mark cannot be named between
// quotes: one message says why, and nothing is asked or written.
class QuotedNameFolder : public contexttest::StubFolder {
 public:
  QuotedNameFolder() : StubFolder(nullptr) {}
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(LPCITEMIDLIST, SHGDNF flags, STRRET* name) override {
    const wchar_t* text = (flags & SHGDN_FORPARSING) ? L"::{11111111-2222-3333-4444-555555555555}\\Odd\"Name" : L"Odd";
    name->uType = STRRET_WSTR;
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    name->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    memcpy(name->pOleStr, text, bytes);
    return S_OK;
  }
};

TEST(TaskbarShortcutMade, ANameWithAQuoteIsRefusedWithItsReason) {
  QuotedNameFolder folder;
  UniquePidl child = contexttest::OneItemList(7);
  ChooserSeam seam([](const TShortcutSaveRequest&) { return std::wstring(L"C:\\never.lnk"); });
  ErrorCapture errors;
  EXPECT_EQ(MakeTaskbarMenuShortcut(nullptr, &folder, child.get()), L"");
  EXPECT_TRUE(seam.requests.empty()) << "no dialog for a folder that cannot be named";
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_NE(errors.Messages()[0].find(L"\"Odd\""), std::wstring::npos) << ui::ToUtf8(errors.Messages()[0]);
  EXPECT_NE(errors.Messages()[0].find(L"quotation mark"), std::wstring::npos) << ui::ToUtf8(errors.Messages()[0]);
  EXPECT_FALSE(FileThere(L"C:\\never.lnk"));
}

// What the save dialog's answer leads to: a cancel writes nothing and says
// nothing; a name without ".lnk" gets it; an existing shortcut the user
// chose to replace is replaced; a place that cannot be written (a folder of
// that name, a folder not there), or a dialog
// that cannot be shown, gives one message that says why.
TEST(TaskbarShortcutMade, EachAnswerOfTheSaveDialog) {
  TempDir fixture(L"pwtaskbar");
  const std::wstring folder = fixture.MakeDir(L"Work");
  UniquePidl list = ParseAbsolute(folder);
  ASSERT_TRUE(list);
  const std::wstring existing = fixture.MakeFile(L"Old menu.lnk", "not a shortcut yet");
  // A folder where the file would go (as root, Wine writes over a read-only
  // file, so that is no place that cannot be written here).
  const std::wstring taken = fixture.MakeDir(L"Taken menu.lnk");
  struct Case {
    const char* name;
    std::function<std::wstring()> answer;
    std::wstring written;    // the path the command gives back
    const wchar_t* message;  // part of the one message shown, or none
  } cases[] = {
      {"cancel", [] { return std::wstring(); }, L"", nullptr},
      {"name without extension", [&] { return fixture / L"Chosen"; }, fixture / L"Chosen.lnk", nullptr},
      {"existing shortcut replaced", [&] { return existing; }, existing, nullptr},
      {"a folder of that name", [&] { return taken; }, L"", L"could not be written"},
      {"folder not there", [&] { return fixture / L"missing\\Work menu.lnk"; }, L"", L"could not be written"},
      {"dialog refused", []() -> std::wstring { throw ui::OleError(E_OUTOFMEMORY); }, L"",
       L"The save dialog could not be shown"},
  };
  for (const Case& c : cases) {
    ChooserSeam seam([&](const TShortcutSaveRequest&) { return c.answer(); });
    ErrorCapture errors;
    EXPECT_EQ(MakeTaskbarMenuShortcut(nullptr, list.get()), c.written) << c.name;
    EXPECT_EQ(seam.requests.size(), 1u) << c.name;
    if (!c.written.empty()) {
      EXPECT_EQ(ReadShortcutFields(c.written).Arguments, L"/menu \"" + folder + L"\"") << c.name;
    }
    if (c.message) {
      ASSERT_EQ(errors.Messages().size(), 1u) << c.name;
      EXPECT_NE(errors.Messages()[0].find(c.message), std::wstring::npos) << ui::ToUtf8(errors.Messages()[0]);
    } else {
      EXPECT_TRUE(errors.Messages().empty()) << c.name << ": " << ui::ToUtf8(errors.Messages().front());
    }
  }
  EXPECT_FALSE(FileThere(fixture / L"Chosen")) << "only the .lnk was written";
}

// By its path: a folder there is gets its shortcut; a path that names
// nothing is reported by name, and nothing is asked.
TEST(TaskbarShortcutMade, ByPathAFolderGoneIsReportedByName) {
  TempDir fixture(L"pwtaskbar");
  const std::wstring there = fixture.MakeDir(L"There");
  struct Case {
    std::wstring folder;
    bool made;
  } cases[] = {{there, true}, {fixture / L"Gone", false}};
  for (const Case& c : cases) {
    ChooserSeam seam([&](const TShortcutSaveRequest& r) { return fixture / r.FileName; });
    ErrorCapture errors;
    std::wstring written = MakeTaskbarMenuShortcutOfPath(nullptr, c.folder);
    EXPECT_EQ(written.empty(), !c.made) << ui::ToUtf8(c.folder);
    EXPECT_EQ(seam.requests.size(), c.made ? 1u : 0u) << ui::ToUtf8(c.folder);
    if (c.made) {
      EXPECT_EQ(ReadShortcutFields(written).Arguments, L"/menu \"" + c.folder + L"\"");
      EXPECT_TRUE(errors.Messages().empty());
    } else {
      ASSERT_EQ(errors.Messages().size(), 1u);
      EXPECT_NE(errors.Messages()[0].find(L"\"" + c.folder + L"\""), std::wstring::npos)
          << ui::ToUtf8(errors.Messages()[0]);
    }
  }
}

// ---- the system's save dialog -------------------------------------------------

struct DialogSeen {
  HWND dialog = nullptr;
  std::wstring proposed;  // the file name box's text when it came
};

BOOL CALLBACK FindVisibleDialog(HWND w, LPARAM lp) {
  if (ClassName(w) == L"#32770" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}
HWND ThreadDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}
struct EditSearch {
  std::wstring text;
  HWND found = nullptr;
};
BOOL CALLBACK FindEditWithText(HWND w, LPARAM lp) {
  auto* search = reinterpret_cast<EditSearch*>(lp);
  if (_wcsicmp(ClassName(w).c_str(), L"Edit") == 0 && IsWindowVisible(w) && WindowText(w) == search->text) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

// The real dialog, answered as a user would: the file name box holds the
// proposed name; typing a full path there and pressing Save gives that path,
// Cancel gives nothing.
TEST(TaskbarShortcutDialog, ProposesTheNameAndGivesThePathTypedOrNothing) {
  TempDir fixture(L"pwtaskbar");
  struct Case {
    const char* name;
    bool save;
  } cases[] = {{"saved", true}, {"cancelled", false}};
  for (const Case& c : cases) {
    const std::wstring target = fixture / (std::wstring(L"Typed ") + (c.save ? L"1" : L"2") + L".lnk");
    DialogSeen seen;
    std::vector<std::function<bool()>> steps;
    for (int i = 0; i < 100; ++i)
      steps.push_back([&] {
        if (!seen.dialog) seen.dialog = ThreadDialog();
        if (!seen.dialog) return true;  // not there yet: the next step looks again
        EditSearch search{L"Projects menu.lnk"};
        EnumChildWindows(seen.dialog, &FindEditWithText, reinterpret_cast<LPARAM>(&search));
        if (!search.found) return true;
        seen.proposed = search.text;
        if (c.save) {
          SetWindowTextW(search.found, target.c_str());
          PostMessageW(seen.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(seen.dialog, IDOK)));
        } else {
          PostMessageW(seen.dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        return false;
      });
    TimerScript script(steps, 100);
    std::wstring chosen =
        ChooseShortcutFileWithDialog({nullptr, L"Projects menu.lnk", FolderPathOf(CSIDL_DESKTOPDIRECTORY)});
    ASSERT_NE(seen.dialog, nullptr) << c.name << ": the dialog came";
    EXPECT_EQ(seen.proposed, L"Projects menu.lnk") << c.name;
    EXPECT_EQ(chosen, c.save ? target : L"") << c.name;
  }
}

}  // namespace

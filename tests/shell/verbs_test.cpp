// Shell verbs: which context-menu command runs, and how, with a context menu
// handler of the test's own; paths and renaming through Wine's shell.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <shlobj.h>
#include <vector>

#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"
#include "ui/Errors.h"
#include "ui/Handles.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

struct Item {
  std::wstring text;
  UINT flags = MF_STRING;  // MF_POPUP: a submenu item
  bool is_default = false;
};

// A context menu handler that adds the given items (offsets 0, 1, ...) and
// records each command it is asked to run.
class TestMenu : public IContextMenu {
 public:
  explicit TestMenu(std::vector<Item> items) : items_(std::move(items)) {}
  HRESULT query_result = S_OK;
  bool throw_on_invoke = false;
  std::function<void()> on_invoke;
  std::vector<CMINVOKECOMMANDINFO> invoked;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IContextMenu) {
      *out = static_cast<IContextMenu*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }  // lives on the test's stack
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT) override {
    if (FAILED(query_result)) return query_result;
    UINT id = first;
    for (auto& item : items_) {
      if (id > last) break;
      if (item.flags & MF_POPUP) {
        HMENU sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, id, L"inner");
        InsertMenuW(menu, index++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
      } else {
        InsertMenuW(menu, index++, MF_BYPOSITION | item.flags, id, item.text.c_str());
        if (item.is_default) SetMenuDefaultItem(menu, id, FALSE);
      }
      ++id;
    }
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, id - first);
  }
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    invoked.push_back(*info);
    if (on_invoke) on_invoke();
    if (throw_on_invoke) throw std::runtime_error("handler failed");
    return E_FAIL;  // a failure code is the shell's business, not an error
  }
  STDMETHODIMP GetCommandString(UINT_PTR, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }
  ULONG refs() const { return refs_; }

 private:
  std::vector<Item> items_;
  std::atomic<ULONG> refs_{1};
};

// The command offset that a run asked for, or -1 when nothing ran.
long RanOffset(const TestMenu& m) {
  if (m.invoked.empty()) return -1;
  return static_cast<long>(reinterpret_cast<ULONG_PTR>(m.invoked.front().lpVerb));
}

std::vector<Item> StandardItems() {
  return {{L"&Open"},          {L"Properties..."}, {L"properties"}, {L"P&roperties"}, {L"&Properties"},
          {L"A&&B"},           {L"Twice"},         {L"Twice"},      {L"Sub", MF_POPUP}, {L"Grey", MF_GRAYED},
          {L"", MF_SEPARATOR}, {L"Last"}};
}

}  // namespace

TEST(InvokeMenuVerb, MatchesTheTextLessItsFirstAmpersandExactly) {
  struct Case {
    std::wstring verb;
    long offset;  // -1: nothing runs
  } cases[] = {
      {L"Open", 0},        {L"&Open", -1},       {L"Properties...", 1}, {L"properties", 2},
      {L"Properties", 3},  {L"PROPERTIES", -1},  {L"A&B", 5},           {L"A&&B", -1},
      {L"AB", -1},         {L"Twice", 6},        {L"Sub", -1},          {L"inner", -1},
      {L"Last", 11},       {L"Las", -1},         {L"Grey", 9},
  };
  for (auto& c : cases) {
    TestMenu menu(StandardItems());
    InvokeMenuVerbOf(nullptr, &menu, c.verb);
    EXPECT_EQ(RanOffset(menu), c.offset) << ui::ToUtf8(c.verb);
    EXPECT_LE(menu.invoked.size(), 1u);
    EXPECT_EQ(menu.refs(), 1u) << "every reference taken is given back";
  }
}

TEST(InvokeMenuVerb, FindMenuVerbGivesTheFirstCommandIdentifier) {
  TestMenu menu(StandardItems());
  ui::UniqueMenu popup(CreatePopupMenu());
  menu.QueryContextMenu(popup.get(), 0, 1, 0x7FFF, CMF_NORMAL);
  EXPECT_EQ(FindMenuVerb(popup.get(), L"Twice"), 7u);
  EXPECT_EQ(FindMenuVerb(popup.get(), L"Sub"), 0u) << "an item that opens a submenu carries no command";
  EXPECT_EQ(FindMenuVerb(popup.get(), L"nothing"), 0u);
}

TEST(InvokeDefaultVerb, RunsOnlyAnEnabledDefault) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    long offset;
  } cases[] = {
      {"default second", {{L"One"}, {L"Two", MF_STRING, true}, {L"Three"}}, 1},
      {"no default", {{L"One"}, {L"Two"}}, -1},
      {"disabled default", {{L"One"}, {L"Two", MF_GRAYED, true}}, -1},
      {"empty menu", {}, -1},
  };
  for (auto& c : cases) {
    TestMenu menu(c.items);
    InvokeDefaultVerbOf(nullptr, &menu);
    EXPECT_EQ(RanOffset(menu), c.offset) << c.what;
    EXPECT_EQ(menu.refs(), 1u) << c.what;
  }
}

TEST(RunContextMenuCommand, FillsTheInvokeRecord) {
  HWND owner = CreateWindowW(L"STATIC", L"owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  TestMenu menu({{L"One"}, {L"Two"}, {L"Three"}});
  RunContextMenuCommand(owner, &menu, 3);
  DestroyWindow(owner);
  ASSERT_EQ(menu.invoked.size(), 1u);
  const CMINVOKECOMMANDINFO& info = menu.invoked[0];
  EXPECT_EQ(info.cbSize, sizeof(CMINVOKECOMMANDINFO));
  EXPECT_EQ(info.fMask, 0u);
  EXPECT_EQ(info.hwnd, owner);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(info.lpVerb), 2u);
  EXPECT_EQ(info.lpParameters, nullptr);
  EXPECT_EQ(info.lpDirectory, nullptr);
  EXPECT_EQ(info.nShow, SW_SHOWNORMAL);
}

TEST(RunContextMenuCommand, AnErrorInsideBecomesTheSystemMenuMessage) {
  TestMenu menu({{L"One", MF_STRING, true}});
  menu.throw_on_invoke = true;
  try {
    InvokeDefaultVerbOf(nullptr, &menu);
    FAIL() << "no error";
  } catch (const ui::Error& e) {
    EXPECT_EQ(e.Message(), L"The system menu for this file could not be created.");
  }
  EXPECT_EQ(menu.invoked.size(), 1u);
  EXPECT_EQ(menu.refs(), 1u);
}

TEST(InvokeMenuVerb, AFailingHandlerRaisesItsOleError) {
  for (bool by_default : {false, true}) {
    TestMenu menu({{L"One", MF_STRING, true}});
    menu.query_result = E_OUTOFMEMORY;
    try {
      if (by_default)
        InvokeDefaultVerbOf(nullptr, &menu);
      else
        InvokeMenuVerbOf(nullptr, &menu, L"One");
      FAIL() << "no error";
    } catch (const ui::OleError& e) {
      EXPECT_EQ(e.Code(), E_OUTOFMEMORY);
      EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_TRUE(menu.invoked.empty());
  }
}

TEST(ShellVerbsOnPaths, UnresolvablePathsDoNothing) {
  TempDir dir(L"verbs");
  testsupport::ErrorCapture errors;
  EXPECT_NO_THROW(OpenPath(nullptr, dir / L"missing.txt"));
  EXPECT_NO_THROW(OpenPath(nullptr, L""));
  EXPECT_NO_THROW(InvokeMenuVerbOnPath(nullptr, dir / L"missing.txt", L"Properties"));
  EXPECT_TRUE(errors.Messages().empty());
}

TEST(ShellVerbsOnPaths, AVerbThatTheShellsMenuLacksRunsNothing) {
  TempDir dir(L"verbs");
  std::wstring file = dir.MakeFile(L"file.txt", "keep");
  ui::ComPtr<IShellFolder> folder;
  UniquePidl rel = PathToItemIdList(file, folder);
  ASSERT_TRUE(rel);
  EXPECT_NO_THROW(InvokeMenuVerb(nullptr, folder.Get(), rel.get(), L"No such command"));
  EXPECT_NO_THROW(InvokeMenuVerbOnPath(nullptr, file, L"delete"));  // the shell's item reads "&Delete"
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing ran";
}

namespace {
// Closes whatever dialog box the shell shows on this thread (its own error
// messages), so that the test goes on.
BOOL CALLBACK CloseIfDialog(HWND w, LPARAM) {
  if (IsWindowVisible(w) && testsupport::ClassName(w) == L"#32770") PostMessageW(w, WM_CLOSE, 0, 0);
  return TRUE;
}
void CALLBACK CloseShellDialogs(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CloseIfDialog, 0); }
}  // namespace

TEST(RenameFileChecked, RenamesAndReportsARefusalLeavingTheExistingFile) {
  TempDir dir(L"rename");
  std::wstring old_path = dir.MakeFile(L"old name.lnk", "one");
  std::wstring other = dir.MakeFile(L"taken.lnk", "two");
  UINT_PTR timer = SetTimer(nullptr, 0, 200, CloseShellDialogs);
  EXPECT_TRUE(RenameFileChecked(old_path, dir / L"new name.lnk").Succeeded());
  EXPECT_EQ(GetFileAttributesW(old_path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((dir / L"new name.lnk").c_str()), INVALID_FILE_ATTRIBUTES);

  // Onto a name that exists: the rename reports failure; no error here, both stay.
  TFileOpResult refused;
  EXPECT_NO_THROW(refused = RenameFileChecked(dir / L"new name.lnk", other));
  KillTimer(nullptr, timer);
  EXPECT_FALSE(refused.Succeeded());
  EXPECT_NE(GetFileAttributesW((dir / L"new name.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
  HANDLE h = CreateFileW(other.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[8] = {};
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  EXPECT_EQ(std::string(buf, got), "two") << "the existing file is not overwritten";
}

namespace {

// Counts the message boxes this thread shows and closes each one, from a
// timer that runs inside the box's own loop.
class BoxCounter {
 public:
  BoxCounter() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, &BoxCounter::Tick);
  }
  ~BoxCounter() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  int Count() const { return count_; }

 private:
  static BOOL CALLBACK Each(HWND hwnd, LPARAM) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
    // Marked rather than remembered: a later box may get a closed one's handle.
    if (!GetPropW(hwnd, L"PathwickTestCounted")) {
      SetPropW(hwnd, L"PathwickTestCounted", reinterpret_cast<HANDLE>(1));
      ++current_->count_;
    }
    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) EnumThreadWindows(GetCurrentThreadId(), &BoxCounter::Each, 0);
  }
  static inline BoxCounter* current_ = nullptr;
  UINT_PTR timer_ = 0;
  int count_ = 0;
};

}  // namespace

// A handler that shows the same failure twice for one command: the user sees
// it once; a different message of the same command still shows.
TEST(RunContextMenuCommand, ARepeatedBoxOfOneCommandIsShownOnce) {
  TestMenu menu({{L"&Open", MF_STRING, true}});
  menu.on_invoke = [] {
    MessageBoxW(nullptr, L"There is no program for this.", L"Error", MB_OK | MB_ICONERROR);
    MessageBoxW(nullptr, L"There is no program for this.", L"Error", MB_OK | MB_ICONERROR);
    MessageBoxW(nullptr, L"Something else went wrong.", L"Error", MB_OK | MB_ICONERROR);
  };
  testsupport::ErrorCapture errors;
  {
    BoxCounter boxes;
    InvokeDefaultVerbOf(nullptr, &menu);
    EXPECT_EQ(boxes.Count(), 2);
  }
  EXPECT_EQ(menu.invoked.size(), 1u);
  EXPECT_TRUE(errors.Messages().empty()) << "the handler reported; the program adds nothing";
  // The next command may show the same text again.
  BoxCounter again;
  menu.on_invoke = [] { MessageBoxW(nullptr, L"There is no program for this.", L"Error", MB_OK); };
  InvokeDefaultVerbOf(nullptr, &menu);
  EXPECT_EQ(again.Count(), 1);
}

// The shell's own Control Panel: choosing an applet opens it (its window, in
// a process of its own), and nothing of it is reported twice.
TEST(InvokeDefaultVerb, AControlPanelItemOpensItsApplet) {
  ui::ComPtr<IShellFolder> desktop;
  ASSERT_HRESULT_SUCCEEDED(SHGetDesktopFolder(desktop.GetAddressOf()));
  ITEMIDLIST* controls_raw = nullptr;
  ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, &controls_raw));
  UniquePidl controls(controls_raw);
  ui::ComPtr<IShellFolder> folder;
  ASSERT_HRESULT_SUCCEEDED(desktop->BindToObject(controls.get(), nullptr, IID_IShellFolder,
                                                 reinterpret_cast<void**>(folder.GetAddressOf())));
  ui::ComPtr<IEnumIDList> items;
  ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS | SHCONTF_FOLDERS, items.GetAddressOf()), S_OK);
  ITEMIDLIST* child_raw = nullptr;
  ULONG got = 0;
  ASSERT_EQ(items->Next(1, &child_raw, &got), S_OK) << "the Control Panel lists its applets";
  UniquePidl child(child_raw);
  STRRET name_ret{};
  ASSERT_HRESULT_SUCCEEDED(folder->GetDisplayNameOf(child.get(), SHGDN_NORMAL, &name_ret));
  const std::wstring name = StrRetToString(name_ret, child.get());
  ASSERT_FALSE(name.empty());
  struct Cleanup {
    std::wstring title;
    ~Cleanup() { testsupport::CloseWindowsTitled(title); }
  } cleanup{name};

  testsupport::ErrorCapture errors;
  BoxCounter boxes;
  InvokeDefaultVerb(nullptr, folder.Get(), child.get());
  HWND applet = nullptr;
  EXPECT_TRUE(testsupport::WaitFor(
      [&] {
        auto found = testsupport::WindowsTitled(name);
        applet = found.empty() ? nullptr : found.front();
        return applet != nullptr;
      },
      10000))
      << "the applet " << ui::ToUtf8(name) << " opens";
  // Time for a second window or a box to come, if they did: none must.
  testsupport::PumpMessages(500);
  EXPECT_EQ(testsupport::WindowsTitled(name).size(), 1u) << "one window";
  EXPECT_EQ(boxes.Count(), 0) << "no box of this program's own";
  EXPECT_TRUE(errors.Messages().empty());
}

namespace {

// A file type of the test's own in the machine's classes (the prefix merges
// no per-user classes), removed again when the object goes.
class TestFileType {
 public:
  TestFileType(const std::wstring& extension, const std::wstring& command) : extension_(extension) {
    const std::wstring type = L"Pathwick.Test" + extension;
    SetDefault(L"Software\\Classes\\" + extension, type);
    SetDefault(L"Software\\Classes\\" + type + L"\\shell\\open\\command", command);
  }
  ~TestFileType() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + extension_).c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\Pathwick.Test" + extension_).c_str());
  }

 private:
  static void SetDefault(const std::wstring& key_path, const std::wstring& value) {
    HKEY raw = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr),
        ERROR_SUCCESS);
    ui::UniqueKey key(raw);
    RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  std::wstring extension_;
};

bool WriteLink(const std::wstring& file, const std::wstring& target, const std::wstring& arguments = L"",
               const std::wstring& working_dir = L"") {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  link->SetArguments(arguments.c_str());
  link->SetWorkingDirectory(working_dir.c_str());
  ui::ComPtr<IPersistFile> persist;
  return SUCCEEDED(link.As(&persist)) && SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

// The first line of a text file, without its line break; empty when the file
// is not there (yet).
std::wstring FirstLine(const std::wstring& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  char buf[1024] = {};
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
  CloseHandle(h);
  std::string line(buf, got);
  line = line.substr(0, line.find_first_of("\r\n"));
  return ui::FromUtf8(line);
}

std::wstring CmdExe() {
  wchar_t dir[MAX_PATH] = {};
  GetSystemDirectoryW(dir, MAX_PATH);
  return std::wstring(dir) + L"\\cmd.exe";
}

}  // namespace

// What the user chooses opens: a file with the program of its type, a
// shortcut at its target, each found by its name in a window's title.
TEST(OpenPath, OpensAFileWithItsProgramAndAShortcutAtItsTarget) {
  TempDir dir(L"open");
  std::wstring text = dir.MakeFile(L"open me.txt", "text");
  std::wstring target = dir.MakeFile(L"link target.txt", "target");
  std::wstring link = dir / L"to the target.lnk";
  ASSERT_TRUE(WriteLink(link, target));
  struct Case {
    std::wstring path, title;
  } cases[] = {{text, L"open me.txt"}, {link, L"link target.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.path));
    struct Cleanup {
      std::wstring title;
      ~Cleanup() { EXPECT_TRUE(testsupport::CloseWindowsTitled(title)); }
    } cleanup{c.title};
    testsupport::ErrorCapture errors;
    BoxCounter boxes;
    OpenPath(nullptr, c.path);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !testsupport::WindowsTitled(c.title).empty(); }, 10000))
        << "a window titled " << ui::ToUtf8(c.title);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(boxes.Count(), 0);
  }
}

// The program starts in the item's folder; a shortcut's program gets the
// shortcut's arguments and starts in the shortcut's start-in folder. (Each
// program writes its working folder into a file.)
TEST(InvokeDefaultVerb, StartsInTheItemsFolderAndAShortcutInItsOwn) {
  TempDir dir(L"workdir");
  TestFileType type(L".pwcwd", L"\"" + CmdExe() + L"\" /c cd > \"%1.out\"");
  dir.MakeDir(L"sub");
  std::wstring file = dir.MakeFile(L"sub\\where.pwcwd", "");
  std::wstring start_in = dir.MakeDir(L"start in");
  std::wstring link = dir / L"sub\\where.lnk";
  std::wstring link_out = dir / L"link.out";
  ASSERT_TRUE(WriteLink(link, CmdExe(), L"/c cd > \"" + link_out + L"\"", start_in));
  struct Case {
    std::wstring path, out, folder;
  } cases[] = {{file, file + L".out", dir / L"sub"}, {link, link_out, start_in}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.path));
    ui::ComPtr<IShellFolder> folder;
    UniquePidl relative = PathToItemIdList(c.path, folder);
    ASSERT_TRUE(relative);
    testsupport::ErrorCapture errors;
    InvokeDefaultVerb(nullptr, folder.Get(), relative.get());
    EXPECT_TRUE(testsupport::WaitFor([&] { return !FirstLine(c.out).empty(); }, 10000)) << "the program ran";
    EXPECT_TRUE(SameAsciiCase(FirstLine(c.out), c.folder)) << ui::ToUtf8(FirstLine(c.out));
    EXPECT_TRUE(errors.Messages().empty());
  }
}

// What cannot be opened is told once, in the program's box, with the
// system's reason: a type with no program, a file gone since the menu was
// made. The shell shows no box of its own.
TEST(InvokeDefaultVerb, AFailureIsReportedOnceWithTheSystemsText) {
  TempDir dir(L"fail");
  std::wstring unknown = dir.MakeFile(L"no program.pwnone", "x");
  std::wstring gone = dir.MakeFile(L"gone.txt", "x");
  struct Case {
    std::wstring path, name;
    bool remove;
    DWORD reason;
  } cases[] = {{unknown, L"no program.pwnone", false, ERROR_NO_ASSOCIATION},
               {gone, L"gone.txt", true, ERROR_FILE_NOT_FOUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.path));
    ui::ComPtr<IShellFolder> folder;
    UniquePidl relative = PathToItemIdList(c.path, folder);
    ASSERT_TRUE(relative);
    if (c.remove) ASSERT_TRUE(DeleteFileW(c.path.c_str()));
    testsupport::ErrorCapture errors;
    BoxCounter boxes;
    InvokeDefaultVerb(nullptr, folder.Get(), relative.get());
    EXPECT_TRUE(testsupport::WaitFor([&] { return !errors.Messages().empty(); }, 5000)) << "the user is told";
    // Time for a box of the shell's, a second message or a program to come,
    // if they did: none must.
    testsupport::PumpMessages(500);
    EXPECT_EQ(boxes.Count(), 0) << "no box of the shell's";
    ASSERT_EQ(errors.Messages().size(), 1u);
    const std::wstring& text = errors.Messages()[0];
    EXPECT_NE(text.find(ui::SysErrorMessage(c.reason)), std::wstring::npos) << ui::ToUtf8(text);
    EXPECT_NE(text.find(c.name), std::wstring::npos) << ui::ToUtf8(text);
    EXPECT_TRUE(testsupport::WindowsTitled(c.name).empty()) << "nothing opened";
  }
}

// A file whose name is a device name is never handed to the shell: the user
// is told why, and no program opens it.
TEST(InvokeDefaultVerb, ADeviceNamedFileIsRefused) {
  TempDir dir(L"device");
  std::wstring plain = dir.MakeFile(L"plain.txt", "x");
  std::wstring device = dir / L"com1.txt";
  ASSERT_TRUE(CopyFileW(plain.c_str(), (L"\\\\?\\" + device).c_str(), FALSE));
  ui::ComPtr<IShellFolder> folder;
  UniquePidl relative = PathToItemIdList(device, folder);
  ASSERT_TRUE(relative);
  struct Cleanup {
    ~Cleanup() { testsupport::CloseWindowsTitled(L"com1.txt"); }
  } cleanup;
  testsupport::ErrorCapture errors;
  BoxCounter boxes;
  InvokeDefaultVerb(nullptr, folder.Get(), relative.get());
  OpenPath(nullptr, device);
  EXPECT_TRUE(testsupport::WaitFor([&] { return errors.Messages().size() >= 2; }, 5000)) << "both refused";
  // Time for a program or a box to come, if they did: none must.
  testsupport::PumpMessages(1000);
  EXPECT_TRUE(testsupport::WindowsTitled(L"com1.txt").empty()) << "nothing opened";
  EXPECT_EQ(boxes.Count(), 0);
  const std::wstring refusal =
      L"The file \"com1.txt\" cannot be opened: its file name is the name of a device on Windows.";
  EXPECT_EQ(errors.Messages(), (std::vector<std::wstring>{refusal, refusal}));
}

// The shell's own result codes are not system error codes: each failure text
// names what went wrong, and a last error of the file system keeps the
// system's text.
TEST(FileOpFailureText, ShellCodesHaveTextsOfTheirOwn) {
  struct Case {
    TFileOpResult result;
    std::wstring text;
  } cases[] = {
      {{0x7C, false, true}, L"The path of the file or of its new name is not valid."},
      {{0x78, false, true}, L"Access to the file was denied."},
      {{0x10000, false, true}, L"The new name could not be written."},
      {{0, true, true}, L"The rename was cancelled."},
      {{static_cast<int>(ERROR_ACCESS_DENIED), false, false}, ui::SysErrorMessage(ERROR_ACCESS_DENIED) + L"."},
      {{static_cast<int>(ERROR_FILE_EXISTS), false, true}, ui::SysErrorMessage(ERROR_FILE_EXISTS) + L"."},
  };
  for (const Case& c : cases) EXPECT_EQ(FileOpFailureText(c.result), c.text) << c.result.Code;
}

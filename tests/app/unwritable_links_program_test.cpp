// The real Pathwick.exe installed in Program Files when its links folder in
// the application data cannot be made (the user's application data folder
// named below a file): start-up shows one message naming the folder and
// why, and the program then runs on in the tray without links, making
// nothing beside the executable.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "links/LinksFolder.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

constexpr wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::wstring ProgramFilesFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"ProgramW6432", path, MAX_PATH);
  if (n && n < MAX_PATH) return path;
  ui::CoTaskMem<wchar_t> known;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, known.put())) || !known) return {};
  return known.get();
}

bool IsDirectory(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The user's roaming application data named as path while the object lives
// (for the processes started meanwhile); the value before is put back.
class AppDataOverride {
 public:
  explicit AppDataOverride(const std::wstring& path) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key_, nullptr) != ERROR_SUCCESS)
      return;
    DWORD size = 0;
    if (RegQueryValueExW(key_, L"AppData", nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
      saved_.emplace(size / sizeof(wchar_t) + 1, L'\0');
      RegQueryValueExW(key_, L"AppData", nullptr, &type_, reinterpret_cast<BYTE*>(saved_->data()), &size);
      saved_size_ = size;
    }
    set_ = RegSetValueExW(key_, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                          static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~AppDataOverride() {
    if (!key_) return;
    if (saved_)
      RegSetValueExW(key_, L"AppData", 0, type_, reinterpret_cast<const BYTE*>(saved_->data()), saved_size_);
    else
      RegDeleteValueW(key_, L"AppData");
    RegCloseKey(key_);
  }
  AppDataOverride(const AppDataOverride&) = delete;
  AppDataOverride& operator=(const AppDataOverride&) = delete;
  bool Set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  DWORD type_ = REG_SZ, saved_size_ = 0;
  std::optional<std::wstring> saved_;
  bool set_ = false;
};

BOOL CALLBACK CollectText(HWND w, LPARAM p) {
  auto* texts = reinterpret_cast<std::vector<std::wstring>*>(p);
  if (ClassName(w) == L"Static") texts->push_back(WindowText(w));
  return TRUE;
}

std::wstring BoxText(HWND box) {
  std::vector<std::wstring> texts;
  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&texts));
  std::wstring all;
  for (const std::wstring& t : texts) all += t;
  return all;
}

BOOL CALLBACK FindButton(HWND w, LPARAM p) {
  if (ClassName(w) != L"Button") return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

}  // namespace

class UnwritableLinksProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(install_.empty());
    RemoveTree(install_);
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr)) << ui::ToUtf8(install_);
    ASSERT_TRUE(CopyFileW(PathwickExe().c_str(), exe_.c_str(), FALSE));
  }
  void TearDown() override {
    if (app_ && app_->Running()) {
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(app_->FindWindowOfClass(L"PathwickForm"), app::HandOverMessage(),
                          static_cast<WPARAM>(app::Action::Exit), 0, SMTO_ABORTIFHUNG, 5000, &answer);
      EXPECT_TRUE(app_->WaitExit(10000)) << "the program ends";
    }
    app_.reset();
    RemoveTree(install_);
  }

  const std::wstring install_ = ProgramFilesFolder() + L"\\Pathwick unwritable links";
  const std::wstring exe_ = install_ + L"\\Pathwick.exe";
  std::unique_ptr<ChildProcess> app_;
  TempDir fixture_{L"pw unmakeable app data"};
};

TEST_F(UnwritableLinksProgram, AnApplicationDataFolderThatCannotBeMadeIsReportedOnceAndTheProgramRunsOn) {
  // A file where the application data's folders would have to be.
  const std::wstring blocker = fixture_.MakeFile(L"a file, not a folder");
  const std::wstring app_data = blocker + L"\\AppData";
  const std::wstring links = app_data + L"\\Pathwick\\Links";
  AppDataOverride override(app_data);
  ASSERT_TRUE(override.Set());

  app_ = std::make_unique<ChildProcess>(exe_);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = app_->FindWindowOfClass(L"#32770", true)) != nullptr; }, 15000))
      << "a message at start-up";
  const std::wstring text = BoxText(box);
  EXPECT_NE(text.find(links), std::wstring::npos) << "names the folder: " << ui::ToUtf8(text);
  EXPECT_NE(text.find(L"cannot be made: "), std::wstring::npos) << ui::ToUtf8(text);
  EXPECT_GT(text.size(), text.find(L"cannot be made: ") + 20) << "and why: " << ui::ToUtf8(text);
  HWND ok = nullptr;
  EnumChildWindows(box, FindButton, reinterpret_cast<LPARAM>(&ok));
  ASSERT_NE(ok, nullptr);
  PostMessageW(ok, BM_CLICK, 0, 0);

  // Start-up goes on to the message loop, in the tray, with no other box.
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) && (tray = app_->FindWindowOfClass(L"PathwickTrayIcon")); }, 15000));
  ASSERT_TRUE(WaitHandled(tray)) << "start-up has run to the message loop";
  HWND form = app_->FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(WaitHandled(form));
  EXPECT_TRUE(app_->Running());
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "one message only";
  EXPECT_FALSE(IsDirectory(install_ + L"\\Links")) << "nothing made beside the executable";

  // The tray menu opens, with its Links entry, and closes again.
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root = OpenPopupMenus(ui_thread).front();
  PostMessageW(root, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000));
  EXPECT_EQ(app_->FindWindowOfClass(L"#32770", true), nullptr) << "no message at the menu either";
}

// Run from folders a user who is not root may not write: the test runs itself
// again as that user in a prefix of its own (scripts/unprivileged-prefix.sh),
// from a folder of root's, and there (PW_UNPRIVILEGED_RUN set) starts the
// real Pathwick.exe from that folder, from Program Files and from a folder
// of the user's: the first two keep their links in the application data,
// the last beside itself. Each makes its links folder at its start; a link
// made there (by the function a drop on the Links page runs) is in its Links
// submenu and, chosen, opens its target.
namespace {

std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
  ui::CoTaskMem<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, path.put())) || !path) return {};
  return path.get();
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

bool IsUnprivilegedRun() {
  wchar_t value[8] = {};
  return GetEnvironmentVariableW(L"PW_UNPRIVILEGED_RUN", value, 8) == 1 && value[0] == L'1';
}

struct PlaceCase {
  const char* name;
  std::wstring exe_folder;  // where Pathwick.exe runs from
  std::wstring links;       // the links folder it is to use
};

void StopProgram(ChildProcess& app) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(app.FindWindowOfClass(L"PathwickForm"), app::HandOverMessage(),
                      static_cast<WPARAM>(app::Action::Exit), 0, SMTO_ABORTIFHUNG, 5000, &answer);
  EXPECT_TRUE(app.WaitExit(10000)) << "the program ends";
}

void CheckPlace(const PlaceCase& c) {
  SCOPED_TRACE(c.name);
  const std::wstring exe = c.exe_folder + L"\\Pathwick.exe";
  const std::wstring app_data = KnownFolderPath(FOLDERID_RoamingAppData);
  RemoveTree(app_data + L"\\Pathwick");
  {
    ChildProcess app(exe);
    HWND tray = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
    ASSERT_TRUE(WaitHandled(tray)) << "start-up has run to the message loop";
    EXPECT_TRUE(IsDirectory(c.links)) << "made at the start: " << ui::ToUtf8(c.links);
    if (c.links != c.exe_folder + L"\\Links")
      EXPECT_FALSE(IsDirectory(c.exe_folder + L"\\Links")) << "nothing made beside the executable";
    EXPECT_EQ(app.FindWindowOfClass(L"#32770", true), nullptr) << "no message";
    StopProgram(app);
  }
  // A link made as a drop on the Links page makes it, listed at the next start.
  TempDir targets(L"pw unprivileged targets");
  const std::wstring title = std::wstring(L"listed from ") + ui::FromUtf8(c.name) + L".txt";
  const std::wstring target = targets.MakeFile(title, "text");
  ASSERT_EQ(CreateLinkForFile(target, c.links), S_OK);
  ChildProcess app(exe);
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(tray));
  const DWORD ui_thread = GetWindowThreadProcessId(tray, nullptr);
  SetCursorPos(60, 60);
  PostMessageW(tray, WM_USER + 1, 0, WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 1; }, 5000)) << "the tray menu pops up";
  HWND root = OpenPopupMenus(ui_thread).front();
  ASSERT_TRUE(WaitPainted(root));
  auto key = [](HWND popup, UINT vk) {
    PostMessageW(popup, WM_KEYDOWN, vk, 1);
    PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
    WaitHandled(popup);
  };
  for (int i = 0; i < 3; ++i) key(root, VK_UP);  // Exit, Settings, then "Links"
  key(root, VK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).size() == 2; }, 5000)) << "Links has its submenu";
  HWND links = nullptr;
  for (HWND p : OpenPopupMenus(ui_thread))
    if (p != root) links = p;
  ASSERT_NE(links, nullptr);
  EXPECT_TRUE(WaitPainted(links));
  key(links, VK_DOWN);  // the link, its one entry
  key(links, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return OpenPopupMenus(ui_thread).empty(); }, 5000)) << "the menu closes";
  EXPECT_TRUE(WaitFor([&] { return !WindowsTitled(title).empty(); }, 10000)) << "Notepad shows the link's target";
  EXPECT_TRUE(CloseWindowsTitled(title));
  EXPECT_EQ(app.FindWindowOfClass(L"#32770", true), nullptr) << "no error box";
  StopProgram(app);
}

}  // namespace

TEST(UnprivilegedLinks, FromAFolderTheUserCannotWriteAndFromProgramFilesInTheAppDataElseBeside) {
  if (!IsUnprivilegedRun()) {
    // As root: the same test again, as the user, in its own prefix.
    const std::wstring script = UnixPathOf(SourcePath(L"scripts\\unprivileged-prefix.sh"));
    const std::wstring self = UnixPathOf(ui::ExecutablePath());
#ifdef _WIN64
    const std::wstring loader = L"/usr/lib/wine/wine64";
#else
    const std::wstring loader = L"/usr/bin/wine";
#endif
    TempDir out(L"pw unprivileged run");
    const std::wstring result = out / L"result.txt";
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(RunUnixProgram(L"/bin/bash \"" + script + L"\" run " + loader + L" \"" + UnixPathOf(out.Path()) +
                                   L"/result.txt\" \"" + self + L"\" --gtest_filter=UnprivilegedLinks.*",
                               [] { return true; }));
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW(result.c_str()) != INVALID_FILE_ATTRIBUTES; }, 200000))
        << "the run as the user ends";
    const std::string report = ReadFileBytes(result);
    EXPECT_EQ(report.substr(0, report.find('\n')), "0") << report;
    EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
    return;
  }
  // As the user: the executable's own folder is not the user's to write.
  const std::wstring here = FolderOf(ui::ExecutablePath());
  {
    ui::UniqueFile probe(CreateFileW((here + L"\\probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_FALSE(probe) << "the folder " << ui::ToUtf8(here) << " can be written";
  }
  const std::wstring app_data_links = KnownFolderPath(FOLDERID_RoamingAppData) + L"\\Pathwick\\Links";
  // The program's own rule, from this executable's folder too.
  ForgetLinksDir();
  EXPECT_EQ(GetLinksDir(), app_data_links);

  const std::wstring program_files = ProgramFilesFolder() + L"\\Pathwick";
  TempDir portable(L"pw portable");
  for (const std::wstring& folder : {program_files, portable.Path()}) {
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((here + L"\\Pathwick.exe").c_str(), (folder + L"\\Pathwick.exe").c_str(), FALSE))
        << ui::ToUtf8(folder);
  }
  const PlaceCase cases[] = {
      {"a folder the user cannot write", here, app_data_links},
      {"Program Files", program_files, app_data_links},
      {"a folder of the user's", portable.Path(), portable.Path() + L"\\Links"},
  };
  for (const PlaceCase& c : cases) CheckPlace(c);
  RemoveTree(program_files);
}

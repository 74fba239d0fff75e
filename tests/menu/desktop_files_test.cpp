// The Desktop's files at the top level of the tray menu: listed only with
// ShowDesktopFiles, after the Desktop's folders and before My Computer's
// drives, hidden ones only with ShowHiddenFiles, with their icons (also when
// left to the first need), and run by their default action in the Desktop.
#include "menu_fixture.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "links/links_fixture.h"
#include "ui/Strings.h"

using namespace menutest;

namespace {

std::wstring DesktopDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void PutFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << ui::ToUtf8(path);
  DWORD written = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// A shortcut made through the shell's own interface (which Wine reads back).
bool MakeLink(const std::wstring& link, const std::wstring& target) {
  ui::ComPtr<IShellLinkW> shell_link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(shell_link.GetAddressOf()))))
    return false;
  shell_link->SetPath(target.c_str());
  ui::ComPtr<IPersistFile> file;
  if (FAILED(shell_link.As(&file))) return false;
  return SUCCEEDED(file->Save(link.c_str(), TRUE));
}

// On the Desktop for one test: a folder, a batch file that writes its working
// folder to out, a shortcut to it and a hidden file.
class DesktopFixture {
 public:
  DesktopFixture() {
    const std::wstring desk = DesktopDir();
    CreateDirectoryW((desk + L"\\pw dsk folder").c_str(), nullptr);
    out_ = dir_.Path() + L"\\cwd.txt";
    PutFile(desk + L"\\pw dsk run.cmd", "@cd > \"" + ui::ToUtf8(out_) + "\"\r\n");
    MakeLink(desk + L"\\pw dsk link.lnk", desk + L"\\pw dsk run.cmd");
    PutFile(desk + L"\\pw dsk hidden.txt", "x");
    SetFileAttributesW((desk + L"\\pw dsk hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  ~DesktopFixture() {
    const std::wstring desk = DesktopDir();
    RemoveDirectoryW((desk + L"\\pw dsk folder").c_str());
    DeleteFileW((desk + L"\\pw dsk run.cmd").c_str());
    DeleteFileW((desk + L"\\pw dsk link.lnk").c_str());
    SetFileAttributesW((desk + L"\\pw dsk hidden.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW((desk + L"\\pw dsk hidden.txt").c_str());
  }
  const std::wstring& Out() const { return out_; }

 private:
  testsupport::TempDir dir_;
  std::wstring out_;
};

class DesktopFiles : public MenuEngineTest {
 protected:
  // The items above Separator, by caption.
  std::vector<ui::TMenuItem*> Top() {
    std::vector<ui::TMenuItem*> out;
    ui::TMenuItem* root = host_->M->Items();
    for (int i = 0; i < root->Count() && root->Item(i) != host_->Separator; ++i) out.push_back(root->Item(i));
    return out;
  }
  long Pos(const std::wstring& caption) {
    auto top = Top();
    auto it = std::find_if(top.begin(), top.end(), [&](ui::TMenuItem* i) { return i->Caption() == caption; });
    return it == top.end() ? -1 : static_cast<long>(it - top.begin());
  }
  ui::TMenuItem* Find(const std::wstring& caption) {
    long p = Pos(caption);
    return p < 0 ? nullptr : Top()[p];
  }
  // The first of My Computer's children (a drive).
  long FirstDrive() {
    auto top = Top();
    for (size_t i = 0; i < top.size(); ++i)
      if (top[i]->Caption().find(L":)") != std::wstring::npos) return static_cast<long>(i);
    return -1;
  }
  // The place of the last of the Desktop's folders (the items with a click
  // and a submenu).
  long LastFolder() {
    auto top = Top();
    long last = -1;
    for (size_t i = 0; i < top.size(); ++i)
      if (dynamic_cast<TFolderItem*>(top[i]) && top[i]->OnClick) last = static_cast<long>(i);
    return last;
  }
};

}  // namespace

// Off: none of the files; on: the files after every folder and before the
// drives, as items of their own without a submenu; the hidden one by
// ShowHiddenFiles.
TEST_F(DesktopFiles, ListedOnlyWhenOnAfterTheFoldersBeforeTheDrives) {
  DesktopFixture fixture;
  ASSERT_TRUE(GetFileAttributesW((DesktopDir() + L"\\pw dsk hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  const std::wstring files[] = {L"pw dsk run.cmd", L"pw dsk link", L"pw dsk hidden.txt"};
  struct Case {
    bool on, hidden;
    bool listed[3];
  } cases[] = {
      {false, true, {false, false, false}},
      {true, false, {true, true, false}},
      {true, true, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ShowDesktopFiles ") + (c.on ? "on" : "off") + ", ShowHiddenFiles " +
                 (c.hidden ? "on" : "off"));
    host_->Options.ShowDesktopFiles = c.on;
    host_->Options.ShowHiddenFiles = c.hidden;
    E().BuildRootMenu();
    ASSERT_GE(Pos(L"pw dsk folder"), 0) << "the folders as ever";
    const long drive = FirstDrive();
    ASSERT_GE(drive, 0);
    EXPECT_LE(LastFolder(), Pos(L"pw dsk folder") < drive ? drive : LastFolder());
    for (int i = 0; i < 3; ++i) {
      std::string what = ui::ToUtf8(files[i]);
      ui::TMenuItem* item = Find(files[i]);
      ASSERT_EQ(item != nullptr, c.listed[i]) << what;
      if (!item) continue;
      EXPECT_GT(item->MenuIndex(), LastFolder()) << what << ": after every folder";
      EXPECT_LT(item->MenuIndex(), drive) << what << ": before the drives";
      auto* object = dynamic_cast<TShellObjectItem*>(item);
      ASSERT_NE(object, nullptr) << what;
      EXPECT_EQ(dynamic_cast<TFolderItem*>(item), nullptr) << what << ": no submenu";
      EXPECT_EQ(item->Count(), 0) << what;
      EXPECT_TRUE(item->OnClick) << what;
      EXPECT_TRUE(item->OwnerDraw()) << what;
      ASSERT_TRUE(object->ItemIdList) << what;
      wchar_t path[MAX_PATH] = {};
      ASSERT_TRUE(SHGetPathFromIDListW(object->ItemIdList.get(), path)) << what;
      EXPECT_EQ(std::wstring(PathFindFileNameW(path)).rfind(L"pw dsk ", 0), 0u) << what;
    }
  }
}

// The icons: at once, or left to the first need and then the same.
TEST_F(DesktopFiles, IconsAtOnceOrOnFirstNeedAreTheShellsIcons) {
  DesktopFixture fixture;
  host_->Options.ShowDesktopFiles = true;
  E().BuildRootMenu();
  const std::wstring files[] = {L"pw dsk run.cmd", L"pw dsk link"};
  int at_once[2] = {};
  for (int i = 0; i < 2; ++i) {
    ui::TMenuItem* item = Find(files[i]);
    ASSERT_NE(item, nullptr);
    at_once[i] = IconOf(item);
    EXPECT_NE(at_once[i], menutext::NoIcon) << ui::ToUtf8(files[i]);
  }
  EXPECT_EQ(at_once[0], GetSysIconIndex(static_cast<TShellObjectItem*>(Find(files[0]))->ItemIdList.get()));

  // A new engine whose icons wait: none before the first need, the same after.
  E().SetIconsOnFirstNeed(true);
  E().BuildRootMenu();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(IconOf(Find(files[i])), menutext::NoIcon) << ui::ToUtf8(files[i]);
  E().EnsureIcons();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(IconOf(Find(files[i])), at_once[i]) << ui::ToUtf8(files[i]);
}

// A click runs the file's default action with the Desktop as its working
// folder; a shortcut runs its target (in the folder the shortcut names).
TEST_F(DesktopFiles, AClickRunsTheFileInTheDesktopFolder) {
  DesktopFixture fixture;
  host_->Options.ShowDesktopFiles = true;
  E().BuildRootMenu();
  auto read_out = [&] {
    std::ifstream in(ui::ToUtf8(fixture.Out()));
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
  };
  for (const wchar_t* name : {L"pw dsk run.cmd", L"pw dsk link"}) {
    std::string what = ui::ToUtf8(name);
    const bool file = std::wstring(name) == L"pw dsk run.cmd";
    DeleteFileW(fixture.Out().c_str());
    ui::TMenuItem* item = Find(name);
    ASSERT_NE(item, nullptr) << what;
    SendMessageW(host_->Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !read_out().empty(); }, 10000)) << what << ": it ran";
    if (file) {
      EXPECT_EQ(_wcsicmp(ui::FromUtf8(read_out()).c_str(), DesktopDir().c_str()), 0)
          << what << ": ran in " << read_out();
    }
  }
}

namespace {

BOOL CALLBACK CollectDialog(HWND w, LPARAM lp) {
  if (IsWindowVisible(w) && testsupport::ClassName(w) == L"#32770")
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

// The visible dialog window of the thread (a property sheet), or null.
HWND ThreadDialog() {
  std::vector<HWND> dialogs;
  EnumThreadWindows(GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
  return dialogs.empty() ? nullptr : dialogs.front();
}

BOOL CALLBACK CollectText(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(testsupport::WindowText(w));
  return TRUE;
}

// The position in menu of the item whose text, less its first "&", is text.
int PositionOf(HMENU menu, const std::wstring& text) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t buffer[260] = {};
    GetMenuStringW(menu, i, buffer, 260, MF_BYPOSITION);
    if (ui::StripFirstAmpersand(buffer) == text) return i;
  }
  return -1;
}

}  // namespace

// The context menu of a file of the top level (Apps key on it in the open
// tray menu) is that file's own: titled with its name, and its Properties
// show the Desktop's file (its folder and size), not a file of the same name
// in Documents.
TEST_F(DesktopFiles, TheContextMenuOfAFileIsItsOwn) {
  DesktopFixture fixture;
  const std::wstring name = L"pw dsk props.txt";
  wchar_t documents[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
  PutFile(DesktopDir() + L"\\" + name, "seventeen bytes !");
  PutFile(std::wstring(documents) + L"\\" + name, "four");
  struct Remove {
    std::wstring a, b;
    ~Remove() {
      DeleteFileW(a.c_str());
      DeleteFileW(b.c_str());
    }
  } remove{DesktopDir() + L"\\" + name, std::wstring(documents) + L"\\" + name};
  host_->Options.ShowDesktopFiles = true;
  E().BuildRootMenu();
  ui::TMenuItem* item = Find(name);
  ASSERT_NE(item, nullptr);
  const int position = item->MenuIndex();

  std::wstring title;
  bool chosen = false;
  std::vector<std::wstring> texts;
  enum class Stage { Onto, Menu, Dialog, Done } stage = Stage::Onto;
  auto step = [&] {
    switch (stage) {
      case Stage::Onto:
        if (!testsupport::FindOpenPopupMenu()) break;
        if (GetMenuState(host_->M->Handle(), position, MF_BYPOSITION) & MF_HILITE) {
          testsupport::SendMenuKey(VK_APPS);
          stage = Stage::Menu;
        } else {
          testsupport::SendMenuKey(VK_DOWN);
        }
        break;
      case Stage::Menu: {
        if (testsupport::OpenPopupMenus().size() != 2) break;
        HMENU menu = linkstest::InnermostOpenMenu();
        wchar_t first[260] = {};
        GetMenuStringW(menu, 0, first, 260, MF_BYPOSITION);
        title = first;
        const int at = PositionOf(menu, L"Properties");
        if (at < 0) {
          stage = Stage::Done;
        } else if (GetMenuState(menu, at, MF_BYPOSITION) & MF_HILITE) {
          testsupport::SendMenuKey(VK_RETURN);
          chosen = true;
          stage = Stage::Dialog;
        } else {
          testsupport::SendMenuKey(VK_DOWN);
        }
        break;
      }
      case Stage::Dialog:
        if (HWND dialog = ThreadDialog()) {
          EnumChildWindows(dialog, &CollectText, reinterpret_cast<LPARAM>(&texts));
          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          stage = Stage::Done;
        }
        break;
      case Stage::Done:
        if (testsupport::FindOpenPopupMenu()) testsupport::SendMenuKey(VK_ESCAPE);
        break;
    }
    return true;
  };
  testsupport::TimerScript script(std::vector<std::function<bool()>>(150, step), 80);
  E().TrackTrayMenu(50, 50);
  testsupport::WaitFor([&] { return stage == Stage::Done && !ThreadDialog(); }, 20000);
  EXPECT_EQ(title, name + L":") << "titled with the file's own name";
  EXPECT_TRUE(chosen) << "the file's menu has Properties";
  auto has = [&](const std::wstring& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  EXPECT_TRUE(has(DesktopDir())) << "its location is the Desktop";
  EXPECT_FALSE(has(documents)) << "not Documents";
  EXPECT_TRUE(has(L"17 bytes")) << "the size of the Desktop's file";
}

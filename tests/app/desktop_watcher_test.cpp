// The tray menu's top level follows the desktop while the program runs, on
// the real main form after start-up: folders made and removed in the
// Desktop's folder, the shell's own change notifications, bursts of changes
// and changes while the tray menu is open.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/DesktopWatcher.h"
#include "menu/TrayMenu.h"
#include "settings/options_support.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::wstring DesktopDir() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

class DesktopWatcherTest : public optionstest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    desktop_ = DesktopDir();
    ASSERT_FALSE(desktop_.empty());
    for (const auto& name : Made()) RemoveTree(desktop_ + L"\\" + name);
    Start();
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
    ASSERT_TRUE(W().Registered());
    // Whatever start-up itself stirred up settles: no state tells when the
    // shell has sent its last notice of it, so a quiet time.
    PumpMessages(300);
  }
  void TearDown() override {
    for (const auto& name : made_) RemoveTree(desktop_ + L"\\" + name);
    FormTest::TearDown();
  }
  // The names this fixture may leave on the desktop of an earlier, broken run.
  static std::vector<std::wstring> Made() {
    std::vector<std::wstring> names{L"pw desk watch", L"pw desk renamed"};
    for (int i = 0; i < 50; ++i) names.push_back(L"pw desk burst " + std::to_wstring(i));
    return names;
  }
  TDesktopWatcher& W() { return *form_->DesktopWatcher; }
  std::wstring MakeDesktopFolder(const std::wstring& name) {
    made_.push_back(name);
    std::wstring path = desktop_ + L"\\" + name;
    EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << ui::ToUtf8(path);
    return path;
  }
  std::vector<std::wstring> RootCaptions() const {
    std::vector<std::wstring> captions;
    ui::TMenuItem* root = form_->M->Items();
    for (int i = 0; i < root->Count(); ++i) captions.push_back(root->Item(i)->Caption());
    return captions;
  }
  bool InRoot(const std::wstring& caption) const {
    auto c = RootCaptions();
    return std::find(c.begin(), c.end(), caption) != c.end();
  }
  // Waits until nothing has been rebuilt for a while.
  void Settle() {
    int before;
    do {
      before = W().Rebuilds();
      // A quiet time: what "nothing more is rebuilt" means.
      PumpMessages(400);
    } while (W().Rebuilds() != before);
  }

  std::wstring desktop_;
  std::vector<std::wstring> made_;
};

// A folder made in the Desktop's folder by a program that tells the shell
// nothing (as from outside Windows) shows in the top level within 2 s, and
// leaves it within 2 s once removed; so does a rename.
TEST_F(DesktopWatcherTest, AFolderMadeAndRemovedOnTheDesktopComesAndGoesInTheTopLevel) {
  auto watched = W().WatchedFolders();
  EXPECT_NE(std::find_if(watched.begin(), watched.end(),
                         [&](const std::wstring& d) {
                           return CompareStringOrdinal(d.c_str(), -1, desktop_.c_str(), -1, TRUE) == CSTR_EQUAL;
                         }),
            watched.end());
  ASSERT_FALSE(InRoot(L"pw desk watch"));
  size_t before = RootCaptions().size();
  std::wstring path = MakeDesktopFolder(L"pw desk watch");
  EXPECT_TRUE(WaitFor([&] { return InRoot(L"pw desk watch"); }, 2000));
  EXPECT_EQ(RootCaptions().size(), before + 1);

  made_.push_back(L"pw desk renamed");
  ASSERT_TRUE(MoveFileW(path.c_str(), (desktop_ + L"\\pw desk renamed").c_str()));
  EXPECT_TRUE(WaitFor([&] { return InRoot(L"pw desk renamed") && !InRoot(L"pw desk watch"); }, 2000));

  ASSERT_TRUE(RemoveDirectoryW((desktop_ + L"\\pw desk renamed").c_str()));
  EXPECT_TRUE(WaitFor([&] { return !InRoot(L"pw desk renamed"); }, 2000));
  EXPECT_EQ(RootCaptions().size(), before);
  EXPECT_TRUE(errors_.Messages().empty());
}

// Fifty changes in a row give one rebuild or a few, not one each, and the
// last of them is shown.
TEST_F(DesktopWatcherTest, ABurstOfChangesGivesFewRebuilds) {
  int before = W().Rebuilds();
  for (int i = 0; i < 50; ++i) MakeDesktopFolder(L"pw desk burst " + std::to_wstring(i));
  Settle();
  int rebuilds = W().Rebuilds() - before;
  EXPECT_GE(rebuilds, 1);
  EXPECT_LE(rebuilds, 5);
  auto captions = RootCaptions();
  EXPECT_EQ(std::count_if(captions.begin(), captions.end(),
                          [](const std::wstring& c) { return c.rfind(L"pw desk burst ", 0) == 0; }),
            50);
}

// With the tray menu open, a change rebuilds nothing under it: the items on
// screen stay alive and as they were, and one rebuild follows its closing,
// however many changes came meanwhile.
TEST_F(DesktopWatcherTest, ChangesWhileTheTrayMenuIsOpenRebuildOnceAfterItCloses) {
  std::vector<ui::TMenuItem*> shown;
  for (int i = 0; i < form_->M->Items()->Count(); ++i) shown.push_back(form_->M->Items()->Item(i));
  auto unchanged = [&] {
    if (form_->M->Items()->Count() != static_cast<int>(shown.size())) return false;
    for (size_t i = 0; i < shown.size(); ++i)
      if (form_->M->Items()->Item(static_cast<int>(i)) != shown[i]) return false;
    return true;
  };
  int before = W().Rebuilds();
  bool open_seen = false, unchanged_while_open = false;
  int rebuilds_while_open = -1;
  TimerScript script({
                         [&] {
                           open_seen = FindOpenPopupMenu() != nullptr && form_->TrayMenu->TrayMenuOpen();
                           MakeDesktopFolder(L"pw desk watch");
                           return true;
                         },
                         [&] {
                           MakeDesktopFolder(L"pw desk burst 0");
                           return true;
                         },
                         [&] {
                           SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSH, desktop_.c_str(), nullptr);
                           return true;
                         },
                         [&] { return true; },
                         [&] {
                           rebuilds_while_open = W().Rebuilds() - before;
                           unchanged_while_open = unchanged() && !InRoot(L"pw desk watch");
                           SendMenuKey(VK_ESCAPE);
                           return true;
                         },
                     },
                     300);
  form_->TrayMenu->TrackTrayMenu(100, 100);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(open_seen);
  EXPECT_EQ(rebuilds_while_open, 0);
  EXPECT_TRUE(unchanged_while_open);
  EXPECT_EQ(W().Rebuilds() - before, 1);
  EXPECT_TRUE(InRoot(L"pw desk watch"));
  EXPECT_TRUE(InRoot(L"pw desk burst 0"));
  Settle();
  EXPECT_EQ(W().Rebuilds() - before, 1) << "nothing more was left waiting";
}

// The shell's own notifications reach the registration: one rebuild for a
// change of the top level, none for a change deeper down. The paths named
// need not exist, so the folder watchers see nothing of these.
TEST_F(DesktopWatcherTest, TheShellsNotificationsOfTheTopLevelRebuildIt) {
  TempDir elsewhere(L"pwdeskw");
  struct Case {
    const char* what;
    LONG event;
    std::wstring path;
    int rebuilds;
  } cases[] = {
      {"a folder made on the desktop", SHCNE_MKDIR, desktop_ + L"\\pw desk notified", 1},
      {"an item deleted from the desktop", SHCNE_DELETE, desktop_ + L"\\pw desk gone.txt", 1},
      {"the desktop's folder updated", SHCNE_UPDATEDIR, desktop_, 1},
      {"a drive added", SHCNE_DRIVEADD, L"Z:\\", 1},
      {"media removed", SHCNE_MEDIAREMOVED, L"Z:\\", 1},
      {"a folder made elsewhere", SHCNE_MKDIR, elsewhere / L"deep", 0},
      {"a folder made in a desktop folder", SHCNE_MKDIR, desktop_ + L"\\pw desk watch\\inner", 0},
  };
  for (const auto& c : cases) {
    int before = W().Rebuilds();
    SHChangeNotify(c.event, SHCNF_PATHW | SHCNF_FLUSH, c.path.c_str(), nullptr);
    Settle();
    EXPECT_EQ(W().Rebuilds() - before, c.rebuilds) << c.what;
  }
  // The Desktop itself, by its list.
  ui::CoTaskMem<ITEMIDLIST> desktop;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop.put()), S_OK);
  int before = W().Rebuilds();
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSH, desktop.get(), nullptr);
  Settle();
  EXPECT_EQ(W().Rebuilds() - before, 1);
}

// Once stopped, nothing is heard of the desktop any more; the form going
// (which stops the watcher first) leaves no rebuild behind.
TEST_F(DesktopWatcherTest, AStoppedWatcherRebuildsNothing) {
  W().Stop();
  EXPECT_FALSE(W().Registered());
  EXPECT_TRUE(W().WatchedFolders().empty());
  int before = W().Rebuilds();
  MakeDesktopFolder(L"pw desk watch");
  SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW | SHCNF_FLUSH, (desktop_ + L"\\pw desk watch").c_str(), nullptr);
  // Time for a rebuild to come, if it did: it must not.
  PumpMessages(600);
  EXPECT_EQ(W().Rebuilds(), before);
  EXPECT_FALSE(InRoot(L"pw desk watch"));
  // Started again, it reads the desktop at its next change.
  W().Start();
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSH, desktop_.c_str(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return InRoot(L"pw desk watch"); }, 2000));
}

}  // namespace

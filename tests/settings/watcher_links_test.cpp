// The links folder watcher in the main form: changes made from outside the
// program reach the Links page and the Links submenu, a burst ends with both
// showing the folder as it is, the open tray menu is never pulled from under
// the user, and a stopped watcher refreshes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "settings/watcher_fixture.h"

using namespace testsupport;
using namespace watchtest;

namespace {

std::vector<std::wstring> V(std::initializer_list<const wchar_t*> names) {
  std::vector<std::wstring> v;
  for (auto n : names) v.emplace_back(n);
  return v;
}

// Whether one of the open popup windows shows menu (their order is Wine's).
bool ShowsMenu(const std::vector<HWND>& popups, HMENU menu) {
  for (HWND p : popups)
    if (PopupMenuHandle(p) == menu) return true;
  return false;
}

}  // namespace

TEST_F(WatcherFormTest, EachOutsideChangeRefreshesPageAndSubmenu) {
  std::wstring doc1 = fixture_.MakeFile(L"one.txt");
  std::wstring doc2 = fixture_.MakeFile(L"two.txt");
  std::wstring doc3 = fixture_.MakeFile(L"three.txt");
  EXPECT_TRUE(Page().empty());
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::wstring> expected;
  } steps[] = {
      {"create", [&] { ASSERT_TRUE(WriteLink(Link(L"Alpha"), doc1)); }, V({L"Alpha"})},
      {"create another", [&] { ASSERT_TRUE(WriteLink(Link(L"Beta"), doc2)); }, V({L"Alpha", L"Beta"})},
      {"rename", [&] { ASSERT_TRUE(MoveFileW(Link(L"Alpha").c_str(), Link(L"Gamma").c_str())); },
       V({L"Beta", L"Gamma"})},
      {"delete", [&] { ASSERT_TRUE(DeleteFileW(Link(L"Beta").c_str())); }, V({L"Gamma"})},
      {"copy in", [&] { ASSERT_TRUE(CopyFileW(Link(L"Gamma").c_str(), Link(L"Delta").c_str(), TRUE)); },
       V({L"Delta", L"Gamma"})},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_TRUE(WaitFor([&] { return Page() == s.expected && Submenu() == s.expected; }))
        << "page " << Show(Page()) << " submenu " << Show(Submenu());
    EXPECT_EQ(SubmenuWindowsTexts(), s.expected);
  }
  // Rewriting a link (a new target) refreshes its Target column.
  EXPECT_NE(PageTarget(L"Gamma"), doc3);
  ASSERT_TRUE(WriteLink(Link(L"Gamma"), doc3));
  EXPECT_TRUE(WaitFor([&] { return PageTarget(L"Gamma") == doc3; })) << ui::ToUtf8(PageTarget(L"Gamma"));
  EXPECT_TRUE(errors_.Messages().empty());
}

// The page and the submenu list the same links: hidden, system and read-only
// ones too, in the same order.
TEST_F(WatcherFormTest, PageAndSubmenuListTheSameLinksWhateverTheirAttributes) {
  std::wstring doc = fixture_.MakeFile(L"doc.txt");
  struct Case {
    const wchar_t* name;
    DWORD attributes;
  } cases[] = {
      {L"plain", FILE_ATTRIBUTE_NORMAL},
      {L"hidden", FILE_ATTRIBUTE_HIDDEN},
      {L"system", FILE_ATTRIBUTE_SYSTEM},
      {L"read-only", FILE_ATTRIBUTE_READONLY},
      {L"all three", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteLink(Link(c.name), doc)) << ui::ToUtf8(c.name);
    ASSERT_TRUE(SetFileAttributesW(Link(c.name).c_str(), c.attributes)) << ui::ToUtf8(c.name);
  }
  // A last plain link after the attributes are set: the refresh it brings
  // lists the folder as it now is.
  ASSERT_TRUE(WriteLink(Link(L"last"), doc));
  const auto expected = V({L"all three", L"hidden", L"last", L"plain", L"read-only", L"system"});
  EXPECT_TRUE(WaitFor([&] { return Page() == expected && Submenu() == expected; }))
      << "page " << Show(Page()) << " submenu " << Show(Submenu());
  EXPECT_EQ(SubmenuWindowsTexts(), expected);
  EXPECT_TRUE(errors_.Messages().empty());
}

// A thousand changes from another thread while the user-interface thread
// keeps handling messages: both views end up showing exactly the folder.
TEST_F(WatcherFormTest, ABurstOfAThousandChangesEndsShowingTheFolder) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  std::wstring templ = fixture_ / L"template.lnk";
  ASSERT_TRUE(WriteLink(templ, target));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The program may be reading a link at the moment (a sharing
    // violation): each change is retried until it is made.
    auto retry = [](auto op) {
      for (int attempt = 0; attempt < 200 && !op(); ++attempt) Sleep(1);
    };
    // 400 copies in, 300 renamed, 300 deleted: 1,000 changes, 100 left.
    for (int i = 0; i < 400; ++i)
      retry([&] { return CopyFileW(templ.c_str(), Link(L"L" + std::to_wstring(i)).c_str(), FALSE) != FALSE; });
    for (int i = 0; i < 300; ++i)
      retry([&] {
        return MoveFileW(Link(L"L" + std::to_wstring(i)).c_str(), Link(L"R" + std::to_wstring(i)).c_str()) != FALSE;
      });
    for (int i = 0; i < 300; ++i) retry([&] { return DeleteFileW(Link(L"R" + std::to_wstring(i)).c_str()) != FALSE; });
    done = true;
  });
  WaitFor([&] { return done.load(); }, 120000);
  writer.join();
  ASSERT_EQ(FolderLinks(links_).size(), 100u);
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder(); }, 30000))
      << "page " << Page().size() << " submenu " << Submenu().size();
  EXPECT_NE(form_->Watcher->LinksWatcher(), nullptr) << "a watcher is still armed";
  // And the next change is still seen.
  ASSERT_TRUE(DeleteFileW(Link(L"L399").c_str()));
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 99; }, 30000));
}

// A change while the tray menu is open with the Links submenu showing: the
// page is refilled at once, the open submenu keeps its living items, and the
// submenu is rebuilt once the menu has closed.
TEST_F(WatcherFormTest, ChangeWhileTheLinksSubmenuIsOpenWaitsForTheMenuToClose) {
  std::wstring doc = fixture_.MakeFile(L"doc.txt");
  ASSERT_TRUE(WriteLink(Link(L"Before"), doc));
  ASSERT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 1; }));
  HMENU links_menu = form_->MenuItemLinks->Handle();
  std::string diag;
  bool submenu_open = false, page_refilled = false, submenu_alive = false, menu_unchanged = false;
  TimerScript script({
      [] { SendMenuKey(VK_UP); return true; },  // Exit
      [] { SendMenuKey(VK_UP); return true; },  // Settings
      [] { SendMenuKey(VK_UP); return true; },  // Links
      [] { SendMenuKey(VK_RIGHT); return true; },
      [&] {
        auto popups = OpenPopupMenus();
        submenu_open = ShowsMenu(popups, links_menu);
        for (HWND p : popups) diag += std::to_string(reinterpret_cast<uintptr_t>(PopupMenuHandle(p))) + " ";
        diag += "links " + std::to_string(reinterpret_cast<uintptr_t>(links_menu));
        WriteLink(Link(L"During"), doc);
        return true;
      },
      [&] { return true; },  // the hand-over runs inside the menu loop
      [&] {
        page_refilled = Page() == V({L"Before", L"During"});
        auto popups = OpenPopupMenus();
        submenu_alive = ShowsMenu(popups, links_menu) && IsMenu(links_menu);
        menu_unchanged = SubmenuWindowsTexts() == V({L"Before"});
        // Moving the selection repaints the open items: they must be alive.
        SendMenuKey(VK_DOWN);
        SendMenuKey(VK_UP);
        SaveScreenshot(L"watcher-change-with-links-submenu-open");
        return true;
      },
      [] { EndMenu(); return true; },
  });
  POINT at{300, 200};
  form_->TrayIconMouseUp(form_->TrayIcon, ui::TMouseButton::Left, ui::TShiftState{}, at.x, at.y);
  EXPECT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
  EXPECT_TRUE(submenu_open) << diag;
  EXPECT_TRUE(page_refilled) << Show(Page());
  EXPECT_TRUE(submenu_alive);
  EXPECT_TRUE(menu_unchanged) << Show(SubmenuWindowsTexts());
  // Closed now: the rebuild has run.
  EXPECT_TRUE(WaitFor([&] { return Submenu() == V({L"Before", L"During"}); })) << Show(Submenu());
  EXPECT_EQ(SubmenuWindowsTexts(), V({L"Before", L"During"}));
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(WatcherFormTest, AStoppedWatcherRefreshesNothingAndARestartedOneDoes) {
  std::wstring doc = fixture_.MakeFile(L"doc.txt");
  RefillCounter refills(*form_);
  ASSERT_TRUE(form_->Watcher->StopLinksWatcher());
  EXPECT_EQ(form_->Watcher->LinksWatcher(), nullptr);
  // A watch of the test's own: the change it sees is one a running watcher
  // would have seen at the same moment and handed over since.
  ui::UniqueChangeNotification own(FindFirstChangeNotificationW(links_.c_str(), FALSE, kLinksNotifyFilter.Flags()));
  ASSERT_NE(own.get(), INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteLink(Link(L"Unseen"), doc));
  ASSERT_EQ(WaitForSingleObject(own.get(), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(WaitPostedHandled());
  EXPECT_TRUE(Page().empty());
  EXPECT_TRUE(Submenu().empty());
  form_->Watcher->StartLinksWatcher();
  ASSERT_NE(form_->Watcher->LinksWatcher(), nullptr);
  ASSERT_TRUE(WriteLink(Link(L"Seen"), doc));
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 2; })) << Show(Page());
  EXPECT_EQ(refills.Count(), 1) << "the restarted watcher's report of the second link, and nothing of the first";
}

// Starting a watcher replaces the one before it: the replaced thread ends
// without a report, and the new one reports the next change.
TEST_F(WatcherFormTest, RestartingReplacesTheWatcherWithoutAReportOfTheOldOne) {
  std::wstring doc = fixture_.MakeFile(L"doc.txt");
  ui::UniqueKernelHandle first = form_->Watcher->LinksWatcher()->DuplicateThreadHandle();
  form_->Watcher->StartLinksWatcher();
  TFileChangeThread* second = form_->Watcher->LinksWatcher();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(ui::TThread::WaitForThread(first.get(), 5000));
  EXPECT_EQ(form_->Watcher->LinksWatcher(), second) << "the replaced watcher raised its handler";
  ASSERT_TRUE(WriteLink(Link(L"Once"), doc));
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 1; }));
  EXPECT_NE(form_->Watcher->LinksWatcher(), second) << "the new watcher reported and was replaced";
}

// The links folder deleted while it is watched: the program goes on, the
// folder is made again, and what is put into it later is shown.
TEST_F(WatcherFormTest, LinksFolderDeletedWhileWatchedLeavesTheProgramRunning) {
  std::wstring doc = fixture_.MakeFile(L"doc.txt");
  ASSERT_TRUE(WriteLink(Link(L"Gone"), doc));
  ASSERT_TRUE(WaitFor([&] { return Page().size() == 1; }));
  RefillCounter refills(*form_);
  RemoveTree(links_);
  // The refill after the removal has run, and what it posted has been handled.
  EXPECT_TRUE(refills.WaitPast(0));
  EXPECT_TRUE(WaitFor([&] { return Page().empty(); })) << Show(Page());
  EXPECT_TRUE(WaitPostedHandled());
  EXPECT_TRUE(errors_.Messages().empty());
  // A refill makes the folder again (GetLinksDir creates it when missing).
  form_->LinksPage->FillLinksList();
  EXPECT_NE(GetFileAttributesW(links_.c_str()), INVALID_FILE_ATTRIBUTES);
  form_->Watcher->StartLinksWatcher();
  ASSERT_TRUE(WriteLink(Link(L"Back"), doc));
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page() == V({L"Back"}); })) << Show(Page());
}

TEST_F(WatcherFormTest, ScreenshotOfTheLinksPageAfterAChange) {
  std::wstring doc = fixture_.MakeFile(L"Quarterly report.txt");
  ui::Application().Minimize();  // as the message loop leaves it at start
  form_->MenuItemSettingsClick(form_->MenuItemSettings);
  ASSERT_TRUE(IsWindowVisible(form_->Handle()));
  ASSERT_TRUE(WriteLink(Link(L"Quarterly report"), doc));
  ASSERT_TRUE(WaitFor([&] { return Page() == V({L"Quarterly report"}); }));
  EXPECT_TRUE(WaitPainted(form_->LinksPage->ListView->Handle()));
  EXPECT_FALSE(SaveScreenshot(L"watcher-links-page-after-change").empty());
  ui::Application().Minimize();
}

// A file where the links folder should be: nothing can watch it, so the
// folder is tried again on a timer; once a folder is back, the next try
// watches it and both views show what it holds.
TEST_F(WatcherFormTest, AFolderThatCannotBeWatchedIsTriedAgainUntilItCan) {
  std::wstring doc = fixture_.MakeFile(L"doc.txt");
  ASSERT_TRUE(form_->Watcher->StopLinksWatcher());
  ASSERT_TRUE(RemoveTree(links_));
  HANDLE f = CreateFileW(links_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  form_->Watcher->StartLinksWatcher();
  EXPECT_EQ(form_->Watcher->LinksWatcher(), nullptr);
  EXPECT_TRUE(form_->Watcher->LinksWatcherRetrying());
  // Two tries while the file is there (the retry timer's ticks).
  EXPECT_TRUE(
      WaitDispatched([](const MSG& m) { return m.message == WM_TIMER && ClassName(m.hwnd) == L"PathwickTimer"; }, 2));
  EXPECT_EQ(form_->Watcher->LinksWatcher(), nullptr);
  EXPECT_TRUE(form_->Watcher->LinksWatcherRetrying());

  ASSERT_TRUE(DeleteFileW(links_.c_str()));
  ASSERT_TRUE(CreateDirectoryW(links_.c_str(), nullptr));
  ASSERT_TRUE(WriteLink(Link(L"Found"), doc));
  EXPECT_TRUE(WaitFor([&] { return Page() == V({L"Found"}) && Submenu() == V({L"Found"}); }, 2500))
      << Show(Page()) << " " << Show(Submenu());
  EXPECT_NE(form_->Watcher->LinksWatcher(), nullptr);
  EXPECT_FALSE(form_->Watcher->LinksWatcherRetrying());
  // Watched again: the next change comes through the watcher.
  ASSERT_TRUE(WriteLink(Link(L"Next"), doc));
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 2; })) << Show(Page());
  EXPECT_TRUE(errors_.Messages().empty());
}

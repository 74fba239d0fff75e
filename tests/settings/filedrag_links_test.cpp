// Drops on the Links page's list view make shortcuts in the links folder,
// which the watcher then brings to the page and the submenu.
#include <gtest/gtest.h>

#include "settings/LinksPage.h"
#include "settings/FileDrag.h"
#include "settings/filedrag_support.h"
#include "settings/watcher_fixture.h"
#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"

using namespace testsupport;
using namespace watchtest;

namespace {

std::vector<std::wstring> V(std::initializer_list<std::wstring> names) { return names; }

// A component owned by the drop target, which says when it goes: the drop
// target destroys what it owns as it goes itself.
struct GoneProbe : ui::TComponent {
  GoneProbe(ui::TComponent* owner, bool& gone) : ui::TComponent(owner), gone_(gone) {}
  ~GoneProbe() override { gone_ = true; }
  bool& gone_;
};

}  // namespace

TEST_F(WatcherFormTest, StartUpAttachesTheDropTargetToTheListView) {
  TFileDrag* drag = form_->LinksPage->FileDrag();
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Owner(), form_->LinksPage->ListView);
  EXPECT_EQ(drag->WindowHandle(), form_->LinksPage->ListView->Handle());
  EXPECT_TRUE(drag->EnableDrop());
  EXPECT_TRUE(GetWindowLongPtrW(form_->LinksPage->ListView->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(GetWindowLongPtrW(form_->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "only the list view";
}

TEST_F(WatcherFormTest, DroppingADottedFileMakesItsShortcut) {
  std::wstring file = fixture_.MakeFile(L"Docs\\Report.final.doc", "report");
  DropFiles(form_->LinksPage->ListView->Handle(), {file});
  TFileDrag* drag = form_->LinksPage->FileDrag();
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->NameOnly(), V({L"Report.final.doc"}));
  EXPECT_EQ(drag->Extension(), V({L"final.doc"}));
  std::wstring link = Link(L"Report.final");
  ASSERT_NE(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES) << "written before the drop returns";
  EXPECT_EQ(GetShortcutTarget(link), file);
  EXPECT_EQ(LinkDescription(link), L"Report.final");
  EXPECT_TRUE(WaitFor([&] { return Page() == V({L"Report.final"}) && Submenu() == V({L"Report.final"}); }));
}

TEST_F(WatcherFormTest, DroppingSeveralItemsMakesOneShortcutEachInOrder) {
  std::wstring a = fixture_.MakeFile(L"a\\Charlie.txt");
  std::wstring b = fixture_.MakeFile(L"b\\Alpha.doc");
  std::wstring folder = fixture_.MakeDir(L"c\\Bravo.Folder");
  std::wstring plain = fixture_.MakeFile(L"d\\Readme");
  std::wstring unicode = fixture_.MakeFile(L"e\\\u65E5\u672C\u8A9E \u00E9t\u00E9.txt");
  DropFiles(form_->LinksPage->ListView->Handle(), {a, b, folder, plain, unicode});
  ASSERT_NE(form_->LinksPage->FileDrag(), nullptr);
  EXPECT_EQ(form_->LinksPage->FileDrag()->FileCount(), 5);
  struct Expect {
    std::wstring name, target;
  } expected[] = {{L"Charlie", a}, {L"Alpha", b}, {L"Bravo", folder}, {L"Readme", plain},
                  {L"\u65E5\u672C\u8A9E \u00E9t\u00E9", unicode}};
  for (const auto& e : expected) {
    SCOPED_TRACE(ui::ToUtf8(e.name));
    EXPECT_EQ(GetShortcutTarget(Link(e.name)), e.target);
    EXPECT_EQ(LinkDescription(Link(e.name)), e.name);
  }
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 5; }))
      << Show(Page()) << " / " << Show(Submenu());
}

// A taken name never replaces the shortcut that has it; the same file
// dropped twice, and two files that differ only in their extension, get
// numbered names.
TEST_F(WatcherFormTest, ATakenNameGetsAFreeOneAndTheOldShortcutStays) {
  std::wstring old_target = fixture_.MakeFile(L"old\\Report.pdf");
  ASSERT_TRUE(WriteLink(Link(L"Report"), old_target));
  std::wstring doc = fixture_.MakeFile(L"new\\Report.doc");
  std::wstring txt = fixture_.MakeFile(L"new\\Report.txt");
  DropFiles(form_->LinksPage->ListView->Handle(), {doc, txt});
  DropFiles(form_->LinksPage->ListView->Handle(), {doc});
  EXPECT_EQ(GetShortcutTarget(Link(L"Report")), old_target);
  EXPECT_EQ(GetShortcutTarget(Link(L"Report (2)")), doc);
  EXPECT_EQ(GetShortcutTarget(Link(L"Report (3)")), txt);
  EXPECT_EQ(GetShortcutTarget(Link(L"Report (4)")), doc);
  EXPECT_TRUE(WaitFor([&] { return ShowsFolder() && Page().size() == 4; })) << Show(Page());
}

TEST_F(WatcherFormTest, AShortcutOfTheLinksFolderDroppedBackCreatesNothing) {
  std::wstring doc = fixture_.MakeFile(L"x\\Mine.txt");
  ASSERT_TRUE(WriteLink(Link(L"Mine"), doc));
  ASSERT_TRUE(WaitFor([&] { return Page().size() == 1; }));
  DropFiles(form_->LinksPage->ListView->Handle(), {Link(L"Mine")});
  // The drop is handled when the message returns; what it posted is handled too.
  EXPECT_TRUE(WaitPostedHandled());
  EXPECT_EQ(FolderLinks(links_), V({L"Mine"}));
  EXPECT_EQ(GetShortcutTarget(Link(L"Mine")), doc) << "the link is untouched, it does not point at itself";
}

TEST_F(WatcherFormTest, DestroyingTheFormLeavesNoDropTargetBehind) {
  TFileDrag* drag = form_->LinksPage->FileDrag();
  ASSERT_NE(drag, nullptr);
  bool gone = false;
  new GoneProbe(drag, gone);
  HWND list = form_->LinksPage->ListView->Handle();
  form_.reset();  // list view, its window and the drop target go together
  EXPECT_TRUE(gone);
  EXPECT_FALSE(IsWindow(list));
  ui::Application().SetMainForm(nullptr);
}

// A dropped item whose link would carry a device's name gets none (writing
// "COM1.lnk" would open the serial port); the drop says so, and the other
// items of the drop get theirs.
TEST_F(WatcherFormTest, DroppedItemsNamedLikeDevicesGetNoLinkAndTheDropSaysWhy) {
  std::wstring plain = fixture_.MakeFile(L"Docs\\Plain.txt", "p");
  std::wstring serial = fixture_ / L"Docs\\COM1.txt";
  std::wstring printer = fixture_ / L"Docs\\lpt2.log.txt";
  DropFiles(form_->LinksPage->ListView->Handle(), {serial, plain, printer});
  EXPECT_EQ(FolderLinks(links_), V({L"Plain"}));
  EXPECT_EQ(errors_.Messages(),
            V({L"No link was made for \"COM1.txt\", \"lpt2.log.txt\": a link of that name would be the name of a "
               L"device on Windows."}));
  EXPECT_EQ(GetFileAttributesW(VerbatimPath(links_ + L"\\COM1.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A shortcut that cannot be written is told, with the system's reason; the
// other items of the drop are still made. Here a file has taken the links
// folder's name, so no link can be written into it.
TEST_F(WatcherFormTest, ALinkThatCannotBeWrittenIsTold) {
  form_->Watcher->StopLinksWatcher();
  std::wstring plain = fixture_.MakeFile(L"Docs\\Plain.txt", "p");
  const std::wstring aside = links_ + L".aside";
  ASSERT_TRUE(MoveFileExW(links_.c_str(), aside.c_str(), 0));
  HANDLE file = CreateFileW(links_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "a file in the folder's place";
  CloseHandle(file);
  DropFiles(form_->LinksPage->ListView->Handle(), {plain});
  DeleteFileW(links_.c_str());
  ASSERT_TRUE(MoveFileExW(aside.c_str(), links_.c_str(), 0));
  ASSERT_EQ(errors_.Messages().size(), 1u);
  EXPECT_EQ(errors_.Messages()[0].rfind(L"No link could be written for \"Plain.txt\": ", 0), 0u)
      << ui::ToUtf8(errors_.Messages()[0]);
  EXPECT_TRUE(FolderLinks(links_).empty());
}

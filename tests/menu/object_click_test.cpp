// MenuItemObjectClick runs the default command of the object's context menu,
// asked of the item's own folder with the item's relative list. The folder
// and context menu here are the test's own, so the command that ran is seen.
#include "shell/context_stubs.h"
#include "menu_fixture.h"

using namespace menutest;
using contexttest::StubContextMenu;
using contexttest::StubFolder;

class ObjectClick : public MenuEngineTest {};

TEST_F(ObjectClick, RunsTheDefaultCommandOfTheItemsOwnFolder) {
  // "Explore" (offset 0), "Open" (offset 1, the default) and "Delete".
  StubContextMenu menu({L"Explore", L"Open", L"Delete"}, 1);
  StubFolder folder(&menu);
  testsupport::TempDir dir;
  dir.MakeFile(L"doc.txt");
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  ASSERT_EQ(f->Count(), 1);
  auto* file = dynamic_cast<TShellObjectItem*>(f->Item(0));
  ASSERT_NE(file, nullptr);
  file->ShellFolder = &folder;  // the shell's own default verb on a file starts nothing under Wine

  // Through the path a chosen item takes: WM_COMMAND with its identifier.
  SendMessageW(host_->Handle(), WM_COMMAND, MAKEWPARAM(file->Command(), 0), 0);
  file->ShellFolder = nullptr;  // the folder lives on this test's stack
  ASSERT_EQ(menu.invoked.size(), 1u);
  EXPECT_EQ(menu.invoked[0], 1) << "the default item, \"Open\"";
  ASSERT_EQ(folder.asked.size(), 1u);
  EXPECT_EQ(folder.asked[0], file->RelativeIdList.get()) << "asked with the item's own relative list";
}

TEST_F(ObjectClick, ItemsWithoutAnObjectDoNothing) {
  testsupport::TempDir dir;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  ui::TMenuItem* empty = f->Item(0);
  ASSERT_EQ(empty->Caption(), L"Empty...");
  testsupport::ErrorCapture errors;
  SendMessageW(host_->Handle(), WM_COMMAND, MAKEWPARAM(empty->Command(), 0), 0);
  host_->MenuItemObjectClick(host_->MenuItemSettings);  // not a shell object
  EXPECT_TRUE(errors.Messages().empty());
}

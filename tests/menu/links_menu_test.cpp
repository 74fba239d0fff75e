// The Links submenu: built from the links folder beside the executable, with
// the real shell's icons, clicks through the host window's WM_COMMAND, and the
// rebuild that waits while the tray menu is open.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "menu/links_fixture.h"
#include "menu/TrayMenu.h"

using namespace linkstest;
using namespace testsupport;

namespace {

// Captions come back in menu order, so comparing the result with a list checks the number and
// order of the items as well as their text. It is a snapshot: after a rebuild, call it again.
std::vector<std::wstring> LinkCaptions(menutest::TestMenuHost* form) {
  std::vector<std::wstring> out;
  for (int i = 0; i < form->MenuItemLinks->Count(); ++i) out.push_back(form->MenuItemLinks->Item(i)->Caption());
  return out;
}

// SetUp has already built the submenu once on an empty folder, so a test that writes links must
// call BuildLinksMenu again before it looks at the items.
class LinksMenuTest : public LinksMenuHostTest {};

TEST_F(LinksMenuTest, EmptyFolderGivesTheSingleEmptyItem) {
  ASSERT_EQ(LinkCaptions(Form()), std::vector<std::wstring>{L"Empty..."});
  ui::TMenuItem* item = Form()->MenuItemLinks->Item(0);
  EXPECT_EQ(IconOf(item), -100);
  EXPECT_EQ(KindName(item), L"dummy");
  // The placeholder can be highlighted like a link, but it has no handler for a click to run.
  EXPECT_TRUE(item->Enabled());
  EXPECT_FALSE(item->OnClick);
  // Only folders and unreadable files: still "Empty..." for the folder.
  CreateDirectoryW(LinkPath(L"Folder.lnk").c_str(), nullptr);
  // The directory has the right extension but is no file, and this file has the wrong extension;
  // neither may become an item.
  WriteBytes(LinkPath(L"notes.txt"), "x");
  E().BuildLinksMenu();
  EXPECT_EQ(LinkCaptions(Form()), std::vector<std::wstring>{L"Empty..."});
}

TEST_F(LinksMenuTest, SortedWithoutCaseHiddenAndSystemLinksIncludedCorruptOnesToo) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  for (const wchar_t* name : {L"b.lnk", L"A.lnk", L"C.LNK", L"hidden.lnk", L"system.lnk"})
    ASSERT_TRUE(WriteLink(LinkPath(name), {target}));
  SetFileAttributesW(LinkPath(L"hidden.lnk").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(LinkPath(L"system.lnk").c_str(), FILE_ATTRIBUTE_SYSTEM);
  WriteBytes(LinkPath(L"corrupt.lnk"), "this is not a shortcut");
  WriteBytes(LinkPath(L"empty.lnk"), "");
  // The explicit length of 8 keeps the embedded zeros; built from the literal alone, the string
  // would end after its first byte.
  WriteBytes(LinkPath(L"truncated.lnk"), std::string("\x4c\0\0\0\x01\x14\x02\0", 8));
  CreateDirectoryW(LinkPath(L"Folder.lnk").c_str(), nullptr);

  E().BuildLinksMenu();
  // Ignoring case puts b between A and C, where a plain comparison of character codes would give
  // A, C, b. The extension is dropped in either case, so C.LNK shows as C, and the directory
  // Folder.lnk is absent.
  EXPECT_EQ(LinkCaptions(Form()), (std::vector<std::wstring>{L"A", L"b", L"C", L"corrupt", L"empty", L"hidden",
                                                              L"system", L"truncated"}));
  for (int i = 0; i < Form()->MenuItemLinks->Count(); ++i) {
    ui::TMenuItem* item = Form()->MenuItemLinks->Item(i);
    EXPECT_EQ(KindName(item), L"FileItem");
    EXPECT_TRUE(item->OnClick);
    EXPECT_TRUE(item->Enabled());
    EXPECT_FALSE(item->Checked());
  }
  // Building the menu reports nothing about the three files that are not valid shortcuts.
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(LinksMenuTest, IconIndexesOnlyWithShowIconsAndClampedToTheImageList) {
  std::wstring target = fixture_.MakeFile(L"target.txt");
  ASSERT_TRUE(WriteLink(LinkPath(L"one.lnk"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"two.lnk"), {fixture_.Path()}));
  WriteBytes(LinkPath(L"broken.lnk"), "garbage");

  host_->Options.ShowIcons = true;
  E().BuildLinksMenu();
  int images = ImageList_GetImageCount(Form()->ImageList);
  ASSERT_GT(images, 0);
  // The loops below index items 0 to 2, so the test must stop here if the count differs.
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    ui::TMenuItem* item = Form()->MenuItemLinks->Item(i);
    EXPECT_GE(IconOf(item), 0) << ui::ToUtf8(item->Caption());
    EXPECT_LT(IconOf(item), images);
    EXPECT_EQ(OpenIconOf(item), static_cast<WORD>(IconOf(item)));
  }

  // The option takes effect when items are built, hence another rebuild before the indexes are
  // read; both are then 0, not negative.
  host_->Options.ShowIcons = false;
  E().BuildLinksMenu();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(IconOf(Form()->MenuItemLinks->Item(i)), 0);
    EXPECT_EQ(OpenIconOf(Form()->MenuItemLinks->Item(i)), 0);
  }
}

TEST_F(LinksMenuTest, ItemsAreOwnerDrawnAfterARebuild) {
  ASSERT_TRUE(WriteLink(LinkPath(L"one.lnk"), {fixture_.MakeFile(L"t.txt")}));
  E().BuildLinksMenu();
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 1);
  MENUITEMINFOW mii{};
  // GetMenuItemInfoW needs the structure's size filled in first. The TRUE in the call makes 0 a
  // position, not a command identifier.
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(Form()->MenuItemLinks->Handle(), 0, TRUE, &mii));
  EXPECT_TRUE(mii.fType & MFT_OWNERDRAW);
}

TEST_F(LinksMenuTest, ClickOnALinkThatIsGoneDoesNothing) {
  ASSERT_TRUE(WriteLink(LinkPath(L"gone.lnk"), {fixture_.MakeFile(L"t.txt")}));
  E().BuildLinksMenu();
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 1);
  // Deleted after the build, so the item still stands for a file that no longer exists.
  DeleteFileW(LinkPath(L"gone.lnk").c_str());
  Form()->MenuItemLinks->Item(0)->Click();
  // The click leaves work in the message queue; checking for errors before it has run would pass
  // too early.
  EXPECT_TRUE(WaitPostedHandled()) << "what the click posted has been handled";
  EXPECT_TRUE(errors_.Messages().empty());
}

// While the tray menu is open a rebuild waits: the open menu keeps showing
// living items, and the new contents arrive once it has closed.
TEST_F(LinksMenuTest, RebuildWhileTheTrayMenuIsOpenWaitsUntilItCloses) {
  ASSERT_EQ(LinkCaptions(Form()), std::vector<std::wstring>{L"Empty..."});
  ui::TMenuItem* shown = Form()->MenuItemLinks->Item(0);
  std::wstring target = fixture_.MakeFile(L"t.txt");
  bool open_seen = false, unchanged_while_open = false;
  TimerScript script({
      [&] {
        open_seen = FindOpenPopupMenu() != nullptr && E().TrayMenuOpen();
        return true;
      },
      [&] {
        WriteLink(LinkPath(L"new.lnk"), {target});
        E().BuildLinksMenu();
        E().BuildLinksMenu();  // a second request while waiting changes nothing more
        // The pointer comparison comes before the caption is read, so if the item had been
        // replaced, && stops before shown is dereferenced.
        unchanged_while_open = Form()->MenuItemLinks->Count() == 1 && Form()->MenuItemLinks->Item(0) == shown &&
                               shown->Caption() == L"Empty...";
        return true;
      },
      [&] {
        SendMenuKey(VK_ESCAPE);
        return true;
      },
  });
  // Does not return until the menu closes, so the script is set up beforehand and its steps run
  // from the menu's own message loop.
  E().TrackTrayMenu(100, 100);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(open_seen);
  EXPECT_TRUE(unchanged_while_open);
  // No wait is needed here: the postponed rebuild has run by the time TrackTrayMenu returns, and
  // two requests still gave one item.
  EXPECT_EQ(LinkCaptions(Form()), std::vector<std::wstring>{L"new"});
  // And a later rebuild runs at once again.
  DeleteFileW(LinkPath(L"new.lnk").c_str());
  E().BuildLinksMenu();
  EXPECT_EQ(LinkCaptions(Form()), std::vector<std::wstring>{L"Empty..."});
}

}  // namespace

// Links named like devices sit beside a good one: the rebuild answers at
// once and lists them all with icons of their type; a click on one says why
// it is not opened instead of opening the device.
TEST_F(LinksMenuTest, DeviceNamedLinksAreListedAndNeverOpened) {
  ASSERT_TRUE(WriteLink(LinkPath(L"Good.lnk"), {fixture_.MakeFile(L"t.txt")}));
  for (const wchar_t* name : {L"COM1.lnk", L"lpt9.LNK", L"con.lnk", L"nul.lnk"})
    ASSERT_TRUE(CopyUnderDeviceName(LinkPath(L"Good.lnk"), LinkPath(name))) << ui::ToUtf8(name);
  host_->Options.ShowIcons = true;
  DWORD start = GetTickCount();
  E().BuildLinksMenu();
  // Unsigned subtraction stays right even if the tick count wraps to zero between the two
  // readings.
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_EQ(LinkCaptions(Form()), (std::vector<std::wstring>{L"COM1", L"con", L"Good", L"lpt9", L"nul"}));
  int images = ImageList_GetImageCount(Form()->ImageList);
  for (int i = 0; i < Form()->MenuItemLinks->Count(); ++i) {
    EXPECT_GE(IconOf(Form()->MenuItemLinks->Item(i)), 0);
    EXPECT_LT(IconOf(Form()->MenuItemLinks->Item(i)), images);
  }
  // Item 0 is COM1, first in the order checked above.
  Form()->MenuItemLinks->Item(0)->Click();
  EXPECT_TRUE(WaitPostedHandled()) << "what the click posted has been handled";
  // Comparing the whole list also shows that the rebuild itself reported nothing and that the
  // click gave exactly one message.
  EXPECT_EQ(errors_.Messages(),
            std::vector<std::wstring>{L"The link \"COM1\" cannot be opened: its file name is the name of a device on "
                                      L"Windows. Rename it on the Links page."});
}

// Folder submenus filled when they open: counts and continuation chains,
// order, options, the walk kept for the continuations, and the two-phase
// fill (only the children that become items are completed).
#include "menu_fixture.h"

#include <algorithm>

#include "ui/Strings.h"

using namespace menutest;
using testsupport::TempDir;

namespace {

// A fixture folder of `folders` subfolders "dir001".. and `files` files
// "file001.txt"..
void MakeTree(TempDir& dir, int folders, int files) {
  // Zero-padded numbers sort alike as text and by value ("dir009" before "dir010"), so the
  // expected captions can be written in counting order whichever comparison the fill uses.
  for (int i = 1; i <= folders; ++i) dir.MakeDir(Numbered(L"dir", i));
  for (int i = 1; i <= files; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
}

// Both ends are included, and a last below first gives an empty list: Range(L"dir", 1, 0) is how a
// case with no subfolders shown is expressed.
std::vector<std::wstring> Range(const std::wstring& prefix, int first, int last, const std::wstring& suffix = L"") {
  std::vector<std::wstring> out;
  for (int i = first; i <= last; ++i) out.push_back(Numbered(prefix, i, suffix));
  return out;
}

std::vector<std::wstring> Concat(std::vector<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::wstring kMore = L"There is more...";

}  // namespace

class FolderMenu : public MenuEngineTest {};

TEST_F(FolderMenu, FortyFoldersAndFortyFilesGiveTheDocumentedChain) {
  TempDir dir;
  MakeTree(dir, 40, 40);
  E().Painter().MaxItems = 30;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);

  // 26 subfolders, "There is more..." (Folders), 1 file, "There is more..." (Files).
  ASSERT_EQ(f->Count(), 29);
  EXPECT_EQ(Captions(f), Concat({Range(L"dir", 1, 26), {kMore}, {L"file001.txt"}, {kMore}}));
  ui::TMenuItem* more_folders = f->Item(26);
  ui::TMenuItem* more_files = f->Item(28);
  EXPECT_EQ(GroupOf(more_folders), L"Folders");
  EXPECT_EQ(GroupOf(more_files), L"Files");
  for (ui::TMenuItem* more : {more_folders, more_files}) {
    EXPECT_EQ(KindName(more), L"ThereIsMoreItem");
    EXPECT_EQ(IconOf(more), -100);
    EXPECT_TRUE(more->Enabled());
    EXPECT_FALSE(more->OnClick);
    ASSERT_EQ(more->Count(), 1);
    EXPECT_EQ(KindName(more->Item(0)), L"AnItem");
  }
  ASSERT_NE(KeptOf(f), nullptr) << "the walk is kept for the continuations";
  EXPECT_EQ(KeptOf(f)->Children.FolderCount(), 40u);
  EXPECT_EQ(KeptOf(f)->Children.FileCount(), 40u);
  EXPECT_TRUE(KeptOf(f)->FoldersLeft);
  EXPECT_TRUE(KeptOf(f)->FilesLeft);

  E().FillFolderMenu(more_folders);
  EXPECT_EQ(Captions(more_folders), Range(L"dir", 27, 40));
  EXPECT_EQ(FindOwnerFolderItem(more_folders), f);
  ASSERT_NE(KeptOf(f), nullptr) << "kept while files remain unshown";
  EXPECT_FALSE(KeptOf(f)->FoldersLeft) << "the last subfolder is shown";

  E().FillFolderMenu(more_files);
  ASSERT_EQ(more_files->Count(), 29);
  EXPECT_EQ(Captions(more_files), Concat({Range(L"file", 2, 29, L".txt"), {kMore}}));
  ui::TMenuItem* more_files2 = more_files->Item(28);
  EXPECT_EQ(GroupOf(more_files2), L"Files");
  EXPECT_EQ(FindOwnerFolderItem(more_files2), f);
  EXPECT_NE(KeptOf(f), nullptr) << "kept while files remain unshown";

  E().FillFolderMenu(more_files2);
  EXPECT_EQ(Captions(more_files2), Range(L"file", 30, 40, L".txt"));
  EXPECT_EQ(KeptOf(f), nullptr) << "released once the last file is shown";
}

// How many subfolders and files show at the first level, and whether each
// group gets a continuation, around the limits MaxItems - 4 and MaxItems - 1.
struct CountCase {
  int max_items, folders, files;
  // The shown counts leave out the "There is more..." entries; the two flags stand for those, and
  // also for the FoldersLeft and FilesLeft expected in the kept listing.
  int shown_folders;
  bool folders_more;
  int shown_files;
  bool files_more;
};

TEST_F(FolderMenu, FirstLevelCountsAroundTheLimits) {
  const CountCase cases[] = {
      {30, 26, 0, 26, false, 0, false},  // exactly MaxItems - 4 subfolders: no continuation
      {30, 27, 0, 26, true, 0, false},
      {30, 0, 28, 0, false, 28, false},  // the placeholder counts while files are added
      {30, 0, 29, 0, false, 28, true},   // MaxItems - 1 entries with the continuation
      {30, 26, 2, 26, false, 2, false},
      {30, 26, 3, 26, false, 2, true},
      {10, 6, 0, 6, false, 0, false},
      {10, 7, 5, 6, true, 1, true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "MaxItems " << c.max_items << ", " << c.folders << " folders, " << c.files
                                    << " files");
    TempDir dir;
    MakeTree(dir, c.folders, c.files);
    E().Painter().MaxItems = c.max_items;
    TShellObjectItem* f = AddFolder(dir.Path());
    E().FillFolderMenu(f);
    std::vector<std::wstring> expected = Range(L"dir", 1, c.shown_folders);
    if (c.folders_more) expected.push_back(kMore);
    auto files = Range(L"file", 1, c.shown_files, L".txt");
    expected.insert(expected.end(), files.begin(), files.end());
    if (c.files_more) expected.push_back(kMore);
    EXPECT_EQ(Captions(f), expected);
    EXPECT_LE(f->Count(), E().Painter().MaxItems - 1);
    const TKeptListing* kept = KeptOf(f);
    EXPECT_EQ(kept != nullptr, c.files_more || c.folders_more);
    if (kept) {
      EXPECT_EQ(kept->FoldersLeft, c.folders_more);
      EXPECT_EQ(kept->FilesLeft, c.files_more);
    }
    host_->M->Items()->Remove(f);
  }
}

TEST_F(FolderMenu, FolderAndFileItemsCarryTheirObjects) {
  TempDir dir;
  dir.MakeDir(L"sub");
  dir.MakeFile(L"note.txt");
  host_->Options.ShowIcons = true;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  ASSERT_EQ(f->Count(), 2);
  auto* sub = dynamic_cast<TShellObjectItem*>(f->Item(0));
  auto* note = dynamic_cast<TShellObjectItem*>(f->Item(1));
  ASSERT_TRUE(sub && note);
  EXPECT_EQ(sub->Caption(), L"sub");
  EXPECT_EQ(note->Caption(), L"note.txt");

  // The folder item: its own folder, a placeholder, icons from the shell.
  ASSERT_TRUE(sub->ShellFolder);
  EXPECT_NE(sub->ShellFolder.Get(), f->ShellFolder.Get());
  ASSERT_EQ(sub->Count(), 1);
  EXPECT_EQ(KindName(sub->Item(0)), L"AnItem");
  EXPECT_TRUE(sub->Item(0)->Caption().empty());
  EXPECT_FALSE(sub->Item(0)->Enabled());
  EXPECT_TRUE(sub->OnClick);
  EXPECT_EQ(IconOf(sub), GetSysIconIndex(sub->ItemIdList.get()));
  EXPECT_EQ(OpenIconOf(sub), static_cast<WORD>(GetSysOpenIconIndex(sub->ItemIdList.get())));

  // The file item: the listing folder's interface, so its verb can run.
  EXPECT_EQ(note->ShellFolder.Get(), f->ShellFolder.Get());
  EXPECT_EQ(note->Count(), 0);
  EXPECT_TRUE(note->OnClick);
  EXPECT_EQ(IconOf(note), GetSysIconIndex(note->ItemIdList.get()));
  EXPECT_EQ(OpenIconOf(note), static_cast<WORD>(IconOf(note)));

  // Identifier lists: absolute = folder + relative; relative names the file.
  ASSERT_TRUE(note->ItemIdList && note->RelativeIdList);
  UniquePidl joined = ConcatItemIdLists(f->ItemIdList.get(), note->RelativeIdList.get());
  ASSERT_EQ(ItemIdListSize(joined.get()), ItemIdListSize(note->ItemIdList.get()));
  EXPECT_EQ(memcmp(joined.get(), note->ItemIdList.get(), ItemIdListSize(joined.get())), 0);
  STRRET sr{};
  ASSERT_EQ(f->ShellFolder->GetDisplayNameOf(note->RelativeIdList.get(), SHGDN_FORPARSING, &sr), S_OK);
  EXPECT_EQ(ui::AsciiLower(StrRetToString(sr, note->RelativeIdList.get())), ui::AsciiLower(dir / L"note.txt"));

  // Every new entry is owner-drawn.
  for (ui::TMenuItem* item : {static_cast<ui::TMenuItem*>(sub), static_cast<ui::TMenuItem*>(note), sub->Item(0)})
    EXPECT_TRUE(item->OwnerDraw()) << ui::ToUtf8(item->Caption());
}

TEST_F(FolderMenu, ShowIconsOffGivesTagAndShortCutZero) {
  TempDir dir;
  dir.MakeDir(L"sub");
  dir.MakeFile(L"note.txt");
  host_->Options.ShowIcons = false;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  ASSERT_EQ(f->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(IconOf(f->Item(i)), 0);
    EXPECT_EQ(OpenIconOf(f->Item(i)), 0);
  }
}

TEST_F(FolderMenu, OrderIgnoresCaseAndPutsSubfoldersFirst) {
  TempDir dir;
  dir.MakeFile(L"Zeta.txt");
  dir.MakeFile(L"alpha.txt");
  dir.MakeFile(L"Beta.doc");
  dir.MakeDir(L"zz folder");
  dir.MakeDir(L"Aa folder");
  dir.MakeDir(L"bb folder");
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  EXPECT_EQ(Captions(f), (std::vector<std::wstring>{L"Aa folder", L"bb folder", L"zz folder", L"alpha.txt",
                                                    L"Beta.doc", L"Zeta.txt"}));
}

TEST_F(FolderMenu, HiddenEntriesFollowShowHiddenFiles) {
  TempDir dir;
  dir.MakeFile(L"plain.txt");
  dir.MakeDir(L"shown");
  // Hidden by attribute; Wine also counts dot-names as hidden, which holds
  // where the file system keeps no DOS attributes.
  for (const wchar_t* name : {L".secret.txt", L".hiddendir"}) {
    std::wstring path = std::wstring(name) == L".hiddendir" ? dir.MakeDir(name) : dir.MakeFile(name);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN) << ui::ToUtf8(path);
  }
  for (bool show_hidden : {false, true}) {
    SCOPED_TRACE(show_hidden ? "ShowHiddenFiles on" : "ShowHiddenFiles off");
    host_->Options.ShowHiddenFiles = show_hidden;
    TShellObjectItem* f = AddFolder(dir.Path());
    E().FillFolderMenu(f);
    auto captions = Captions(f);
    auto has = [&](const wchar_t* c) { return std::find(captions.begin(), captions.end(), c) != captions.end(); };
    EXPECT_TRUE(has(L"shown") && has(L"plain.txt"));
    EXPECT_EQ(has(L".secret.txt"), show_hidden);
    EXPECT_EQ(has(L".hiddendir"), show_hidden);
    EXPECT_EQ(captions.size(), show_hidden ? 4u : 2u);
    if (show_hidden) {
      EXPECT_EQ(f->Item(0)->Caption(), L".hiddendir") << "subfolders first";
    }
  }
}

TEST_F(FolderMenu, NothingToShowGivesEmpty) {
  TempDir empty, files_only;
  files_only.MakeFile(L"a.txt");
  files_only.MakeFile(L"b.txt");
  struct {
    const TempDir* dir;
    bool show_files;
  } cases[] = {{&empty, true}, {&files_only, false}};
  for (auto& c : cases) {
    host_->Options.ShowFiles = c.show_files;
    TShellObjectItem* f = AddFolder(c.dir->Path());
    E().FillFolderMenu(f);
    ASSERT_EQ(f->Count(), 1);
    ui::TMenuItem* e = f->Item(0);
    EXPECT_EQ(e->Caption(), L"Empty...");
    EXPECT_EQ(IconOf(e), -100);
    EXPECT_FALSE(e->Enabled());
    EXPECT_FALSE(e->OnClick);
    EXPECT_EQ(KindName(e), L"AnItem");
    // Once "Empty..." it is filled no more, even when the folder gains files.
    host_->Options.ShowFiles = true;
    E().FillFolderMenu(f);
    EXPECT_EQ(Captions(f), std::vector<std::wstring>{L"Empty..."});
  }
  // A folder item that did not bind (no folder interface) is empty too.
  auto unbound = std::make_unique<TShellObjectItem>(L"unbound");
  unbound->Add(PlaceholderItem());
  E().FillFolderMenu(unbound.get());
  EXPECT_EQ(Captions(unbound.get()), std::vector<std::wstring>{L"Empty..."});
}

TEST_F(FolderMenu, SecondOpeningDoesNotEnumerateAgain) {
  TempDir dir;
  dir.MakeFile(L"one.txt");
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  auto first = Captions(f);
  ui::TMenuItem* first_item = f->Item(0);
  // An unchanged folder keeps its items: not enumerated again.
  E().FillFolderMenu(f);
  EXPECT_EQ(Captions(f), first);
  EXPECT_EQ(f->Item(0), first_item);
  // A changed one shows what it holds now.
  dir.MakeFile(L"two.txt");
  E().FillFolderMenu(f);
  EXPECT_EQ(Captions(f), (std::vector<std::wstring>{L"one.txt", L"two.txt"}));
}

TEST_F(FolderMenu, SubmenusWhoseOnlyChildHasACaptionAreLeftAlone) {
  // The Links submenu, or any submenu with a captioned single child.
  auto link = std::make_unique<ui::TMenuItem>(L"a link");
  ui::TMenuItem* kept = host_->MenuItemLinks->Add(std::move(link));
  E().InitMenuPopup(host_->MenuItemLinks->Handle());
  ASSERT_EQ(host_->MenuItemLinks->Count(), 1);
  EXPECT_EQ(host_->MenuItemLinks->Item(0), kept);
  EXPECT_EQ(kept->Caption(), L"a link");

  // The root popup itself and unknown handles change nothing either.
  int before = host_->M->Items()->Count();
  // An unknown handle resolves to the root item in FindMenuItemByHandle, so both calls arrive at
  // the root, which must not be filled as if it were a folder.
  E().InitMenuPopup(host_->M->Handle());
  E().InitMenuPopup(reinterpret_cast<HMENU>(0x7654));
  EXPECT_EQ(host_->M->Items()->Count(), before);
}

TEST_F(FolderMenu, InitMenuPopupFindsTheItemByItsSubmenu) {
  TempDir dir;
  dir.MakeDir(L"inner");
  std::wstring inner = dir / L"inner";
  CreateDirectoryW((inner + L"\\deep").c_str(), nullptr);
  TShellObjectItem* f = AddFolder(dir.Path());
  EXPECT_EQ(FindMenuItemByHandle(host_->M->Items(), f->Handle()), f);
  EXPECT_EQ(FindMenuItemByHandle(host_->M->Items(), host_->M->Handle()), host_->M->Items());
  EXPECT_EQ(FindMenuItemByHandle(host_->M->Items(), reinterpret_cast<HMENU>(0x7654)), nullptr);
  EXPECT_EQ(FindMenuItemByHandle(host_->M->Items(), nullptr), nullptr);
  // A popup that is not the tray menu's (a shell context menu's own submenu,
  // a page's menu) is left alone: nothing is filled, nothing is found in it.
  ui::UniqueMenu foreign(CreatePopupMenu());
  ASSERT_TRUE(AppendMenuW(foreign.get(), MF_STRING, 1, L"foreign"));
  E().InitMenuPopup(foreign.get());
  EXPECT_EQ(GetMenuItemCount(foreign.get()), 1);
  EXPECT_EQ(E().ItemAt(foreign.get(), 0), nullptr);
  EXPECT_EQ(E().MenuChar(L'f', MF_POPUP, foreign.get()), 0)
      << "the default answer";
  EXPECT_TRUE(Unfilled(f)) << "the tray menu's folder is not filled by another menu's opening";
  E().InitMenuPopup(f->Handle());
  ASSERT_EQ(Captions(f), std::vector<std::wstring>{L"inner"});
  ui::TMenuItem* sub = f->Item(0);
  EXPECT_EQ(FindMenuItemByHandle(host_->M->Items(), sub->Handle()), sub);
  E().InitMenuPopup(sub->Handle());
  EXPECT_EQ(Captions(sub), std::vector<std::wstring>{L"deep"});
}

// A continuation starts where the fill before it stopped, in the kept walk:
// the captions of the entries before it play no part. Two entries that show
// the same caption (a shortcut and a file without an extension) on either
// side of the boundary are each shown once; a walk that is gone gives
// "Empty...".
TEST_F(FolderMenu, AContinuationStartsWhereTheFillBeforeItStopped) {
  TempDir dir;
  MakeTree(dir, 0, 12);
  E().Painter().MaxItems = 10;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  ASSERT_EQ(f->Count(), 9);
  ui::TMenuItem* more = f->Item(8);
  ASSERT_EQ(GroupOf(more), L"Files");
  f->Item(7)->SetCaption(L"no such caption");
  E().FillFolderMenu(more);
  EXPECT_EQ(Captions(more), Range(L"file", 9, 12, L".txt"));

  TempDir same;
  for (int i = 1; i <= 6; ++i) same.MakeFile(Numbered(L"a", i, L".txt"));
  same.MakeFile(L"same");
  ASSERT_TRUE(testsupport::WriteShortcut(same.Path() + L"\\same.lnk", same.Path() + L"\\a001.txt"));
  same.MakeFile(L"zz.txt");
  TShellObjectItem* s = AddFolder(same.Path());
  E().FillFolderMenu(s);
  ASSERT_EQ(s->Count(), 9);
  ASSERT_EQ(s->Item(6)->Caption(), L"same");
  ASSERT_EQ(s->Item(7)->Caption(), L"same");
  E().FillFolderMenu(s->Item(8));
  EXPECT_EQ(Captions(s->Item(8)), std::vector<std::wstring>{L"zz.txt"});

  // A walk that is gone.
  TempDir dir2;
  MakeTree(dir2, 0, 12);
  TShellObjectItem* g = AddFolder(dir2.Path());
  E().FillFolderMenu(g);
  static_cast<TFolderItem*>(g)->Kept.reset();
  E().FillFolderMenu(g->Item(8));
  EXPECT_EQ(Captions(g->Item(8)), std::vector<std::wstring>{L"Empty..."});
}

TEST_F(FolderMenu, OnlyTheChildrenShownAreCompleted) {
  TempDir dir;
  // Icons that live in the file itself: the shell is asked once for each file
  // completed.
  for (int i = 1; i <= 60; ++i) dir.MakeFile(Numbered(L"pic", i, L".ico"));
  host_->Options.ShowIcons = true;
  E().Painter().MaxItems = 10;
  TShellObjectItem* f = AddFolder(dir.Path());
  const uint64_t asked = ShellIconRequestCount();
  E().FillFolderMenu(f);
  ASSERT_NE(KeptOf(f), nullptr);
  EXPECT_EQ(KeptOf(f)->Children.FileCount(), 60u);
  EXPECT_EQ(ShellIconRequestCount() - asked, 8u) << "8 files shown, the other 52 only walked";
  E().FillFolderMenu(f->Item(8));
  EXPECT_EQ(ShellIconRequestCount() - asked, 16u);
}

TEST_F(FolderMenu, KeptWalkGoesWithItsFolderItem) {
  TempDir dir;
  MakeTree(dir, 0, 20);
  E().Painter().MaxItems = 10;
  TShellObjectItem* f = AddFolder(dir.Path());
  E().FillFolderMenu(f);
  ASSERT_NE(KeptOf(f), nullptr);
  const long kept = TKeptListing::Live();
  E().ClearRootMenu();
  EXPECT_EQ(TKeptListing::Live(), kept - 1) << "the walk is freed with its folder item";
}

TEST_F(FolderMenu, LiveItemsAndGuiObjectsReturnAfterManyFills) {
  TempDir dir;
  MakeTree(dir, 5, 40);
  E().Painter().MaxItems = 20;
  auto one_round = [&] {
    TShellObjectItem* f = AddFolder(dir.Path());
    E().FillFolderMenu(f);
    E().FillFolderMenu(f->Item(f->Count() - 1));
    E().FillFolderMenu(f->Item(0));
    E().ClearRootMenu();
  };
  one_round();  // the icon bitmaps of these indexes are made once
  size_t items = ui::TMenuItem::LiveItems();
  long gui = ui::LiveGuiObjects();
  for (int i = 0; i < 50; ++i) one_round();
  EXPECT_EQ(ui::TMenuItem::LiveItems(), items);
  EXPECT_EQ(ui::LiveGuiObjects(), gui);
}

// The engine's state belongs to the engine: two tray menus in one process
// keep their own file lists, selected items and options, and what each
// engine's parts observe of the items lives exactly as long as the engine.
#include "menu_fixture.h"

#include "ui/Handles.h"

using namespace menutest;
using testsupport::TempDir;

namespace {

TShellObjectItem* AddFolderTo(TestMenuHost& host, const std::wstring& path) {
  auto item = FolderItemFor(path);
  return static_cast<TShellObjectItem*>(host.M->Items()->Insert(host.Separator->MenuIndex(), std::move(item)));
}

// The walks kept by the folder items of host's tray menu.
int KeptFileLists(const ui::TMenuItem* item) {
  int n = 0;
  for (int i = 0; i < item->Count(); ++i) n += KeptFileLists(item->Item(i));
  auto* folder = dynamic_cast<const TFolderItem*>(item);
  return n + (folder && folder->Kept ? 1 : 0);
}
int KeptFileLists(const TestMenuHost& host) { return KeptFileLists(host.M->Items()); }

// Paints item as the menu would paint it highlighted.
void DrawSelected(TTrayMenu& engine, ui::TMenuItem* item) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), 200, 30));
  ui::SelectScope select(dc.get(), bitmap.get());
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = item->Command();
  dis.itemState = ODS_SELECTED;
  dis.hDC = dc.get();
  dis.rcItem = RECT{0, 0, 200, engine.Painter().ItemHeight};
  engine.DrawMenuItem(&dis);
}

}  // namespace

TEST(TrayMenu, TwoEnginesKeepTheirOwnState) {
  TempDir dir;
  for (int i = 1; i <= 2; ++i) dir.MakeDir(Numbered(L"dir", i));
  for (int i = 1; i <= 20; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
  {
    auto a = std::make_unique<TestMenuHost>();
    TestMenuHost b;
    for (TTrayMenu* engine : {a->Engine.get(), b.Engine.get()}) {
      engine->UpdateMeasures();
      engine->Painter().MaxItems = 10;
      engine->CreateOwnerDrawScratch();
    }
    TShellObjectItem* fa = AddFolderTo(*a, dir.Path());
    TShellObjectItem* fb = AddFolderTo(b, dir.Path());

    // A fill and a highlight in one engine leave the other's state alone.
    a->Engine->FillFolderMenu(fa);
    ASSERT_NE(KeptOf(fa), nullptr) << "20 files overflow 10 entries";
    EXPECT_EQ(KeptFileLists(b), 0);
    b.Engine->SetSelectedMenuItem(fb);
    DrawSelected(*a->Engine, fa->Item(0));
    EXPECT_EQ(a->Engine->SelectedMenuItem(), fa->Item(0));
    EXPECT_EQ(b.Engine->SelectedMenuItem(), fb);
    DrawSelected(*b.Engine, fa->Item(1));
    EXPECT_EQ(b.Engine->SelectedMenuItem(), fb) << "an item of another menu is not this engine's";

    b.Engine->FillFolderMenu(fb);
    ASSERT_NE(KeptOf(fb), nullptr);
    EXPECT_EQ(KeptFileLists(*a), 1) << "only its own list";
    b.Engine->SetSelectedMenuItem(fb->Item(0));

    // One engine goes, then its menu: the other keeps its state, and its
    // observer still clears its pointers when its own items go.
    a->Engine.reset();
    a.reset();
    EXPECT_EQ(b.Engine->SelectedMenuItem(), fb->Item(0));
    EXPECT_NE(KeptOf(fb), nullptr);
    const long kept = TKeptListing::Live();
    b.M->Items()->Remove(fb);
    EXPECT_EQ(b.Engine->SelectedMenuItem(), nullptr);
    EXPECT_EQ(TKeptListing::Live(), kept - 1) << "the walk goes with its folder item";
  }
}

// Each engine reads the options its host hands it, as they are at the time
// of the fill: one that hides files beside one that shows them.
TEST(TrayMenu, EachEngineReadsTheOptionsItIsHanded) {
  TempDir dir;
  dir.MakeDir(L"sub");
  dir.MakeFile(L"note.txt");
  TestMenuHost hides, shows;
  hides.Options.ShowFiles = false;
  for (TestMenuHost* host : {&hides, &shows}) {
    host->Options.ShowIcons = false;
    host->Engine->UpdateMeasures();
    host->Engine->CreateOwnerDrawScratch();
  }
  TShellObjectItem* hidden = AddFolderTo(hides, dir.Path());
  TShellObjectItem* shown = AddFolderTo(shows, dir.Path());
  hides.Engine->FillFolderMenu(hidden);
  shows.Engine->FillFolderMenu(shown);
  EXPECT_EQ(Captions(hidden), std::vector<std::wstring>{L"sub"});
  EXPECT_EQ(Captions(shown), (std::vector<std::wstring>{L"sub", L"note.txt"}));
  // A change of the record shows in the next fill.
  hides.Options.ShowFiles = true;
  hides.M->Items()->Remove(hidden);
  hidden = AddFolderTo(hides, dir.Path());
  hides.Engine->FillFolderMenu(hidden);
  EXPECT_EQ(Captions(hidden), (std::vector<std::wstring>{L"sub", L"note.txt"}));
}

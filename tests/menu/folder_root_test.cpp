// A folder's menu: an engine whose top level is one folder's entries, filled
// as a folder submenu is, above its own tail (separator, "Open folder",
// "Settings"), on the real shell and fixture folders.
#include "menu_fixture.h"

#include <algorithm>

using namespace menutest;
using testsupport::TempDir;

namespace {

// An engine of a folder's menu on a host of its own: a real owner window
// routing the menu's messages, M with the folder menu's tail.
class FolderMenuHost : public TTrayMenuHost {
 public:
  FolderMenuHost() : Window(std::make_unique<ui::TForm>(nullptr, L"Pathwick", 200, 100)) {
    ui::WindowDC screen(nullptr);
    measuring_dc_.reset(CreateCompatibleDC(screen.get()));
    measuring_canvas_.SetHandle(measuring_dc_.get());
    measuring_canvas_.Font.SetSize(8);
    measuring_canvas_.Font.SetName(L"Tahoma");
    SHFILEINFOW sfi{};
    ImageList =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    M = new ui::TPopupMenu(Window.get());
    Fixed = CreateFolderMenuItems(*M);
    Engine = std::make_unique<TTrayMenu>(*this, *M, Fixed, Options);
    Window->SetMessageHandler(WM_INITMENUPOPUP,
                              [this](ui::TMessage& m) { Engine->InitMenuPopup(reinterpret_cast<HMENU>(m.WParam)); });
    Window->OnDrawItem = [this](DRAWITEMSTRUCT& dis) {
      Engine->DrawMenuItem(&dis);
      return true;
    };
    Window->OnMeasureItem = [this](MEASUREITEMSTRUCT& mis) {
      Engine->MeasureMenuItem(&mis);
      return true;
    };
    Engine->Painter().ItemHeight = Engine->Painter().ComputeItemHeight();
    Engine->Painter().MaxItems = 30;
    Engine->CreateOwnerDrawScratch();
  }
  ~FolderMenuHost() {
    Engine.reset();
    Window.reset();
  }
  HWND OwnerWindow() override { return Window->Handle(); }
  HIMAGELIST SmallImages() override { return ImageList; }
  ui::TCanvas& MeasuringCanvas() override { return measuring_canvas_; }
  void SetTrayPicture(const ui::TIcon&) override { ++TrayPictures; }
  void MenuItemObjectClick(ui::TMenuItem* sender) override { Clicked.push_back(sender->Caption()); }
  void MenuItemALinkClick(ui::TMenuItem*) override {}

  TOptionsType Options;
  std::unique_ptr<ui::TForm> Window;
  ui::TPopupMenu* M = nullptr;
  TTrayMenuItems Fixed;
  HIMAGELIST ImageList = nullptr;
  std::unique_ptr<TTrayMenu> Engine;
  std::vector<std::wstring> Clicked;
  int TrayPictures = 0;

 private:
  ui::UniqueMemDC measuring_dc_;
  ui::TCanvas measuring_canvas_;
};

SharedPidl ListOf(const std::wstring& path) { return MakeShared(ParseAbsolute(path)); }

std::vector<std::wstring> Kinds(const ui::TMenuItem* item) {
  std::vector<std::wstring> out;
  for (int i = 0; i < item->Count(); ++i) out.push_back(KindName(item->Item(i)));
  return out;
}

// The captions of the top level above the tail.
std::vector<std::wstring> Entries(const ui::TPopupMenu& M, const TTrayMenuItems& fixed) {
  std::vector<std::wstring> out;
  for (int i = 0; i < fixed.Separator->MenuIndex(); ++i) out.push_back(M.Items()->Item(i)->Caption());
  return out;
}

}  // namespace

// The top level holds the folder's subfolders, then its files, each group in
// order, then the tail; a second build for another folder shows only that
// folder's entries; an empty folder shows "Empty...".
TEST(FolderRootTest, TheTopLevelIsTheFoldersEntriesAboveItsOwnTail) {
  TempDir first(L"pwroot"), second(L"pwroot");
  first.MakeDir(L"beta");
  first.MakeDir(L"alpha");
  first.MakeFile(L"b.txt");
  first.MakeFile(L"a.txt");
  second.MakeFile(L"only.txt");
  TempDir empty(L"pwroot");
  struct Case {
    const char* name;
    const TempDir& folder;
    std::vector<std::wstring> entries;
    std::vector<std::wstring> kinds;
  } cases[] = {
      {"folders then files",
       first,
       {L"alpha", L"beta", L"a.txt", L"b.txt"},
       {L"folder", L"folder", L"object", L"object"}},
      {"another folder in its place", second, {L"only.txt"}, {L"object"}},
      {"an empty folder", empty, {menutext::Empty}, {L"AnItem"}},
  };
  FolderMenuHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.Engine->BuildFolderMenu(ListOf(c.folder.Path()));
    EXPECT_EQ(Entries(*host.M, host.Fixed), c.entries);
    std::vector<std::wstring> kinds = Kinds(host.M->Items());
    kinds.resize(c.kinds.size());
    EXPECT_EQ(kinds, c.kinds);
    // The tail: no Links, no Exit.
    const ui::TMenuItem* root = host.M->Items();
    ASSERT_EQ(root->Count(), static_cast<int>(c.entries.size()) + 3);
    EXPECT_TRUE(root->Item(root->Count() - 3)->IsLine());
    EXPECT_EQ(root->Item(root->Count() - 2)->Caption(), L"Open folder");
    EXPECT_EQ(root->Item(root->Count() - 1)->Caption(), L"Settings");
    // "Open folder" carries the folder itself.
    auto* open = dynamic_cast<const TShellObjectItem*>(root->Item(root->Count() - 2));
    ASSERT_NE(open, nullptr);
    const SharedPidl folder = ListOf(c.folder.Path());
    ASSERT_TRUE(open->ItemIdList && folder);
    EXPECT_TRUE(ILIsEqual(open->ItemIdList.get(), folder.get()));
    host.Clicked.clear();
    root->Item(root->Count() - 2)->Click();
    EXPECT_EQ(host.Clicked, std::vector<std::wstring>{L"Open folder"}) << "runs as an object item";
  }
  EXPECT_EQ(host.TrayPictures, 0) << "a folder's menu leaves the tray icon alone";
}

// Type-ahead at the top level of a folder's menu looks through the whole
// folder, as in a folder submenu: a name past the top level's last entry is
// found in the folder's walk (the first entry after those shown, and the
// last), one the top level shows is not found again, and the tail ("Open
// folder", "Settings") is no part of the folder.
TEST(FolderRootTest, TypeAheadAtTheTopLevelFindsTheEntriesItDoesNotShow) {
  TempDir dir(L"pwroot");
  dir.MakeDir(L"sub");
  for (int i = 1; i <= 40; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
  FolderMenuHost host;
  host.Engine->BuildFolderMenu(ListOf(dir.Path()));
  ASSERT_EQ(Entries(*host.M, host.Fixed).back(), menutext::ThereIsMore);
  struct Case {
    const wchar_t* typed;
    int matches;
    size_t first;  // in the folder's shown order: sub, file001, ...
  } cases[] = {
      {L"file028", 1, 28}, {L"file040", 1, 40}, {L"file03", 2, 30}, {L"file002", 0, 0}, {L"open", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.typed));
    const TFolderFiller::TOffScreenMatch match =
        host.Engine->Filler().FindOffScreen(host.M->Items(), c.typed, typeahead::MatchKind::Prefix);
    EXPECT_EQ(match.matches, c.matches);
    if (c.matches > 0) EXPECT_EQ(match.first, c.first);
  }
}

// With no "Exit" below it, the program's icon beside "Settings" keeps to
// Settings' own row, the menu's last: it is never drawn past the menu's
// bottom, whatever the rows' height.
TEST(FolderRootTest, TheIconBesideSettingsStaysInsideItsRow) {
  TempDir folder(L"pwroot");
  folder.MakeFile(L"a.txt");
  FolderMenuHost host;
  host.Engine->BuildFolderMenu(ListOf(folder.Path()));
  const ui::TMenuItem* settings = host.M->Items()->Item(host.M->Items()->Count() - 1);
  ASSERT_EQ(settings, host.Fixed.MenuItemSettings);
  TMenuPainter& painter = host.Engine->Painter();
  for (const int height : {painter.ComputeItemHeight(), 12}) {
    SCOPED_TRACE(height);
    painter.ItemHeight = height;
    const RECT row{0, 100, 200, 100 + height};
    const RECT icon = painter.ApplicationIconRect(settings, row);
    EXPECT_GT(icon.bottom, icon.top) << "the icon is drawn";
    EXPECT_GE(icon.top, row.top);
    EXPECT_LE(icon.bottom, row.bottom);
  }
}

// A folder of more entries than a menu holds: the top level ends in "There
// is more...", whose submenu goes on where the top level stopped, and a
// subfolder of the top level fills when it opens; a click on a file of the
// top level runs that file.
TEST(FolderRootTest, TheTopLevelContinuesAndItsSubfoldersCascade) {
  TempDir dir(L"pwroot");
  dir.MakeDir(L"sub");
  dir.MakeFile(L"sub\\inner.txt");
  for (int i = 1; i <= 40; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
  FolderMenuHost host;
  host.Engine->BuildFolderMenu(ListOf(dir.Path()));
  ui::TMenuItem* root = host.M->Items();
  const std::vector<std::wstring> entries = Entries(*host.M, host.Fixed);
  ASSERT_EQ(entries.size(), 29u) << "MaxItems - 1 entries, the last a continuation";
  EXPECT_EQ(entries.front(), L"sub");
  EXPECT_EQ(entries[1], L"file001.txt");
  auto* more = dynamic_cast<TContinuationItem*>(root->Item(28));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->Caption(), menutext::ThereIsMore);

  host.Engine->InitMenuPopup(more->Handle());
  std::vector<std::wstring> rest = Captions(more);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.front(), L"file028.txt") << "the continuation goes on after the last file shown";
  EXPECT_EQ(rest.back(), L"file040.txt");

  auto* sub = dynamic_cast<TFolderItem*>(root->Item(0));
  ASSERT_NE(sub, nullptr);
  host.Engine->InitMenuPopup(sub->Handle());
  EXPECT_EQ(Captions(sub), std::vector<std::wstring>{L"inner.txt"});

  root->Item(1)->Click();
  EXPECT_EQ(host.Clicked, std::vector<std::wstring>{L"file001.txt"});
}

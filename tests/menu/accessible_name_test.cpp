// Names for screen readers: every owner-drawn item of the tray menu points its
// item data at an MSAAMENUINFO block that names its caption, read back from
// the real Windows menus.
#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "menu/links_fixture.h"
#include "menu/menu_fixture.h"

using namespace linkstest;

namespace {

struct ItemRead {
  bool owner_drawn = false;
  ULONG_PTR data = 0;
};

ItemRead ReadItem(HMENU menu, int index) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE | MIIM_DATA;
  if (!GetMenuItemInfoW(menu, index, TRUE, &mii)) return {};
  return {(mii.fType & MFT_OWNERDRAW) != 0, mii.dwItemData};
}

// The name a screen reader finds in the item data, or why there is none.
std::wstring AccessibleName(HMENU menu, int index) {
  ItemRead read = ReadItem(menu, index);
  if (!read.data) return L"<no item data>";
  auto* info = reinterpret_cast<const MSAAMENUINFO*>(read.data);
  if (info->dwMSAASignature != static_cast<DWORD>(MSAA_MENU_SIG)) return L"<no signature>";
  if (!info->pszWText) return L"<no text>";
  return std::wstring(info->pszWText, info->cchWText);
}

class AccessibleNames : public LinksMenuHostTest {
 protected:
  // Checks every item below parent against its Windows menu, and returns the
  // captions of the owner-drawn ones.
  void CheckTree(const ui::TMenuItem* parent, std::vector<std::wstring>& names) {
    for (int i = 0; i < parent->Count(); ++i) {
      const ui::TMenuItem* item = parent->Item(i);
      SCOPED_TRACE(ui::ToUtf8(item->Caption()));
      ItemRead read = ReadItem(parent->Handle(), i);
      EXPECT_EQ(read.owner_drawn, item->OwnerDraw() && !item->IsLine());
      if (read.owner_drawn) {
        EXPECT_EQ(AccessibleName(parent->Handle(), i), item->Caption());
        // The terminating null lies where cchWText says the text ends.
        auto* info = reinterpret_cast<const MSAAMENUINFO*>(read.data);
        if (info && info->pszWText) EXPECT_EQ(info->pszWText[info->cchWText], L'\0');
        names.push_back(item->Caption());
      } else {
        EXPECT_EQ(read.data, 0u) << "only owner-drawn items carry the block";
      }
      CheckTree(item, names);
    }
  }
};

// The root built from the shell, a fixture folder filled with a subfolder,
// an empty subfolder and more files than a column takes, one never opened,
// and the Links submenu with a link.
TEST_F(AccessibleNames, EveryOwnerDrawnItemOfTheTrayMenuNamesItsCaption) {
  testsupport::TempDir dir;
  dir.MakeDir(L"Documents");
  dir.MakeDir(L"Empty one");
  for (int i = 1; i <= 12; ++i) dir.MakeFile(menutest::Numbered(L"file", i, L".txt"));
  ASSERT_TRUE(WriteLink(LinkPath(L"Editor.lnk"), {dir.MakeFile(L"target.txt")}));
  E().BuildLinksMenu();
  ui::TMenuItem* root = host_->M->Items();
  auto* folder =
      static_cast<TShellObjectItem*>(root->Insert(host_->Separator->MenuIndex(), menutest::FolderItemFor(dir.Path())));
  ASSERT_TRUE(folder->ShellFolder);
  folder->SetCaption(L"Fixture");
  E().Painter().MaxItems = 8;
  E().MakeOwnerDrawn(root);
  E().FillFolderMenu(folder);
  ui::TMenuItem* empty_folder = nullptr;
  for (int i = 0; i < folder->Count(); ++i)
    if (folder->Item(i)->Caption() == L"Empty one") empty_folder = folder->Item(i);
  ASSERT_NE(empty_folder, nullptr);
  E().FillFolderMenu(empty_folder);

  std::vector<std::wstring> names;
  CheckTree(root, names);
  auto has = [&](const std::wstring& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  for (const wchar_t* name : {L"Fixture", L"Documents", L"file001.txt", L"There is more...", L"Empty...", L"", L"Links",
                              L"Editor", L"Settings", L"Exit"})
    EXPECT_TRUE(has(name)) << "no owner-drawn item named \"" << ui::ToUtf8(name) << "\"";
  EXPECT_GT(names.size(), 12u);
}

// The block follows the caption: a short one, a long one (a new buffer), a
// fill that turns the placeholder into "Empty...".
TEST_F(AccessibleNames, TheNameFollowsCaptionChanges) {
  ui::TMenuItem* links = host_->MenuItemLinks;
  const int index = links->MenuIndex();
  HMENU root = host_->M->Handle();
  ASSERT_EQ(AccessibleName(root, index), L"Links");
  const std::wstring long_caption(300, L'x');
  for (const std::wstring& caption : {std::wstring(L"Ссылки"), long_caption, std::wstring(L"Links")}) {
    links->SetCaption(caption);
    EXPECT_EQ(AccessibleName(root, index), caption);
  }

  auto* item = links->Add(std::make_unique<ui::TMenuItem>(L"folder"));
  item->Add(PlaceholderItem());
  E().MakeOwnerDrawn(links);
  EXPECT_EQ(AccessibleName(item->Handle(), 0), L"");
  ShowEmptyOrDropPlaceholder(item);
  EXPECT_EQ(AccessibleName(item->Handle(), 0), L"Empty...");
}

}  // namespace

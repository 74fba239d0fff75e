// A change among many links, seen by the real watcher: the Links page and
// the Links submenu end exactly as a full read of the folder makes them, and
// only the rows and items of what changed are made anew: every other row
// keeps its item (its item data), the selection and the scroll position
// stay, a renamed link keeps its row and its selection, and every other menu
// item stays the same object.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "settings/filedrag_support.h"
#include "settings/watcher_fixture.h"

using namespace testsupport;
using namespace watchtest;

namespace {

constexpr int kLinks = 120;

std::wstring Numbered(const wchar_t* stem, int i) {
  wchar_t name[64];
  swprintf(name, 64, L"%ls %04d", stem, i);
  return name;
}

// One row of the page as the user sees it, and the item data it keeps.
struct RowShown {
  std::wstring Caption;
  std::vector<std::wstring> Texts;
  int Image = 0;
  LPARAM Id = 0;
  bool Selected = false;
};

// One item of the Links submenu (to any depth): what it shows and opens,
// and the object itself.
struct ItemShown {
  std::wstring Path;  // "Sub\\Caption" below the submenu
  std::wstring Kind;
  std::wstring Target;  // the link file or the subfolder
  int Icon = 0;
  bool Enabled = true;
  const ui::TMenuItem* Object = nullptr;
};

bool SameView(const RowShown& a, const RowShown& b) {
  return a.Caption == b.Caption && a.Texts == b.Texts && a.Image == b.Image;
}

bool SameView(const ItemShown& a, const ItemShown& b) {
  return a.Path == b.Path && a.Kind == b.Kind && a.Target == b.Target && a.Icon == b.Icon && a.Enabled == b.Enabled;
}

class WatcherChangesTest : public WatcherFormTest {
 protected:
  void SetUp() override {
    WatcherFormTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(form_->Watcher->StopLinksWatcher());
    target_ = fixture_.MakeFile(L"target.txt");
    other_ = fixture_.MakeFile(L"other.bat");
    template_ = fixture_ / L"template.lnk";
    ASSERT_TRUE(WriteLink(template_, target_));
    sub_ = links_ + L"\\Sub";
    MakeLinks();
    form_->Watcher->StartLinksWatcher();
    // The first report after a start reads everything; the program's own
    // start-up has that behind it by the time anyone changes a link.
    form_->LinksFolderChanged();
    ASSERT_EQ(List()->Count(), kLinks + 1);
  }

  ui::TListView* List() const { return form_->LinksPage->ListView; }

  // The links folder as every case starts from: kLinks links and a
  // subfolder of five.
  void MakeLinks() {
    EmptyFolder(links_);
    for (int i = 0; i < kLinks; ++i)
      ASSERT_TRUE(CopyFileW(template_.c_str(), Link(Numbered(L"link", i)).c_str(), FALSE));
    ASSERT_TRUE(CreateDirectoryW(sub_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(CopyFileW(template_.c_str(), (sub_ + L"\\" + Numbered(L"inner", i) + L".lnk").c_str(), FALSE));
  }

  std::vector<RowShown> Rows() const {
    std::vector<RowShown> rows;
    HWND list = List()->Handle();
    for (int i = 0; i < List()->Count(); ++i) {
      LVITEMW item{};
      item.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
      item.stateMask = LVIS_SELECTED;
      item.iItem = i;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      RowShown row{List()->ItemCaption(i), {}, item.iImage, item.lParam, (item.state & LVIS_SELECTED) != 0};
      for (int c = 1; c < List()->ColumnCount(); ++c) row.Texts.push_back(List()->SubItem(i, c - 1));
      rows.push_back(std::move(row));
    }
    return rows;
  }

  static void CollectItems(const ui::TMenuItem* menu, const std::wstring& prefix, std::vector<ItemShown>& out) {
    for (int i = 0; i < menu->Count(); ++i) {
      const ui::TMenuItem* item = menu->Item(i);
      ItemShown shown{prefix + item->Caption(), L"other", L"", 0, item->Enabled(), item};
      if (const std::wstring* link = LinkPathOf(item)) {
        shown.Kind = dynamic_cast<const TFolderShortcutItem*>(item) ? L"folder shortcut" : L"link";
        shown.Target = *link;
      } else if (auto* folder = dynamic_cast<const TLinkFolderItem*>(item)) {
        shown.Kind = L"folder";
        shown.Target = folder->FolderPath;
      } else if (auto* placeholder = dynamic_cast<const TPlaceholderItem*>(item)) {
        shown.Kind = L"placeholder " + std::to_wstring(static_cast<int>(placeholder->CurrentState()));
      }
      if (auto* tray = dynamic_cast<const TTrayItem*>(item)) shown.Icon = tray->IconIndex;
      out.push_back(shown);
      CollectItems(item, prefix + item->Caption() + L"\\", out);
    }
  }
  std::vector<ItemShown> Items() const {
    std::vector<ItemShown> items;
    CollectItems(form_->MenuItemLinks, L"", items);
    return items;
  }

  // The captions the page shows for the links folder now: its subfolders,
  // then its links, in any order.
  std::multiset<std::wstring> FolderCaptions() const {
    std::multiset<std::wstring> names;
    const TLinkFolder tree = ReadLinkTree(links_, NameOrder::Locale);
    for (const TLinkFolder& sub : tree.Folders) names.insert(sub.Name);
    for (const std::wstring& link : tree.Links) names.insert(link.substr(0, link.size() - 4));
    return names;
  }
  std::multiset<std::wstring> PageCaptions() const {
    std::multiset<std::wstring> names;
    for (const RowShown& row : Rows()) names.insert(row.Caption);
    return names;
  }
  int Row(const std::wstring& caption) const {
    for (int i = 0; i < List()->Count(); ++i)
      if (List()->ItemCaption(i) == caption) return i;
    return -1;
  }
  int TopRow() const { return static_cast<int>(SendMessageW(List()->Handle(), LVM_GETTOPINDEX, 0, 0)); }

  // The page and the submenu after the change, against a full read of the
  // same folder: the page refilled, the submenu rebuilt.
  void ExpectAsAFullRead(const std::vector<RowShown>& rows, const std::vector<ItemShown>& items) {
    form_->LinksPage->FillLinksList();
    form_->TrayMenu->BuildLinksMenu();
    const std::vector<RowShown> full_rows = Rows();
    const std::vector<ItemShown> full_items = Items();
    ASSERT_EQ(rows.size(), full_rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_TRUE(SameView(rows[i], full_rows[i])) << "row " << i << ": " << ui::ToUtf8(rows[i].Caption)
                                                   << " where a fill shows " << ui::ToUtf8(full_rows[i].Caption);
    ASSERT_EQ(items.size(), full_items.size());
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_TRUE(SameView(items[i], full_items[i]))
          << "item " << i << ": " << ui::ToUtf8(items[i].Path) << " " << ui::ToUtf8(items[i].Kind)
          << " where a build shows " << ui::ToUtf8(full_items[i].Path) << " " << ui::ToUtf8(full_items[i].Kind);
  }

  std::wstring target_, other_, template_, sub_;
};

TEST_F(WatcherChangesTest, AChangeUpdatesOnlyItsRowsAndItemsAndEndsAsAFullRead) {
  const struct Case {
    const char* what;
    std::function<void()> change;
    // The captions and link files the change makes anew; every other row
    // and item stays.
    std::set<std::wstring> changed;
    std::wstring selected_after;  // the row then selected ("link 0120" before)
    std::function<bool()> shown;  // true once the page shows the change (beyond the captions)
  } cases[] = {
      {"a link added among them",
       [&] { ASSERT_TRUE(WriteLink(Link(L"link 0070b"), target_)); },
       {L"link 0070b"},
       L"link 0060",
       nullptr},
      {"a link deleted",
       [&] { ASSERT_TRUE(DeleteFileW(Link(L"link 0030").c_str())); },
       {L"link 0030"},
       L"link 0060",
       nullptr},
      {"the selected link deleted",
       [&] { ASSERT_TRUE(DeleteFileW(Link(L"link 0060").c_str())); },
       {L"link 0060"},
       L"",
       nullptr},
      {"the selected link renamed to sort elsewhere",
       [&] { ASSERT_TRUE(MoveFileW(Link(L"link 0060").c_str(), Link(L"a renamed link").c_str())); },
       {L"link 0060", L"a renamed link"},
       L"a renamed link",
       nullptr},
      {"the selected link renamed in place",
       [&] { ASSERT_TRUE(MoveFileW(Link(L"link 0060").c_str(), Link(L"link 0060 again").c_str())); },
       {L"link 0060", L"link 0060 again"},
       L"link 0060 again",
       nullptr},
      {"a link's target rewritten",
       [&] { ASSERT_TRUE(WriteLink(Link(L"link 0090"), other_)); },
       {L"link 0090"},
       L"link 0060",
       [&] { return Row(L"link 0090") >= 0 && List()->SubItem(Row(L"link 0090"), 0) == other_; }},
      {"a subfolder made, with a link in it",
       [&] {
         ASSERT_TRUE(CreateDirectoryW((links_ + L"\\New folder").c_str(), nullptr));
         ASSERT_TRUE(WriteLink(links_ + L"\\New folder\\Made.lnk", target_));
       },
       {L"New folder"},
       L"link 0060",
       [&] {
         for (const ItemShown& item : Items())
           if (item.Path == L"New folder\\Made") return true;
         return false;
       }},
      {"a subfolder removed",
       [&] { ASSERT_TRUE(WaitFor([&] { return RemoveTree(sub_); })); },
       {L"Sub"},
       L"link 0060",
       nullptr},
      {"a link changed in a subfolder",
       [&] { ASSERT_TRUE(WriteLink(sub_ + L"\\inner 0009.lnk", target_)); },
       {},
       L"link 0060",
       [&] {
         for (const ItemShown& item : Items())
           if (item.Path == L"Sub\\inner 0009") return true;
         return false;
       }},
      {"a hundred links dropped in at once",
       [&] {
         for (int i = 0; i < 100; ++i)
           ASSERT_TRUE(CopyFileW(Link(L"link 0000").c_str(), Link(Numbered(L"dropped", i)).c_str(), TRUE));
       },
       {},
       L"link 0060",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // From the same start each time, shown whole.
    ASSERT_TRUE(form_->Watcher->StopLinksWatcher());
    MakeLinks();
    form_->Watcher->StartLinksWatcher();
    form_->LinksFolderChanged();
    List()->Select(Row(L"link 0060"));
    SendMessageW(List()->Handle(), LVM_ENSUREVISIBLE, kLinks - 5, FALSE);
    const int top = TopRow();
    ASSERT_GT(top, 0) << "the list is scrolled";
    const std::wstring top_caption = List()->ItemCaption(top);
    const std::vector<RowShown> before = Rows();
    const std::vector<ItemShown> items_before = Items();
    RefillCounter reports(*form_);

    c.change();
    const bool shown =
        WaitFor([&] { return reports.Count() > 0 && PageCaptions() == FolderCaptions() && (!c.shown || c.shown()); });
    EXPECT_TRUE(shown) << "page " << Rows().size() << " rows, folder " << FolderCaptions().size();
    // Let every report of the change in: the views then rest.
    EXPECT_TRUE(WaitPostedHandled());
    const std::vector<RowShown> rows = Rows();
    const std::vector<ItemShown> items = Items();
    if (std::string(c.what).find("hundred") != std::string::npos)
      EXPECT_LT(reports.Count(), 10) << "a burst is taken in few reports, not one per link";

    // Every row that stayed is the same item; the selection went with its
    // link, and the list scrolled nowhere.
    std::map<std::wstring, LPARAM> ids;
    for (const RowShown& row : rows) ids[row.Caption] = row.Id;
    for (const RowShown& row : before) {
      if (c.changed.count(row.Caption) || !ids.count(row.Caption)) continue;
      EXPECT_EQ(ids[row.Caption], row.Id) << ui::ToUtf8(row.Caption) << " was made anew";
    }
    if (c.selected_after.empty()) {
      EXPECT_EQ(List()->Selected(), -1);
    } else {
      ASSERT_GE(List()->Selected(), 0);
      EXPECT_EQ(List()->ItemCaption(List()->Selected()), c.selected_after);
      // The selected row is the one selected before, renamed or not.
      for (const RowShown& row : before)
        if (row.Selected) EXPECT_EQ(rows[static_cast<size_t>(List()->Selected())].Id, row.Id);
    }
    // The row at the top stays there; where it went, the list stays at
    // the same row.
    if (Row(top_caption) >= 0 && !c.changed.count(top_caption))
      EXPECT_EQ(List()->ItemCaption(TopRow()), top_caption);
    else
      EXPECT_EQ(TopRow(), top);
    // The submenu's items that stayed are the same objects.
    std::map<std::wstring, const ui::TMenuItem*> objects;
    for (const ItemShown& item : items) objects[item.Path] = item.Object;
    for (const ItemShown& item : items_before) {
      std::wstring head = item.Path.substr(0, item.Path.find(L'\\'));
      if (c.changed.count(head) || c.changed.count(item.Path) || item.Kind.rfind(L"placeholder", 0) == 0 ||
          !objects.count(item.Path))
        continue;
      EXPECT_EQ(objects[item.Path], item.Object) << ui::ToUtf8(item.Path) << " was made anew";
    }
    EXPECT_EQ(SubmenuWindowsTexts().size(), static_cast<size_t>(form_->MenuItemLinks->Count()));
    ExpectAsAFullRead(rows, items);
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

// More changes than a report can name (the system's buffer runs over): the
// views read the folder whole, and end as a full read.
TEST_F(WatcherChangesTest, ChangesPastWhatAReportCanNameRefillEverything) {
  const std::vector<RowShown> before = Rows();
  RefillCounter reports(*form_);
  // Written while nothing is handed over: the watcher's buffer holds far
  // fewer names than these.
  const std::wstring long_name(80, L'x');
  for (int i = 0; i < 1500; ++i)
    ASSERT_TRUE(CopyFileW(template_.c_str(), Link(long_name + Numbered(L" copy", i)).c_str(), FALSE));
  EXPECT_TRUE(WaitFor([&] { return reports.Count() > 0 && PageCaptions() == FolderCaptions(); }, 30000))
      << "page " << Rows().size() << " rows, folder " << FolderCaptions().size();
  EXPECT_TRUE(WaitPostedHandled());
  const std::vector<RowShown> rows = Rows();
  // A full refill makes every row anew.
  int kept = 0;
  for (const RowShown& row : before)
    for (const RowShown& now : rows)
      if (now.Caption == row.Caption && now.Id == row.Id) ++kept;
  EXPECT_EQ(kept, 0) << "rows kept through a report that could not name its changes";
  ExpectAsAFullRead(rows, Items());
  EXPECT_TRUE(errors_.Messages().empty());
}

// Links dropped on the page while other links come and go from outside: the
// changes the watcher hands over during the drop are applied after it, and
// the page and the submenu end as a full read.
TEST_F(WatcherChangesTest, ChangesDuringTheDropInOfLinksEndAsAFullRead) {
  std::vector<std::wstring> dropped;
  for (int i = 0; i < 40; ++i) dropped.push_back(fixture_.MakeFile(Numbered(L"dropped", i) + L".txt"));
  std::atomic<bool> done{false};
  std::thread outside([&] {
    for (int i = 0; i < 40; ++i) {
      CopyFileW(template_.c_str(), Link(Numbered(L"outside", i)).c_str(), FALSE);
      DeleteFileW(Link(Numbered(L"link", i)).c_str());
    }
    done = true;
  });
  DropFiles(List()->Handle(), dropped);
  ASSERT_TRUE(WaitFor([&] { return done.load(); }, 60000));
  outside.join();
  EXPECT_TRUE(WaitFor([&] { return PageCaptions() == FolderCaptions(); }, 30000))
      << "page " << Rows().size() << " rows, folder " << FolderCaptions().size();
  EXPECT_TRUE(WaitPostedHandled());
  EXPECT_EQ(FolderCaptions().count(L"dropped 0039"), 1u);
  ExpectAsAFullRead(Rows(), Items());
  EXPECT_TRUE(errors_.Messages().empty());
}

}  // namespace

// The Links page: one folder of the links tree at a time as a list, its
// subfolders first, then its links with their properties; the view styles
// (speed buttons and the View submenu kept in step), opening, renaming and
// the context menus of links, and the way down into a subfolder (a double
// click or Enter on it) and up again (the Up button or Backspace).
//
// The page keeps no data of its own but the folder it shows, by its names
// below the links folder: the links folder is the only store, and every fill
// rebuilds the list from it, falling back to the nearest folder above when
// the one shown is gone. Each row keeps the name of the file or folder it
// was made from (its item data points into the fill's list of rows), and
// every action on a row finds the file from there, never from the caption,
// which the user edits. A rename is checked before it reaches the file system,
// because the typed name becomes part of a path: a name that could leave the
// links folder, name a device or vanish from the lists is refused, and so is
// a name already taken. The caption takes the new name only once the file
// really has it; every refusal tells the user why.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "settings/LinksPage.h"

#include "links/LinkIcons.h"
#include "links/LinksFolder.h"
#include "settings/FileDrag.h"
#include "settings/TaskbarMenuCommand.h"
#include "options/Options.h"
#include "shell/ContextMenus.h"
#include "shell/DeviceNames.h"
#include "shell/FolderWalk.h"
#include "shell/ShellRoutines.h"
#include "shell/TaskbarShortcut.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Errors.h"
#include "ui/Handles.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Strings.h"

using ui::TMouseButton;
using ui::TShiftState;

namespace {

// ---- glyphs: 16 x 15 pictures drawn with GDI --------------------------------

struct GlyphPen {
  HDC dc;
  COLORREF ink, fill;
  void Box(int l, int t, int r, int b) const {  // outline in ink, filled
    RECT rc{l, t, r, b};
    ui::UniqueBrush outline(CreateSolidBrush(ink));
    ui::UniqueBrush inside(CreateSolidBrush(fill));
    FillRect(dc, &rc, outline.get());
    InflateRect(&rc, -1, -1);
    if (rc.right > rc.left && rc.bottom > rc.top) FillRect(dc, &rc, inside.get());
  }
  void Line(int l, int t, int r) const {  // one-pixel horizontal line
    RECT rc{l, t, r, t + 1};
    ui::UniqueBrush b(CreateSolidBrush(ink));
    FillRect(dc, &rc, b.get());
  }
};

GlyphPen PenFor(HDC dc, bool enabled) {
  if (!enabled) return {dc, GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_BTNFACE)};
  return {dc, RGB(0, 0, 128), RGB(96, 160, 255)};
}

void GlyphProperties(HDC dc, const RECT& g, bool enabled) {
  GlyphPen p = PenFor(dc, enabled);
  int x = g.left, y = g.top;
  p.fill = enabled ? RGB(255, 255, 255) : p.fill;
  p.Box(x + 2, y, x + 12, y + 14);  // a sheet
  for (int row = 3; row <= 11; row += 2) p.Line(x + 4, y + row, x + 10);
  p.fill = enabled ? RGB(255, 200, 0) : p.fill;
  p.Box(x + 10, y + 8, x + 16, y + 14);  // and its tag
}

void GlyphLargeIcons(HDC dc, const RECT& g, bool enabled) {
  GlyphPen p = PenFor(dc, enabled);
  int x = g.left, y = g.top;
  p.Box(x + 1, y + 1, x + 7, y + 7);
  p.Box(x + 9, y + 1, x + 15, y + 7);
  p.Box(x + 1, y + 8, x + 7, y + 14);
  p.Box(x + 9, y + 8, x + 15, y + 14);
}

void GlyphSmallIcons(HDC dc, const RECT& g, bool enabled) {
  GlyphPen p = PenFor(dc, enabled);
  int x = g.left, y = g.top;
  for (int row = 0; row < 3; ++row) {
    int t = y + 1 + row * 5;
    p.Box(x + 0, t, x + 3, t + 3);
    p.Line(x + 4, t + 1, x + 7);
    p.Box(x + 8, t, x + 11, t + 3);
    p.Line(x + 12, t + 1, x + 15);
  }
}

void GlyphList(HDC dc, const RECT& g, bool enabled) {
  GlyphPen p = PenFor(dc, enabled);
  int x = g.left, y = g.top;
  for (int row = 0; row < 4; ++row) {
    int t = y + row * 4;
    p.Box(x + 1, t, x + 4, t + 3);
    p.Line(x + 6, t + 1, x + 14);
  }
}

void GlyphDetails(HDC dc, const RECT& g, bool enabled) {
  GlyphPen p = PenFor(dc, enabled);
  int x = g.left, y = g.top;
  p.Line(x, y + 1, x + 16);  // the header
  for (int row = 0; row < 3; ++row) {
    int t = y + 4 + row * 4;
    p.Box(x + 0, t, x + 3, t + 3);
    p.Line(x + 4, t + 1, x + 8);
    p.Line(x + 9, t + 1, x + 12);
    p.Line(x + 13, t + 1, x + 16);
  }
}

void GlyphUp(HDC dc, const RECT& g, bool enabled) {
  GlyphPen p = PenFor(dc, enabled);
  int x = g.left, y = g.top;
  for (int row = 0; row < 6; ++row) p.Line(x + 7 - row, y + 1 + row, x + 9 + row);  // the head
  p.Box(x + 6, y + 7, x + 10, y + 14);                                              // the shaft
}

const std::array<const wchar_t*, 6> kColumns = {L"Link", L"Target", L"Arguments", L"Start in", L"Shortcut key", L"Run"};

// Restores drawing of the list however a fill ends.
class UpdateScope {
 public:
  explicit UpdateScope(ui::TListView* list) : list_(list) { list_->BeginUpdate(); }
  ~UpdateScope() { list_->EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  ui::TListView* list_;
};

// The page's list view: Enter and Backspace on the list are raised as events
// of their own (the list view tells both only as notifications).
class TLinksListView : public ui::TListView {
 public:
  using ui::TListView::TListView;
  std::function<void(ui::TComponent* sender)> OnReturn;  // Enter on the list
  std::function<void(ui::TComponent* sender)> OnBack;    // Backspace on the list

  bool ReflectNotify(NMHDR* header, LRESULT& result) override {
    if (header->code == NM_RETURN) {
      if (OnReturn) OnReturn(this);
      result = 0;
      return true;
    }
    if (header->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_BACK) {
      if (OnBack) OnBack(this);
      result = 0;
      return true;
    }
    return ui::TListView::ReflectNotify(header, result);
  }
};

// What a row shows: its texts by column and its icon.
struct TRowView {
  std::array<std::wstring, kColumns.size()> Texts;
  int Image = 0;
};

// The readers of rows: one link object for all the reads, the icons of
// names' types, the folder icon.
struct TRowReading {
  TShortcutReader Reader;
  TTypeIcons TypeIcons;
  TLinkIcons FolderIcons;
};

// The row of the link or subfolder file in folder: one load of a link for
// all five values; the icon follows from them.
TRowView ReadRow(TRowReading& readers, const std::wstring& folder, const std::wstring& file, bool is_folder) {
  TRowView view;
  std::wstring path = folder + L"\\" + file;
  if (is_folder) {
    view.Image = readers.FolderIcons.FolderIcon(path, false);
    view.Texts[0] = file;
    return view;
  }
  // An Internet shortcut is no shell link: its address is its target,
  // and it shows the icon of its file type.
  const bool internet = HasExtension(file, L"url");
  TShortcutInfo info = internet ? TShortcutInfo{} : readers.Reader.Read(path);
  view.Image = LinkIconIndex(path, info.Target, readers.TypeIcons);
  if (internet) info.Target = InternetShortcutAddress(path);
  view.Texts[0] = RemoveFileExt(file);
  view.Texts[1] = std::move(info.Target);
  view.Texts[2] = std::move(info.Arguments);
  view.Texts[3] = std::move(info.WorkingDir);
  view.Texts[4] = HotKeyToText(info.HotKey);
  view.Texts[5] = ShowCmdToText(info.ShowCmd);
  return view;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

void Tell(const std::wstring& message) { ui::Application().HandleException(ui::Error(message)); }

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

struct TLinksPage::TRowReaders : TRowReading {};

TLinksPage::TLinksPage(ui::TComponent* owner, ui::TTabSheet* sheet, TSettingsHost& host)
    : ui::TComponent(owner), sheet_(sheet), host_(host) {
  StaticTextHowTo = new ui::TStaticText(
      this, sheet_,
      L"Drag items from the explorer or the desktop to create links. Right-click for options. Click a selected link "
      L"to rename it.",
      0, 0, 318, 29, ui::SysColor(COLOR_INFOBK));
  StaticTextHowTo->Name = L"StaticTextHowTo";

  auto button = [this](const wchar_t* name, const wchar_t* hint, int left, int group,
                       void (*glyph)(HDC, const RECT&, bool)) {
    auto* b = new ui::TSpeedButton(this, sheet_, left, 1, 25, 25);
    b->Name = name;
    b->GroupIndex = group;
    b->SetHint(hint);
    b->Glyph = glyph;
    return b;
  };
  SpeedButtonProperties = button(L"SpeedButtonProperties", L"Properties", 321, 0, GlyphProperties);
  SpeedButtonProperties->SetEnabled(false);
  SpeedButtonLargeIcons = button(L"SpeedButtonLargeIcons", L"Large Icons", 347, 1, GlyphLargeIcons);
  SpeedButtonSmallIcons = button(L"SpeedButtonSmallIcons", L"Small Icons", 373, 1, GlyphSmallIcons);
  SpeedButtonList = button(L"SpeedButtonList", L"List", 399, 1, GlyphList);
  SpeedButtonDetails = button(L"SpeedButtonDetails", L"Details", 425, 1, GlyphDetails);
  SpeedButtonDetails->SetDown(true);
  SpeedButtonProperties->OnClick = [this](ui::TComponent* s) { SpeedButtonPropertiesClick(s); };
  SpeedButtonLargeIcons->OnClick = [this](ui::TComponent* s) { SpeedButtonLargeIconsClick(s); };
  SpeedButtonSmallIcons->OnClick = [this](ui::TComponent* s) { SpeedButtonSmallIconsClick(s); };
  SpeedButtonList->OnClick = [this](ui::TComponent* s) { SpeedButtonListClick(s); };
  SpeedButtonDetails->OnClick = [this](ui::TComponent* s) { SpeedButtonDetailsClick(s); };

  // The folder shown, on a line of its own above the list, with the way up.
  SpeedButtonUp = new ui::TSpeedButton(this, sheet_, 0, 30, 25, 21);
  SpeedButtonUp->Name = L"SpeedButtonUp";
  SpeedButtonUp->SetHint(L"Up one folder");
  SpeedButtonUp->Glyph = GlyphUp;
  SpeedButtonUp->SetEnabled(false);
  SpeedButtonUp->OnClick = [this](ui::TComponent* s) { SpeedButtonUpClick(s); };
  StaticTextFolder = new ui::TStaticText(this, sheet_, L"", 29, 33, 422, 16, ui::SysColor(COLOR_BTNFACE));
  StaticTextFolder->Name = L"StaticTextFolder";

  auto* list = new TLinksListView(this, sheet_, 0, 52, 451, 234);
  list->OnReturn = [this](ui::TComponent* s) { ListViewReturn(s); };
  list->OnBack = [this](ui::TComponent* s) { SpeedButtonUpClick(s); };
  ListView = list;
  ListView->Name = L"ListView";
  for (const wchar_t* caption : kColumns) ListView->AddColumn(caption, LVSCW_AUTOSIZE_USEHEADER);
  ListView->OnChange = [this](ui::TComponent* s) { ListViewChange(s); };
  ListView->OnDblClick = [this](ui::TComponent* s) { ListViewDblClick(s); };
  ListView->OnEdited = [this](ui::TComponent* s, std::wstring& text, bool& accept) { ListViewEdited(s, text, accept); };
  ListView->OnMouseUp = [this](ui::TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
    ListViewMouseUp(s, b, sh, x, y);
  };

  PopupMenuListView = new ui::TPopupMenu(this);
  PopupMenuListView->Name = L"PopupMenuListView";
  auto view = std::make_unique<ui::TMenuItem>(L"View");
  view->Name = L"MenuItemView";
  MenuItemView = PopupMenuListView->Items()->Add(std::move(view));
  auto style_item = [this](const wchar_t* caption, const wchar_t* name, void (TLinksPage::*handler)(ui::TMenuItem*)) {
    auto item = std::make_unique<ui::TMenuItem>(caption);
    item->Name = name;
    item->OnClick = [this, handler](ui::TMenuItem* s) { (this->*handler)(s); };
    return MenuItemView->Add(std::move(item));
  };
  MenuItemLargeIcons = style_item(L"Large Icons", L"MenuItemLargeIcons", &TLinksPage::MenuItemLargeIconsClick);
  MenuItemSmallIcons = style_item(L"Small Icons", L"MenuItemSmallIcons", &TLinksPage::MenuItemSmallIconsClick);
  MenuItemList = style_item(L"List", L"MenuItemList", &TLinksPage::MenuItemListClick);
  MenuItemDetails = style_item(L"Details", L"MenuItemDetails", &TLinksPage::MenuItemDetailsClick);
  // The shortcut that opens a folder as a menu: the selected folder's, or,
  // with none selected, one the user picks.
  auto taskbar = std::make_unique<ui::TMenuItem>(kMakeTaskbarMenuCaption);
  taskbar->Name = L"MenuItemTaskbarMenu";
  taskbar->OnClick = [this](ui::TMenuItem*) {
    const TRow* row = RowAt(ListView->Selected());
    MakeTaskbarMenuFor(host_.OwnerWindow(), row && row->Folder ? ShownFolder() + L"\\" + row->File : std::wstring());
  };
  PopupMenuListView->Items()->Add(std::move(taskbar));
}

void TLinksPage::SetUpLinksPage() {
  ListView->SetSmallImages(host_.SmallImages());
  ListView->SetLargeImages(host_.LargeImages());
  for (int c = 0; c < ListView->ColumnCount(); ++c) ListView->SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
  const uint8_t style = host_.ProgramOptions().ViewStyle;
  SetViewStyle(style);
  UpdateViewMenu();
  ui::TSpeedButton* buttons[] = {SpeedButtonLargeIcons, SpeedButtonSmallIcons, SpeedButtonList, SpeedButtonDetails};
  if (style < 4) buttons[style]->SetDown(true);
}

void TLinksPage::FillLinksList() {
  if (ListView->SmallImages() != host_.SmallImages()) ListView->SetSmallImages(host_.SmallImages());
  if (ListView->LargeImages() != host_.LargeImages()) ListView->SetLargeImages(host_.LargeImages());
  // The selected row is selected again when the same folder is shown and its
  // file is still there.
  std::optional<TRow> was_selected;
  if (const TRow* row = RowAt(ListView->Selected())) was_selected = *row;
  const std::vector<std::wstring> was_shown = shown_;
  int select = -1;
  // The columns are fitted to the new rows only: fitting them to the rows
  // about to go first would measure every old text for nothing.
  {
    UpdateScope update(ListView);
    ListView->Clear();
    // The tree as the Links submenu reads it, so the page shows the same
    // subfolders and links; the folder shown is found in it by name, as far
    // down as it still goes.
    order_ = ListingOrder(host_.ProgramOptions());
    const TLinkFolder tree = ReadLinkTree(GetLinksDir(), order_);
    const TLinkFolder* shown = &tree;
    size_t depth = 0;
    for (; depth < shown_.size(); ++depth) {
      auto sub = std::find_if(shown->Folders.begin(), shown->Folders.end(),
                              [&](const TLinkFolder& f) { return SameNameIgnoringCase(f.Name, shown_[depth]); });
      if (sub == shown->Folders.end()) break;
      shown_[depth] = sub->Name;  // as the folder spells it now
      shown = &*sub;
    }
    shown_.resize(depth);
    rows_.clear();
    rows_.reserve(shown->Folders.size() + shown->Links.size());
    for (const TLinkFolder& sub : shown->Folders) rows_.push_back({sub.Name, true});
    for (const std::wstring& name : shown->Links) rows_.push_back({name, false});
    // One link object for the whole fill, one load of it per link for all five
    // values; the icon follows from them. The texts are kept by column.
    readers_ = std::make_unique<TRowReaders>();
    TRowReaders& readers = *readers_;
    std::array<std::vector<std::wstring>, kColumns.size()> texts;
    std::vector<int> images;
    for (auto& column : texts) column.reserve(rows_.size());
    images.reserve(rows_.size());
    for (TRow& row : rows_) {
      row.Id = next_id_++;
      TRowView view = ReadRow(readers, shown->Path, row.File, row.Folder);
      images.push_back(view.Image);
      for (size_t c = 0; c < texts.size(); ++c) texts[c].push_back(std::move(view.Texts[c]));
    }
    auto add_row = [&](size_t i) {
      ListView->AddItem(texts[0][i], images[i], {texts[1][i], texts[2][i], texts[3][i], texts[4][i], texts[5][i]},
                        rows_[i].Id);
    };
    // All columns but the last are fitted on the rows that hold their widest
    // texts alone: the list view's own fit measures every cell with a device
    // context of its own, and in those columns a row's width follows from its
    // text. The last column fills the rest of the width, which the rows'
    // scroll bar narrows: it is fitted with every row present.
    std::vector<size_t> widest;
    for (size_t c = 0; c + 1 < texts.size(); ++c) {
      int row = ListView->WidestText(texts[c]);
      if (row >= 0 && std::find(widest.begin(), widest.end(), static_cast<size_t>(row)) == widest.end())
        widest.push_back(static_cast<size_t>(row));
    }
    std::sort(widest.begin(), widest.end());
    for (size_t row : widest) add_row(row);
    for (int c = 0; c + 1 < ListView->ColumnCount(); ++c) ListView->SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
    ListView->Clear();
    ListView->Reserve(static_cast<int>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) add_row(i);
    if (was_selected && shown_ == was_shown) {
      for (size_t i = 0; i < rows_.size() && select < 0; ++i)
        if (rows_[i].Folder == was_selected->Folder && SameNameIgnoringCase(rows_[i].File, was_selected->File))
          select = static_cast<int>(i);
    }
  }
  if (int last = ListView->ColumnCount() - 1; last >= 0) ListView->SetColumnWidth(last, LVSCW_AUTOSIZE_USEHEADER);
  ShowFolderLine();
  if (select >= 0) ListView->Select(select);
  // Deleting the rows drops the selection without a change notification.
  ListViewChange(ListView);
}

TLinksPage::~TLinksPage() = default;

TLinksPage::TRowReaders& TLinksPage::Readers() {
  if (!readers_) readers_ = std::make_unique<TRowReaders>();
  return *readers_;
}

TLinksPage::TRow* TLinksPage::RowAt(int row) {
  if (row < 0) return nullptr;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(ListView->Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  auto index = static_cast<size_t>(row);
  if (index < rows_.size() && rows_[index].Id == item.lParam) return &rows_[index];
  auto found = std::find_if(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.Id == item.lParam; });
  return found != rows_.end() ? &*found : nullptr;
}

void TLinksPage::UpdateLinksList(TLinksChanges changes) {
  queued_.Append(std::move(changes));
  if (updating_) return;  // the update under way applies them next
  updating_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{updating_};
  while (!queued_.Empty()) {
    TLinksChanges next = std::move(queued_);
    queued_ = {};
    if (next.Full || !ApplyLinksChanges(next.Entries)) FillLinksList();
  }
}

size_t TLinksPage::RowPlace(const TRow& row, size_t skip) const {
  // The folders first, then the links, each group by name: after every row
  // that sorts before it.
  auto before = [&](const TRow& a) {
    if (a.Folder != row.Folder) return a.Folder;
    return CompareLinkNames(a.File, row.File, order_) < 0;
  };
  size_t lo = 0, hi = rows_.size() - (skip < rows_.size() ? 1 : 0);
  auto at = [&](size_t i) -> const TRow& { return rows_[skip < rows_.size() && i >= skip ? i + 1 : i]; };
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (before(at(mid)))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void TLinksPage::DeleteRow(size_t at) {
  SendMessageW(ListView->Handle(), LVM_DELETEITEM, at, 0);
  rows_.erase(rows_.begin() + static_cast<ptrdiff_t>(at));
}

void TLinksPage::InsertRow(const std::wstring& folder, size_t at, TRow row) {
  rows_.insert(rows_.begin() + static_cast<ptrdiff_t>(at), std::move(row));
  ShowRow(folder, at, true);
}

// Reads row at and shows it there: a new item, or the texts and the icon of
// the one there.
void TLinksPage::ShowRow(const std::wstring& folder, size_t at, bool insert) {
  const TRow& row = rows_[at];
  TRowView view = ReadRow(Readers(), folder, row.File, row.Folder);
  HWND list = ListView->Handle();
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = static_cast<int>(at);
  item.pszText = view.Texts[0].data();
  item.iImage = view.Image;
  item.lParam = row.Id;
  if (insert)
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  else
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  for (size_t c = 1; c < view.Texts.size(); ++c) {
    LVITEMW sub{};
    sub.iSubItem = static_cast<int>(c);
    sub.pszText = view.Texts[c].data();
    SendMessageW(list, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&sub));
  }
}

bool TLinksPage::ApplyLinksChanges(const std::vector<TLinkChange>& changes) {
  // The rows are sorted as the last fill sorted them.
  if (order_ != ListingOrder(host_.ProgramOptions())) return false;
  if (ListView->SmallImages() != host_.SmallImages()) return false;
  if (ListView->LargeImages() != host_.LargeImages()) return false;
  // The links folder is asked once (GetLinksDir makes it when missing).
  const std::wstring links_dir = GetLinksDir();
  std::wstring shown = links_dir;
  for (const std::wstring& name : shown_) shown += L"\\" + name;
  // The names of the folder shown that changed, each once, and the renames
  // among them in the order they were made: a renamed row takes its new
  // name first, and keeps its item.
  std::vector<std::wstring> names;
  // (Spelt exactly: a change of case only is settled under the new name
  // last.)
  auto touch = [&](const std::wstring& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  // The row of name, a subfolder's or a link's: among the rows its name
  // sorts equal to (in the order alone), the one spelt the same but for
  // case.
  auto find_row = [&](const std::wstring& name) {
    for (bool folder : {true, false}) {
      auto row = std::partition_point(rows_.begin(), rows_.end(), [&](const TRow& r) {
        return r.Folder != folder ? r.Folder : CompareNames(r.File, name, order_) < 0;
      });
      for (; row != rows_.end() && row->Folder == folder && CompareNames(row->File, name, order_) == 0; ++row)
        if (SameNameIgnoringCase(row->File, name)) return static_cast<int>(row - rows_.begin());
    }
    return -1;
  };
  // The row at the top stays there (the list may scroll to its focused row
  // as rows come and go); when it went, the list stays at the same row.
  HWND list = ListView->Handle();
  const int top_before = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  const LPARAM top_id =
      top_before >= 0 && static_cast<size_t>(top_before) < rows_.size() ? rows_[static_cast<size_t>(top_before)].Id : 0;
  POINT origin_before{};
  SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin_before));
  std::set<LPARAM> moved_ids;
  // Renamed rows, out of the list until their new names are settled.
  std::map<std::wstring, TRow> carried;
  const int selected_before = ListView->Selected();
  const LPARAM selected_id = selected_before >= 0 && static_cast<size_t>(selected_before) < rows_.size()
                                 ? rows_[static_cast<size_t>(selected_before)].Id
                                 : 0;
  for (size_t i = 0; i < changes.size(); ++i) {
    const TLinkChange& change = changes[i];
    if (!shown_.empty()) {
      // The folder shown, or one on the way to it, renamed or removed: the
      // fill finds the folder to show.
      const std::wstring path = change.Folder + L"\\" + change.Name;
      if (SamePath(path, shown) || IsInFolder(shown, path)) return false;
    }
    if (!SamePath(change.Folder, shown)) continue;
    touch(change.Name);
    if (change.Action != FILE_ACTION_RENAMED_OLD_NAME || i + 1 >= changes.size()) continue;
    const TLinkChange& renamed = changes[i + 1];
    if (renamed.Action != FILE_ACTION_RENAMED_NEW_NAME || !SamePath(renamed.Folder, change.Folder)) continue;
    ++i;
    touch(renamed.Name);
    int from = find_row(change.Name);
    if (from < 0 || SameNameIgnoringCase(change.Name, renamed.Name)) continue;
    TRow row = rows_[static_cast<size_t>(from)];
    DeleteRow(static_cast<size_t>(from));
    moved_ids.insert(row.Id);
    carried[renamed.Name] = std::move(row);
  }
  if (names.empty()) return true;
  for (const std::wstring& name : names) {
    const TLinkEntry entry = ReadLinkEntry(links_dir, shown, name);
    int at = find_row(name);
    const bool folder = entry.Kind == TLinkEntryKind::Folder;
    if (at >= 0 && (entry.Kind == TLinkEntryKind::None || rows_[static_cast<size_t>(at)].Folder != folder)) {
      DeleteRow(static_cast<size_t>(at));
      at = -1;
    }
    if (entry.Kind == TLinkEntryKind::None) continue;
    if (at < 0) {
      TRow row{entry.Name, folder, 0};
      if (auto took = carried.find(name); took != carried.end() && took->second.Folder == folder)
        row.Id = took->second.Id;  // the row of the renamed file, with its item data
      else
        row.Id = next_id_++;
      const size_t place = RowPlace(row, rows_.size());
      InsertRow(shown, place, std::move(row));
      continue;
    }
    auto here = static_cast<size_t>(at);
    rows_[here].File = entry.Name;  // as the folder spells it now
    const size_t place = RowPlace(rows_[here], here);
    if (place == here) {
      ShowRow(shown, here, false);
      continue;
    }
    // Its new name sorts elsewhere: the row moves there, with its item data.
    moved_ids.insert(rows_[here].Id);
    TRow row = rows_[here];
    DeleteRow(here);
    InsertRow(shown, place, std::move(row));
  }
  // A row that moved takes the selection with it; a row that went, the
  // selection and the Properties button.
  bool selection_kept = !selected_id;
  for (size_t i = 0; selected_id && i < rows_.size(); ++i)
    if (rows_[i].Id == selected_id) {
      if (moved_ids.count(selected_id)) ListView->Select(static_cast<int>(i));
      selection_kept = true;
      break;
    }
  if (ViewStyle() == 3) {
    int top = top_before;
    for (size_t i = 0; top_id && i < rows_.size(); ++i)
      if (rows_[i].Id == top_id) top = static_cast<int>(i);
    const int now = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    if (top != now && !rows_.empty()) {
      const RECT row = ListView->ItemRect(0);
      SendMessageW(list, LVM_SCROLL, 0, (top - now) * (row.bottom - row.top));
    }
  } else if (ViewStyle() != 2) {
    // The icon views scroll by pixels from their origin.
    POINT origin{};
    SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    if (origin.x != origin_before.x || origin.y != origin_before.y)
      SendMessageW(list, LVM_SCROLL, origin_before.x - origin.x, origin_before.y - origin.y);
  }
  if (!selection_kept) ListViewChange(ListView);
  return true;
}

std::wstring TLinksPage::ShownFolder() const {
  std::wstring dir = GetLinksDir();
  for (const std::wstring& name : shown_) dir += L"\\" + name;
  return dir;
}

std::wstring TLinksPage::ShownFolderCaption() const {
  const std::wstring dir = GetLinksDir();
  std::wstring caption = dir.substr(dir.find_last_of(L"\\:") + 1);
  for (const std::wstring& name : shown_) caption += L"\\" + name;
  return caption;
}

void TLinksPage::ShowFolderLine() {
  StaticTextFolder->SetText(ShownFolderCaption());
  SpeedButtonUp->SetEnabled(!shown_.empty());
}

bool TLinksPage::EnterSelectedFolder() {
  const TRow* row = RowAt(ListView->Selected());
  if (!row || !row->Folder) return false;
  shown_.push_back(row->File);
  // Nothing of the folder left is selected in the one entered.
  ListView->Select(-1);
  FillLinksList();
  return true;
}

void TLinksPage::ShowParentFolder() {
  if (shown_.empty()) return;
  const std::wstring left = shown_.back();
  shown_.pop_back();
  ListView->Select(-1);
  FillLinksList();
  // The folder just left is selected, so Enter goes back into it.
  for (int i = 0; i < ListView->Count(); ++i) {
    const TRow* row = RowAt(i);
    if (row && row->Folder && SameNameIgnoringCase(row->File, left)) {
      ListView->Select(i);
      SendMessageW(ListView->Handle(), LVM_ENSUREVISIBLE, i, FALSE);
      break;
    }
  }
}

std::wstring TLinksPage::SelectedLinkPath() {
  const TRow* row = RowAt(ListView->Selected());
  if (!row || row->Folder) return {};
  return ShownFolder() + L"\\" + row->File;
}

std::wstring TLinksPage::LinkPathToOpen() {
  std::wstring path = SelectedLinkPath();
  if (path.empty() || !IsDeviceName(path)) return path;
  Tell(DeviceNameOpenRefusal(L"link", RemoveFileExt(path)) + L" Rename the link first.");
  return {};
}

void TLinksPage::SetViewStyle(int style) { ListView->SetViewStyle(style); }

int TLinksPage::ViewStyle() const { return ListView->ViewStyle(); }

void TLinksPage::UpdateViewMenu() {
  int style = ViewStyle();
  MenuItemLargeIcons->SetChecked(style == 0);
  MenuItemSmallIcons->SetChecked(style == 1);
  MenuItemList->SetChecked(style == 2);
  MenuItemDetails->SetChecked(style == 3);
}

void TLinksPage::ChangeViewStyle(int style, ui::TSpeedButton* press) {
  SetViewStyle(style);
  if (press) press->SetDown(true);
  host_.ProgramOptions().ViewStyle = static_cast<uint8_t>(ViewStyle());
  UpdateViewMenu();
}

void TLinksPage::MenuItemLargeIconsClick(ui::TMenuItem*) { ChangeViewStyle(0, SpeedButtonLargeIcons); }
void TLinksPage::MenuItemSmallIconsClick(ui::TMenuItem*) { ChangeViewStyle(1, SpeedButtonSmallIcons); }
void TLinksPage::MenuItemListClick(ui::TMenuItem*) { ChangeViewStyle(2, SpeedButtonList); }
void TLinksPage::MenuItemDetailsClick(ui::TMenuItem*) { ChangeViewStyle(3, SpeedButtonDetails); }
void TLinksPage::SpeedButtonLargeIconsClick(ui::TComponent*) { ChangeViewStyle(0, nullptr); }
void TLinksPage::SpeedButtonSmallIconsClick(ui::TComponent*) { ChangeViewStyle(1, nullptr); }
void TLinksPage::SpeedButtonListClick(ui::TComponent*) { ChangeViewStyle(2, nullptr); }
void TLinksPage::SpeedButtonDetailsClick(ui::TComponent*) { ChangeViewStyle(3, nullptr); }

// Properties are a link's: a folder's row has none.
void TLinksPage::ListViewChange(ui::TComponent*) {
  const TRow* row = RowAt(ListView->Selected());
  SpeedButtonProperties->SetEnabled(row && !row->Folder);
}

void TLinksPage::ListViewDblClick(ui::TComponent*) {
  if (ListView->Selected() < 0) return;
  if (EnterSelectedFolder()) return;
  // As the Links submenu opens it: the shortcut's chain checked, every
  // failure told.
  std::wstring path = LinkPathToOpen();
  if (!path.empty()) OpenListedShortcut(host_.OwnerWindow(), path);
}

void TLinksPage::ListViewReturn(ui::TComponent* sender) { ListViewDblClick(sender); }

void TLinksPage::SpeedButtonUpClick(ui::TComponent*) { ShowParentFolder(); }

void TLinksPage::SpeedButtonPropertiesClick(ui::TComponent*) {
  if (ListView->Selected() < 0) return;
  std::wstring path = LinkPathToOpen();
  if (!path.empty()) InvokeMenuVerbOnPath(host_.OwnerWindow(), path, L"Properties");
}

void TLinksPage::ListViewEdited(ui::TComponent*, std::wstring& text, bool& accept) {
  // Whatever is refused, accept goes false: the caption goes back to the old
  // name, which is still the file's.
  int index = ListView->Selected();
  const TRow* row = RowAt(index);
  if (!row) {
    accept = false;
    return;
  }
  const std::wstring old_file = row->File;
  const bool folder = row->Folder;
  if (text == ListView->ItemCaption(index)) return;  // nothing to rename
  if (folder) {
    accept = false;
    Tell(L"Folders are renamed and deleted in Explorer.");
    return;
  }
  if (std::wstring refusal = LinkNameRefusal(text); !refusal.empty()) {
    accept = false;
    Tell(refusal);
    return;
  }
  // The file keeps its own extension, whatever kind of link it is.
  const std::wstring dir = ShownFolder();
  const std::wstring new_file = text + old_file.substr(RemoveFileExt(old_file).size());
  const std::wstring new_path = dir + L"\\" + new_file;
  // The shell's own answer to a taken name differs between systems (a
  // question, an error code, nothing at all): it is never asked. A change of
  // case only is the same file.
  if (!SameNameIgnoringCase(new_file, old_file) &&
      GetFileAttributesW(VerbatimPath(new_path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    accept = false;
    Tell(L"A link named \"" + text + L"\" already exists.");
    return;
  }
  TFileOpResult result = RenameFileChecked(dir + L"\\" + old_file, new_path);
  if (!result.Succeeded()) {
    accept = false;
    Tell(L"The link \"" + ListView->ItemCaption(index) + L"\" could not be renamed. " + FileOpFailureText(result));
    return;
  }
  // The rename may have let a refill run, which made the rows anew.
  if (TRow* renamed = RowAt(index); renamed && renamed->File == old_file) renamed->File = new_file;
}

void TLinksPage::ListViewMouseUp(ui::TComponent*, TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::Right) return;
  const TRow* row = RowAt(ListView->ItemAt(x, y));
  if (row && !row->Folder) {
    // The press on the link has just selected it.
    if (ListView->Selected() < 0) return;
    std::wstring path = LinkPathToOpen();
    if (!path.empty()) ShowLinkContextMenuOnPath(host_.OwnerWindow(), path);
    return;
  }
  // Empty space, or a folder's row: a folder has no link menu.
  POINT pt{x, y};
  ClientToScreen(ListView->Handle(), &pt);
  PopupMenuListView->Show(pt.x, pt.y, TPM_LEFTALIGN | TPM_RIGHTBUTTON, host_.OwnerWindow());
}

void TLinksPage::FileDragDrop(const std::vector<std::wstring>& paths) {
  // The links go into the folder shown.
  const std::wstring folder = ShownFolder();
  std::wstring refused, failed, failure;
  for (const auto& name : paths) {
    // Its link would be named after a device: writing it would open the
    // device instead.
    if (IsDeviceName(RemoveFileExt(name))) {
      refused += (refused.empty() ? L"\"" : L", \"") + name.substr(name.find_last_of(L'\\') + 1) + L"\"";
      continue;
    }
    // A shortcut that cannot be written is told after the others of the
    // drop are made, with the system's reason.
    HRESULT hr = E_FAIL;
    try {
      hr = CreateLinkForFile(name, folder);
    } catch (const std::exception&) {
    }
    if (FAILED(hr)) {
      failed += (failed.empty() ? L"\"" : L", \"") + name.substr(name.find_last_of(L'\\') + 1) + L"\"";
      failure = ui::SysErrorMessage(static_cast<DWORD>(hr)) + L".";
    }
  }
  if (!refused.empty())
    ui::Application().HandleException(ui::Error(L"No link was made for " + refused +
                                                L": a link of that name would be the name of a device on Windows."));
  if (!failed.empty())
    ui::Application().HandleException(ui::Error(L"No link could be written for " + failed + L": " + failure));
}

void TLinksPage::CreateFileDrag() {
  file_drag_ = new TFileDrag(ListView);
  file_drag_->SetEnableDrop(true);
  file_drag_->OnDrop = [this](const std::vector<std::wstring>& paths) { FileDragDrop(paths); };
}

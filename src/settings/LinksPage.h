#pragma once
// TLinksPage: the Links page of the settings window, its controls (owned by
// the page, on the given tab sheet) and its handlers. See LinksPage.cpp.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "links/LinksWatcher.h"
#include "shell/FolderWalk.h"
#include "settings/SettingsHost.h"
#include "ui/Events.h"
#include "ui/Component.h"

namespace ui {
class TListView;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
class TStaticText;
class TTabSheet;
}  // namespace ui
class TFileDrag;

class TLinksPage : public ui::TComponent {
 public:
  TLinksPage(ui::TComponent* owner, ui::TTabSheet* sheet, TSettingsHost& host);
  ~TLinksPage() override;

  // Run at start-up after the options are loaded: column widths, view style,
  // menu marks, button.
  void SetUpLinksPage();
  // The list from the folder shown, all rows anew: its subfolders, then its
  // links. The folder shown stays across fills; when it is gone, the nearest
  // folder above it that is still there is shown. The selected row stays
  // selected when its file is still listed.
  void FillLinksList();
  // Updates the list with what changed in the links tree: the rows of the
  // links and subfolders named are made, changed or removed, each where a
  // fill would put it, and every other row stays as it is (the same item,
  // selected or not, the list scrolled as it was). A renamed link or folder
  // keeps its row, and its selection. Changes the watcher could not name,
  // and a change that moves or removes the folder shown or one above it,
  // refill the list (FillLinksList). Changes that arrive while an update
  // runs are applied after it.
  void UpdateLinksList(TLinksChanges changes);
  // The folder of the links tree the page shows (full path, without a
  // trailing backslash), and as the line above the list names it
  // ("Links\Work\Tools").
  std::wstring ShownFolder() const;
  std::wstring ShownFolderCaption() const;
  // Shows the parent of the folder shown (nothing at the links folder), with
  // the folder left selected.
  void ShowParentFolder();
  // Run at start-up after the first fill: the drop target on the list.
  void CreateFileDrag();
  // The drop target CreateFileDrag made (null before; it goes with the list).
  TFileDrag* FileDrag() const { return file_drag_; }

  // The selected link's file; empty when no link (or a folder) is selected.
  std::wstring SelectedLinkPath();
  void UpdateViewMenu();
  void SetViewStyle(int style);  // the list view's own style operation
  int ViewStyle() const;

  void MenuItemLargeIconsClick(ui::TMenuItem* sender);
  void MenuItemSmallIconsClick(ui::TMenuItem* sender);
  void MenuItemListClick(ui::TMenuItem* sender);
  void MenuItemDetailsClick(ui::TMenuItem* sender);
  void SpeedButtonLargeIconsClick(ui::TComponent* sender);
  void SpeedButtonSmallIconsClick(ui::TComponent* sender);
  void SpeedButtonListClick(ui::TComponent* sender);
  void SpeedButtonDetailsClick(ui::TComponent* sender);
  void ListViewChange(ui::TComponent* sender);
  void ListViewDblClick(ui::TComponent* sender);
  // Enter on the list: the selected folder is shown, the selected link opened.
  void ListViewReturn(ui::TComponent* sender);
  void SpeedButtonUpClick(ui::TComponent* sender);
  void SpeedButtonPropertiesClick(ui::TComponent* sender);
  void ListViewEdited(ui::TComponent* sender, std::wstring& text, bool& accept);
  void ListViewMouseUp(ui::TComponent* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  // Makes a link for each dropped path, in order; tells which got none.
  void FileDragDrop(const std::vector<std::wstring>& paths);

  ui::TStaticText* StaticTextHowTo = nullptr;
  ui::TSpeedButton* SpeedButtonUp = nullptr;
  ui::TStaticText* StaticTextFolder = nullptr;
  ui::TSpeedButton* SpeedButtonProperties = nullptr;
  ui::TSpeedButton* SpeedButtonLargeIcons = nullptr;
  ui::TSpeedButton* SpeedButtonSmallIcons = nullptr;
  ui::TSpeedButton* SpeedButtonList = nullptr;
  ui::TSpeedButton* SpeedButtonDetails = nullptr;
  ui::TListView* ListView = nullptr;
  ui::TPopupMenu* PopupMenuListView = nullptr;
  ui::TMenuItem* MenuItemView = nullptr;
  ui::TMenuItem* MenuItemLargeIcons = nullptr;
  ui::TMenuItem* MenuItemSmallIcons = nullptr;
  ui::TMenuItem* MenuItemList = nullptr;
  ui::TMenuItem* MenuItemDetails = nullptr;

 private:
  // A style chosen by the user: the list, the pressed button (none when the
  // click came from a button, which pressed itself), the options, the marks.
  void ChangeViewStyle(int style, ui::TSpeedButton* press);
  // The selected link's path for an action that hands the file to the shell;
  // empty (and the user told why) when there is none or its name is a device's.
  std::wstring LinkPathToOpen();

  // What a row stands for: a link file or a subfolder of the folder shown,
  // by its file name there.
  struct TRow {
    std::wstring File;
    bool Folder = false;
    LPARAM Id = 0;  // the item data of its row, which keeps it while it stays
  };
  // The row's entry (rows_ is in the list's order; the item data names the
  // entry); null for none.
  TRow* RowAt(int row);
  // Applies the changes named in the folder shown; false when the list
  // must be filled anew instead.
  bool ApplyLinksChanges(const std::vector<TLinkChange>& changes);
  // Where row goes among rows_ (without the entry at skip) in the order a
  // fill gives.
  size_t RowPlace(const TRow& row, size_t skip) const;
  void DeleteRow(size_t at);
  void InsertRow(const std::wstring& folder, size_t at, TRow row);
  void ShowRow(const std::wstring& folder, size_t at, bool insert);
  // Shows the selected subfolder; false when the selected row is no folder.
  bool EnterSelectedFolder();
  // The path line and the Up button for the folder shown.
  void ShowFolderLine();

  ui::TTabSheet* sheet_;
  std::vector<TRow> rows_;           // the rows shown, in the list's order
  LPARAM next_id_ = 1;
  NameOrder order_ = NameOrder::Locale;  // the order of the last fill
  // The readers of the updates' links, kept from one update to the next.
  struct TRowReaders;
  std::unique_ptr<TRowReaders> readers_;
  TRowReaders& Readers();
  TLinksChanges queued_;  // changes for the update under way to apply next
  bool updating_ = false;
  std::vector<std::wstring> shown_;  // the folder shown, as names below the links folder
  TSettingsHost& host_;
  TFileDrag* file_drag_ = nullptr;  // a component of ListView, which it goes with
};

// The engine's shared state: the item measures, the selected item and the
// placeholder child. The destroy observer registered here keeps the plain
// pointers into the menu tree (SelectedMenuItem, FileListTable) from ever
// naming a destroyed item.
#include "menu/Procs.h"

#include "app/Main.h"

int ItemHeight = 18;
int MaxItems = 30;
ui::TMenuItem* SelectedMenuItem = nullptr;
std::array<std::unique_ptr<TShellObjectList>, 65536> FileListTable;

namespace {

void ForgetDyingItem(ui::TMenuItem* dying) {
  if (dying == SelectedMenuItem) SelectedMenuItem = nullptr;
  // A command identifier names one living item, so the slot of the dying
  // item's identifier is its own file list.
  FileListTable[dying->Command()].reset();
}

struct ObserverRegistration {
  ObserverRegistration() { ui::TMenuItem::AddDestroyObserver(&ForgetDyingItem); }
  ~ObserverRegistration() { ui::TMenuItem::RemoveDestroyObserver(&ForgetDyingItem); }
} g_observer_registration;

}  // namespace

int ComputeItemHeight() { return MainForm->MeasuringCanvas().TextHeight(L"Wg") + 5; }

int ComputeMaxItems() { return GetSystemMetrics(SM_CYSCREEN) / ItemHeight; }

std::unique_ptr<ui::TMenuItem> PlaceholderItem() {
  auto item = std::make_unique<ui::TMenuItem>();
  item->ShortCut = 0;
  item->SetChecked(false);
  item->SetEnabled(false);
  item->HelpContext = 0;
  item->Name = menutext::PlaceholderName;
  return item;
}

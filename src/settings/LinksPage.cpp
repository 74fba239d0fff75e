// Scaffolding until the Links page lands.
#include "app/Main.h"
#include "ui/controls.h"

void TMainForm::CreateLinksPage() {
  PopupMenuListView = new ui::TPopupMenu(this);
  DummyLabel = new ui::TLabel(this, TabSheetLinks, L"DummyLabel", 128, 136, 60, 13);
}
void TMainForm::SetUpLinksPage() {}
void TMainForm::FillLinksList() {}

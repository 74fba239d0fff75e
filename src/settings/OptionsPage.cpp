// Scaffolding until the Options page lands.
#include "app/Main.h"
#include "ui/controls.h"

void TMainForm::CreateOptionsPage() {
  ButtonApply = new ui::TButton(this, TabSheetOptions, L"Apply", 188, 255, 75, 25);
}
void TMainForm::SetOptionsPageFromOptions() {}
void TMainForm::PageControlChange(ui::TComponent*) {}

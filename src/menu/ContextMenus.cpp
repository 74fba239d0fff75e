// Scaffolding until the item context menus land.
#include "app/Main.h"

void TMainForm::WMRButtonDown(ui::TMessage&) {}

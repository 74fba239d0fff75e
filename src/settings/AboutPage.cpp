// Scaffolding until the About page lands.
#include "app/Main.h"
#include "ui/controls.h"

void TMainForm::CreateAboutPage() { ImageAppIcon = new ui::TImage(this, TabSheetAbout, 8, 8, 32, 32); }

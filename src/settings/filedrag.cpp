// Scaffolding until link creation by dropping lands.
#include "app/Main.h"

void TMainForm::CreateFileDrag() {}

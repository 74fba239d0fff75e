// Scaffolding until the menu engine lands: only what start-up calls.
#include "menu/Procs.h"

#include "app/Main.h"

int ItemHeight = 18;
int MaxItems = 30;
ui::TMenuItem* SelectedMenuItem = nullptr;
int ComputeItemHeight() { return MainForm->MeasuringCanvas().TextHeight(L"Wg") + 5; }
int ComputeMaxItems() { return GetSystemMetrics(SM_CYSCREEN) / ItemHeight; }
void CreateOwnerDrawScratch() {}
void BuildRootMenu() {}
void MakeOwnerDrawn(ui::TMenuItem*) {}
void MeasureMenuItem(MEASUREITEMSTRUCT*) {}
void DrawMenuItem(DRAWITEMSTRUCT*) {}
void InitMenuPopup(HMENU) {}
void TMainForm::MenuItemObjectClick(ui::TMenuItem*) {}

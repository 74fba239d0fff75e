// Scaffolding until the Links submenu lands.
#include "menu/LinksMenu.h"

#include "app/Main.h"

std::wstring GetLinksDir() { return {}; }
void BuildLinksMenu() {}
void TMainForm::MenuItemALinkClick(ui::TMenuItem*) {}

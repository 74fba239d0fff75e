// Scaffolding until the registry store lands.
#include "menu/Options.h"

void LoadOptions() {}
void SaveOptions() {}

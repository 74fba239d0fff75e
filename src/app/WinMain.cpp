// Program entry: COM and the common controls for the user-interface thread,
// the application object, the error log, the main form, the message loop.

#include <windows.h>
#include <commctrl.h>

#include "app/Main.h"
#include "ui/application.h"
#include "ui/com.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ui::ComInit com;
  InitializeApplication();
  SetUpErrorLog();
  auto& app = ui::Application();
  {
    auto form = std::make_unique<TMainForm>(nullptr);
    app.SetMainForm(form.get());
    form->FormCreate(form.get());
    app.Run();
  }
  return 0;
}

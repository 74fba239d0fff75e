// Program entry: the crash handler first (a fault that nothing handles ends
// the process with one line in the log, so that nothing lingers holding the
// instance lock), the command line and the one instance of the session,
// before anything touches the tray, the links folder or the registry; then
// COM and the common controls for the user-interface thread, the application
// object, the error log, the main form, the message loop, and the end of the
// process once the loop has ended.

#include <windows.h>
#include <commctrl.h>

#include "app/FolderMenus.h"
#include "app/MainForm.h"
#include "app/SingleInstance.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/ErrorLog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ui::InstallCrashHandler(app::kExitCrashed);
  const app::CommandLine command = app::ParseArguments(app::ProcessArguments());
  if (!command.error.empty()) {
    MessageBoxW(nullptr, command.error.c_str(), L"Pathwick", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return app::kExitRefused;
  }
  // A folder menu's folder is refused here, before anything runs or is
  // asked of the running copy.
  if (command.action == app::Action::FolderMenu) {
    ui::OleInit ole;
    const app::TMenuFolder folder = app::ResolveMenuFolderWithin(command.folder, app::kMenuFolderWaitMs);
    if (!folder.List) {
      MessageBoxW(nullptr, folder.Refusal.c_str(), L"Pathwick", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
      return app::kExitRefused;
    }
  }
  app::InstanceLock instance;
  if (instance.OtherRunning()) {
    if (app::HandOver(command.action, &instance, 3000, command.folder)) return 0;
    if (!instance.TakeOver()) {
      MessageBoxW(nullptr, L"Pathwick is already running, but it does not answer.", L"Pathwick",
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
      return app::kExitNoAnswer;
    }
  }
  // Nothing runs, so there is nothing to end.
  if (command.action == app::Action::Exit) return 0;

  ui::OleInit ole;
  InitializeApplication();
  SetUpErrorLog();
  ui::SetCrashLogPath(ProgramErrorLog().Path());
  auto& app = ui::Application();
  {
    auto form = std::make_unique<TMainForm>(nullptr);
    app.SetMainForm(form.get());
    form->Instance = &instance;
    form->FormCreate(form.get());
    instance.Ready();
    // A switch of the first start runs as a later start's would, once the
    // loop has put the program into the tray.
    if (command.action == app::Action::FolderMenu)
      form->ShowFolderMenu(command.folder);
    else if (command.action != app::Action::Start)
      PostMessageW(form->Handle(), app::HandOverMessage(), static_cast<WPARAM>(command.action), app::kHandOverRun);
    app.Run();
    form->GiveUpInstance();  // also after a quit request from elsewhere
    // The program's end. Exit and the end of the session have taken the icon
    // and the settings window off the screen and saved the options (a quit
    // request from elsewhere has them go now). What is left, the application
    // window with its task bar button, the pages, menus, image lists and the
    // threads of the watchers and of the folder reads (one may be blocked in
    // the shell), holds nothing that outlives the process: the system frees
    // it all at once, where tearing it down piece by piece, or the DLLs'
    // detaching (which may wait on a lock a killed thread held), would have
    // the user wait for it. Only data this process put on the clipboard is
    // handed over first. The instance was given up before any of it (by
    // TMainForm::EndProgram, or just above), so a start meanwhile becomes the
    // instance at once; a crash leaves the mutex abandoned, which a later
    // start takes as the end of this one (app::InstanceLock).
    form->LeaveScreen();
    OleFlushClipboard();
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
  }
}

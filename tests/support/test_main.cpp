// Entry of every test executable: a crash ends the process with a non-zero
// code at once (no crash dialog, no racy exit code), with its line on the
// error output (also a stack overflow, which under Wine ends a 64-bit thread
// without a word), COM and the common controls are ready, and the
// application object exists, as in the program.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/ErrorLog.h"

int wmain(int argc, wchar_t** argv) {
  ui::InstallCrashHandler(3, true);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ui::OleInit ole;
  InitializeApplication();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

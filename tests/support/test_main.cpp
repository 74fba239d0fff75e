// Entry of every test executable: a crash ends the process with a non-zero
// code at once (no crash dialog, no racy exit code), COM and the common
// controls are ready, and the application object exists, as in the program.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "app/MainForm.h"
#include "ui/Application.h"
#include "ui/Com.h"

namespace {
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "Unhandled exception 0x%08lX at %p\n", info->ExceptionRecord->ExceptionCode,
               info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetUnhandledExceptionFilter(CrashFilter);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ui::OleInit ole;
  InitializeApplication();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

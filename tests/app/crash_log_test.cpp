// A fault that nothing handles ends the process at once with one line in
// the log (time, code, address) and a non-zero exit code, so that nothing of
// the program lingers holding its instance lock: in Pathwick.exe itself (a
// thread of the test's made to fault inside it), after which a new start
// becomes the running copy; and, for the faults no other program can cause
// in it (a stack overflow of the user-interface thread, which Wine ends
// without any handler running in 64-bit programs), in a child process of
// this test program that runs the same handler.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "support/helpers.h"
#include "ui/ErrorLog.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// "yyyy-mm-dd hh:mm:ss " and then the text.
bool StampedLine(const std::string& line, const std::string& text) {
  if (line.size() < 20 || line.substr(20) != text) return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (line[i] < '0' || line[i] > '9') return false;
  return line[4] == '-' && line[7] == '-' && line[10] == ' ' && line[13] == ':' && line[16] == ':' && line[19] == ' ';
}

std::wstring ChildLogPath(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name;
}

volatile int depth_seen = 0;

// Calls itself until the stack is gone (the frame's bytes are used after
// the call, so that the compiler makes no loop of it).
__attribute__((noinline)) int UseUpTheStack(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  depth_seen = depth;
  return UseUpTheStack(depth + 1) + frame[0];
}

// The pointer is read at run time, so that the compiler cannot take the
// write for one that never happens (and leave it out with its callers).
volatile int* volatile nowhere_to_write = nullptr;
__attribute__((noinline)) void WriteThroughNull() { *nowhere_to_write = 1; }

DWORD WINAPI FaultOnAThreadOfItsOwn(void*) {
  WriteThroughNull();
  return 0;
}

constexpr int kChildExit = 77;

// In the child: the handler as the program installs it, then the fault.
void CrashWith(const std::wstring& log, void (*fault)()) {
  ui::SetCrashLogPath(log);
  ui::InstallCrashHandler(kChildExit, false);
  fault();
}

TEST(CrashText, NamesTheCodeAndTheAddress) {
  EXPECT_EQ(ui::CrashText(EXCEPTION_ACCESS_VIOLATION, reinterpret_cast<void*>(0x1234), true),
            sizeof(void*) == 8
                ? "Unhandled exception C0000005 (access violation) at 0x0000000000001234; the program ends."
                : "Unhandled exception C0000005 (access violation) at 0x00001234; the program ends.");
  EXPECT_EQ(ui::CrashText(EXCEPTION_STACK_OVERFLOW, nullptr, false),
            "Unhandled exception C00000FD (stack overflow) at an address not known; the program ends.");
  EXPECT_EQ(
      ui::CrashText(0xE0000001, reinterpret_cast<void*>(0xABCDEF), true),
      "Unhandled exception E0000001 at 0x" + std::string(sizeof(void*) * 2 - 6, '0') + "ABCDEF; the program ends.");
}

}  // namespace

// Each fault in a child process of this program: it ends with the handler's
// exit code, and the log holds exactly one line for it.
struct FaultCase {
  const char* name;
  void (*fault)();
  std::string text_start;
};

void OverflowTheStack() { depth_seen = UseUpTheStack(0); }

void FaultOnAnotherThread() {
  HANDLE thread = CreateThread(nullptr, 0, FaultOnAThreadOfItsOwn, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
}

const FaultCase kFaults[] = {
    {"StackOverflowOfTheMainThread", OverflowTheStack, "Unhandled exception C00000FD (stack overflow) at "},
    {"NullWriteOfTheMainThread", WriteThroughNull, "Unhandled exception C0000005 (access violation) at 0x"},
    {"NullWriteOfAnotherThread", FaultOnAnotherThread, "Unhandled exception C0000005 (access violation) at 0x"},
};

// In a loop, each case's death test runs in a child of its own; nothing
// before a case's child dies may end the test early there (no ASSERT).
TEST(CrashHandlerDeathTest, EveryFaultEndsTheProcessWithOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    // In a folder not there yet, as the user's own folder for the log may be.
    const std::wstring folder = ChildLogPath((L"pw_crash_" + ui::FromUtf8(c.name)).c_str());
    const std::wstring log = folder + L"\\Pathwick.log";
    RemoveTree(folder);
    EXPECT_EXIT(CrashWith(log, c.fault), testing::ExitedWithCode(kChildExit), "");
    std::vector<std::string> lines = Lines(ReadFileBytes(log));
    EXPECT_EQ(lines.size(), 1u) << ReadFileBytes(log);
    const std::string line = lines.empty() ? std::string() : lines[0];
    EXPECT_TRUE(StampedLine(line, line.size() > 20 ? line.substr(20) : "")) << line;
    EXPECT_TRUE(line.size() > 20 && line.substr(20, c.text_start.size()) == c.text_start) << line;
    EXPECT_TRUE(line.ends_with("; the program ends.")) << line;
    RemoveTree(folder);
  }
}

// Pathwick.exe with a fault in it: a thread of the test's, started inside
// the program at an address where nothing is. The program ends with its
// crash code and one line in Pathwick.log beside it, and a new start is
// the running copy (before, a program that had lost its windows kept the
// instance lock, and every later start handed over to it in vain).
TEST(CrashLog, AFaultInTheProgramEndsItWithOneLineAndANewStartRuns) {
  const std::wstring exe = PathwickExe();
  const std::wstring log = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Pathwick.log";
  const size_t before = ReadFileBytes(log).size();
  ChildProcess app(exe);
  HWND tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (tray = app.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000));
  ASSERT_TRUE(WaitHandled(tray)) << "start-up has run to the message loop";

  const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<ULONG_PTR>(0x10));
  HANDLE thread = CreateRemoteThread(app.Process(), nullptr, 0, nowhere, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr) << GetLastError();
  CloseHandle(thread);
  ASSERT_TRUE(app.WaitExit(15000)) << "the program ends";
  EXPECT_EQ(app.ExitCode(), static_cast<DWORD>(app::kExitCrashed));
  std::vector<std::string> lines = Lines(ReadFileBytes(log).substr(before));
  ASSERT_EQ(lines.size(), 1u) << ReadFileBytes(log).substr(before);
  EXPECT_TRUE(StampedLine(lines[0], ui::CrashText(EXCEPTION_ACCESS_VIOLATION, reinterpret_cast<void*>(0x10), true)))
      << lines[0];

  ChildProcess next(exe);
  HWND next_tray = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (next_tray = next.FindWindowOfClass(L"PathwickTrayIcon")) != nullptr; }, 15000))
      << "the new start puts its own icon into the tray";
  // And it is the instance a later start hands over to.
  HWND form = next.FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  {
    ChildProcess settings(exe, L"/settings");
    ASSERT_TRUE(settings.WaitExit(15000));
    EXPECT_EQ(settings.ExitCode(), 0u) << "handed over";
  }
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 5000)) << "the new copy shows its window";
  EXPECT_TRUE(next.Running());
}

// Opening a folder submenu whose child folders are slow to look into: the
// tray menu tracked for real (its top level shown, the folder item's submenu
// opened from the keyboard and painted), timed from the call that tracks it
// until the submenu is painted, each a first opening of a fresh folder item
// (the read's wait and "Reading..." as in the program). Runs on its own, as
// reopen.cpp does.
//
//   open.hungchild     a folder of five subfolders and five files, one of the
//                      subfolders hung (nothing inside it answers: the
//                      hung-folder file system of the run, tests/support/
//                      hangfs.py), against the same folder without the hung
//                      one, both served by the file system
//   fill.bigchildren   a folder of four subfolders, two of them holding
//                      100,000 and 300,000 files, against a folder of four
//                      small ones, the desktop.ini verdicts forgotten before
//                      each opening
//
// Output lines: "bench open.NAME MS ms", "bench fill.NAME MS ms" and "ratio
// open.hungchild X", "ratio fill.bigchildren X".
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "menu/TypeAhead.h"
#include "shell/ShellRoutines.h"
#include "support/menu_host.h"
#include "ui/Application.h"
#include "ui/Com.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

BenchHost* g_host = nullptr;

// One tracking, driven by a timer of this thread that the menu loop runs:
// once the top level is on screen the keys go to it (Down to the folder
// item, Right into its submenu); once the submenu is on screen with more than
// its placeholder it is painted and the menu ends.
struct Tracking {
  ui::TMenuItem* item = nullptr;
  int state = 0;  // 0: keys not sent, 1: waiting for the submenu, 2: done
  double painted = 0;
};
Tracking g_tracking;

void CALLBACK TrackingTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_tracking.state == 0) {
    if (HWND root = typeahead::PopupWindowOf(g_host->M->Handle())) {
      UpdateWindow(root);
      for (UINT vk : {VK_DOWN, VK_RIGHT}) {
        PostMessageW(root, WM_KEYDOWN, vk, 1);
        PostMessageW(root, WM_KEYUP, vk, 0xC0000001);
      }
      g_tracking.state = 1;
    }
  } else if (g_tracking.state == 1) {
    HWND popup = typeahead::PopupWindowOf(g_tracking.item->Handle());
    if (popup && g_tracking.item->Count() > 1) {
      UpdateWindow(popup);
      g_tracking.painted = NowMs();
      g_tracking.state = 2;
      EndMenu();
    }
  }
}

// The first opening of a fresh folder item of path, until its submenu is
// painted with its entries; -1 when it was not.
double FirstOpening(const std::wstring& path) {
  ui::TMenuItem* root = g_host->M->Items();
  ui::TMenuItem* item = root->Insert(g_host->Fixed.Separator->MenuIndex(), NewFolderItem(path));
  g_host->Engine->MakeOwnerDrawn(root);
  g_tracking = Tracking{item, 0, 0};
  HWND owner = g_host->OwnerWindow();
  SetForegroundWindow(owner);
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, &TrackingTick);
  const double t0 = NowMs();
  g_host->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, owner);
  KillTimer(nullptr, timer);
  const double t = g_tracking.state == 2 ? g_tracking.painted - t0 : -1;
  root->Delete(item->MenuIndex());
  return t;
}

bool MakeDir(const std::wstring& path) {
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
bool MakeFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Under Wine every new name is checked against the whole folder, so big
// folders are made by the host's shell (Wine runs Unix programs through
// CreateProcess); true once the last file is there.
bool HostMakeFiles(const std::wstring& dir, int files) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix_dir = unix_name ? unix_name(dir.c_str()) : nullptr;
  if (!unix_dir) return false;
  std::string command = "/bin/sh -c \"cd '" + std::string(unix_dir) + "' && seq -f 'f%06g.txt' 0 " +
                        std::to_string(files - 1) + " | xargs touch\"";
  HeapFree(GetProcessHeap(), 0, unix_dir);
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  wchar_t last[32];
  swprintf(last, 32, L"\\f%06d.txt", files - 1);
  const std::wstring last_path = dir + last;
  for (int i = 0; i < 30000; ++i) {
    if (GetFileAttributesW(last_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      Sleep(300);  // touch works in order; its last batch is done
      return true;
    }
    Sleep(20);
  }
  return false;
}

// Medians of openings of a and b taken in turns, so that the machine's load
// hits both alike; before each, prepare().
template <typename Prepare>
std::pair<double, double> InTurns(const std::wstring& a, const std::wstring& b, int rounds, Prepare prepare) {
  std::vector<double> as, bs;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    as.push_back(FirstOpening(a));
    prepare();
    bs.push_back(FirstOpening(b));
  }
  return {Median(as), Median(bs)};
}

int HungChild() {
  const wchar_t* backing = _wgetenv(L"PW_HANGFS_BACKING");
  const wchar_t* mount = _wgetenv(L"PW_HANGFS_MOUNT");
  if (!backing || !mount || !*backing || !*mount) {
    std::printf("note open.hungchild the hung-folder file system is not mounted: run it through scripts/bench\n");
    return 1;
  }
  const std::wstring name = L"bench" + std::to_wstring(GetCurrentProcessId());
  const std::wstring base = std::wstring(backing) + L"\\" + name;
  bool made = MakeDir(base) && MakeDir(base + L"\\with") && MakeDir(base + L"\\without");
  for (const wchar_t* side : {L"\\with", L"\\without"}) {
    for (int i = 1; i <= 4; ++i) made = made && MakeDir(base + side + L"\\folder" + std::to_wstring(i));
    for (int i = 1; i <= 5; ++i) made = made && MakeFile(base + side + L"\\file" + std::to_wstring(i) + L".txt");
  }
  made = made && MakeDir(base + L"\\with\\hung") && MakeFile(base + L"\\with\\hung\\inner.txt") &&
         MakeFile(base + L"\\with\\hung\\.hang");
  if (!made) {
    std::printf("note open.hungchild cannot make its folders in %ls\n", base.c_str());
    return 1;
  }
  const std::wstring served = std::wstring(mount) + L"\\" + name;
  // The file system's first answers, and the workers' first start.
  FirstOpening(served + L"\\without");
  const auto [with, without] = InTurns(served + L"\\with", served + L"\\without", 9, [] {});
  DeleteFileW((base + L"\\with\\hung\\.hang").c_str());
  if (with < 0 || without < 0) {
    std::printf("note open.hungchild a submenu was not shown\n");
    return 1;
  }
  std::printf("bench open.hungchild %.2f ms\n", with);
  std::printf("bench open.nohungchild %.2f ms\n", without);
  std::printf("ratio open.hungchild %.2f\n", with / without);
  std::fflush(stdout);
  return 0;
}

int BigChildren() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring base = std::wstring(temp) + L"pwbench_children_" + std::to_wstring(GetCurrentProcessId());
  const std::wstring big = base + L"\\big", small = base + L"\\small";
  bool made = MakeDir(base) && MakeDir(big) && MakeDir(small);
  for (const wchar_t* child : {L"\\a", L"\\b", L"\\c", L"\\d"})
    made = made && MakeDir(big + child) && MakeDir(small + child);
  for (const wchar_t* child : {L"\\a", L"\\b", L"\\c", L"\\d"}) made = made && MakeFile(small + child + L"\\one.txt");
  made = made && HostMakeFiles(big + L"\\b", 100000) && HostMakeFiles(big + L"\\d", 300000);
  if (!made) {
    std::printf("note fill.bigchildren cannot make its folders in %ls\n", base.c_str());
    return 1;
  }
  FirstOpening(small);
  const auto [with, without] = InTurns(big, small, 5, [] { ResetFileTypeIconCache(); });
  if (with < 0 || without < 0) {
    std::printf("note fill.bigchildren a submenu was not shown\n");
    return 1;
  }
  std::printf("bench fill.bigchildren %.2f ms\n", with);
  std::printf("bench fill.smallchildren %.2f ms\n", without);
  std::printf("ratio fill.bigchildren %.2f\n", with / without);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();
  auto* host = new BenchHost;
  host->RouteMenuMessages();
  host->RunClicks = false;
  g_host = host;
  TTrayMenu& engine = *host->Engine;
  engine.UpdateMeasures();
  engine.CreateOwnerDrawScratch();
  const int status = HungChild() | BigChildren();
  g_host = nullptr;
  delete host;
  // A worker may still wait on a released folder's answer: the process ends
  // under it, as the program's does.
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), status);
  return status;
}

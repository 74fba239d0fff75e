// The memory a closed tray menu keeps: the tray menu tracked for real
// (TrackTrayMenu, its top level shown, the folder item of a 100,000-file
// folder opened from the keyboard, filled, painted, the menu closed), the
// process's working set and private bytes read before and after, in the same
// process. Runs on its own, as fill.cpp does, with a tray menu engine in a
// small host of its own that routes the menu's messages to it.
//
// "At rest" is after one opening and closing of the top level alone, so the
// menu's own first use (its fonts, the icon bitmaps, the common controls)
// counts on both sides; the 100,000-file folder is a top-level item from the
// start. "After" is once tracking has returned from the opening of its
// submenu, once more after the read's idle worker has ended, and after a
// second opening and closing of the submenu.
//
// Private bytes: PROCESS_MEMORY_COUNTERS::PagefileUsage, the commit charge
// on Windows; Wine gives there the process's resident anonymous memory (its
// PrivateUsage is always 0), which is what a heap that kept freed blocks
// keeps.
//
// Output lines: "bench ws.rest.100000 KB kB", "bench ws.after.100000 KB kB",
// "bench ws.open.100000 KB kB" (while the submenu is on screen), the same
// for "private.*", "bench ws.afteridle.100000 KB kB", "bench
// ws.aftersecond.100000 KB kB", "ratio
// ws.after.100000 X" (after / rest) and "ratio private.after.100000 X".
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "menu/TypeAhead.h"
#include "support/menu_host.h"
#include "ui/Application.h"
#include "ui/Com.h"

namespace {

struct Memory {
  size_t ws_kb = 0, private_kb = 0;
};

Memory Now() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return {pmc.WorkingSetSize / 1024, pmc.PagefileUsage / 1024};
}

BenchHost* g_host = nullptr;

// One tracking, driven by a timer of this thread that the menu loop runs:
// with an item, Down and Right open its submenu once the top level is on
// screen, and once the submenu shows its entries (its read may outlast the
// fill's wait and show "Reading..." first) it is painted, the memory is read
// and the menu ends; without one the top level is painted and the menu ends.
struct Tracking {
  TFolderItem* item = nullptr;
  int state = 0;  // 0: top level not yet on screen, 1: waiting for the entries, 2: done
  Memory open;
};
Tracking g_tracking;

bool ShowsEntries(ui::TMenuItem* item) { return item->Count() > 1; }

void CALLBACK TrackingTick(HWND, UINT, UINT_PTR, DWORD) {
  Tracking& t = g_tracking;
  if (t.state == 0) {
    HWND root = typeahead::PopupWindowOf(g_host->M->Handle());
    if (!root) return;
    UpdateWindow(root);
    if (!t.item) {
      t.state = 2;
      EndMenu();
      return;
    }
    for (UINT vk : {VK_DOWN, VK_RIGHT}) PostMessageW(root, WM_KEYDOWN, vk, 1);
    t.state = 1;
  } else if (t.state == 1) {
    HWND popup = typeahead::PopupWindowOf(t.item->Handle());
    if (!popup || !ShowsEntries(t.item)) return;
    UpdateWindow(popup);
    t.open = Now();
    t.state = 2;
    EndMenu();
  }
}

bool Track(TFolderItem* item) {
  g_tracking = Tracking{item};
  HWND owner = g_host->OwnerWindow();
  SetForegroundWindow(owner);
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, &TrackingTick);
  g_host->Engine->TrackTrayMenu(40, 40);
  KillTimer(nullptr, timer);
  return g_tracking.state == 2;
}

// Handles this thread's messages for a while, as an idle program would.
void Idle(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void Print(const char* name, size_t kb) { std::printf("bench %s.100000 %zu kB\n", name, kb); }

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

  const wchar_t* data = _wgetenv(L"PW_BENCH_DATA");
  if (!data || !*data) {
    std::printf("note ws no PW_BENCH_DATA: run it through scripts/bench\n");
    return 0;
  }
  const std::wstring dir = std::wstring(data) + L"\\100000";
  ui::TMenuItem* root = host->M->Items();
  auto* item = static_cast<TFolderItem*>(root->Insert(host->Fixed.Separator->MenuIndex(), NewFolderItem(dir)));
  engine.MakeOwnerDrawn(root);

  Track(nullptr);
  Idle(500);
  const Memory rest = Now();
  if (!Track(item)) {
    std::printf("note ws the submenu never showed its entries\n");
    return 0;
  }
  const Memory after = Now(), open = g_tracking.open;
  // The read's worker waits for the next read before it ends.
  Idle(TFolderReads::WorkerIdleMs.load() + 1000);
  const Memory idle = Now();
  // A second opening of the same submenu (a walk again for it, its entries
  // shown as they were) and its close: what stays does not pile up.
  Track(item);
  const Memory again = Now();

  Print("ws.rest", rest.ws_kb);
  Print("ws.open", open.ws_kb);
  Print("ws.after", after.ws_kb);
  Print("ws.afteridle", idle.ws_kb);
  Print("ws.aftersecond", again.ws_kb);
  Print("private.rest", rest.private_kb);
  Print("private.open", open.private_kb);
  Print("private.after", after.private_kb);
  Print("private.afteridle", idle.private_kb);
  Print("private.aftersecond", again.private_kb);
  std::printf("ratio ws.after.100000 %.2f\n", static_cast<double>(after.ws_kb) / static_cast<double>(rest.ws_kb));
  std::printf("ratio private.after.100000 %.2f\n",
              static_cast<double>(after.private_kb) / static_cast<double>(rest.private_kb));
  std::fflush(stdout);
  root->Delete(item->MenuIndex());
  g_host = nullptr;
  delete host;
  return 0;
}

// Reopening a folder submenu of a 100,000-file folder: the tray menu tracked
// for real (its top level shown, the folder item's submenu opened from the
// keyboard and painted), timed from the call that tracks it until the
// submenu is painted. Runs on its own, as fill.cpp does, with a tray menu
// engine in a small host of its own that routes the menu's messages to it.
//
//   floor      an already filled submenu shown again with nothing checked
//              (the filler's FollowChanges off)
//   unchanged  the same submenu at a new opening of the tray menu, its
//              folder checked (and watched while on screen)
//   first      the first opening of a fresh folder item of the folder
//   changed    a new opening after one file of the folder was made or deleted
//
// Output lines: "bench reopen.NAME MS ms" for each, "ratio reopen.unchanged X"
// (unchanged / floor) and "ratio reopen.changed X" (changed / first).
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "support/menu_host.h"
#include "menu/TypeAhead.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Form.h"
#include "ui/Handles.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

BenchHost* g_host = nullptr;

// One tracking, driven by a timer of this thread that the menu loop runs:
// once the top level is on screen the keys go to it (Down to the folder
// item, Right into its submenu); once the submenu is on screen it is painted
// and the menu ends.
struct Tracking {
  ui::TMenuItem* item = nullptr;  // its submenu's handle may change as it fills
  int state = 0;                  // 0: keys not sent, 1: waiting for the submenu, 2: done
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
    if (HWND popup = typeahead::PopupWindowOf(g_tracking.item->Handle())) {
      UpdateWindow(popup);
      g_tracking.painted = NowMs();
      g_tracking.state = 2;
      EndMenu();
    }
  }
}

// Tracks the tray menu until item's submenu is painted; the time it took.
double Reopen(ui::TMenuItem* item) {
  g_tracking = Tracking{item, 0, 0};
  HWND owner = g_host->OwnerWindow();
  SetForegroundWindow(owner);
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, &TrackingTick);
  const double t0 = NowMs();
  g_host->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, owner);
  KillTimer(nullptr, timer);
  return g_tracking.state == 2 ? g_tracking.painted - t0 : -1;
}

TFolderItem* AddItem(const std::wstring& path) {
  ui::TMenuItem* root = g_host->M->Items();
  auto* item = static_cast<TFolderItem*>(root->Insert(g_host->Fixed.Separator->MenuIndex(), NewFolderItem(path)));
  g_host->Engine->MakeOwnerDrawn(root);
  return item;
}

void RemoveItem(ui::TMenuItem* item) { g_host->M->Items()->Delete(item->MenuIndex()); }

bool Touch(const std::wstring& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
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
  // The fill's own cost, however long the read takes: no "Reading..." here.
  engine.FolderReads().WaitMs = INFINITE;

  const wchar_t* data = _wgetenv(L"PW_BENCH_DATA");
  if (!data || !*data) {
    std::printf("note reopen no PW_BENCH_DATA: run it through scripts/bench\n");
    return 0;
  }
  const std::wstring dir = std::wstring(data) + L"\\100000";
  std::printf("info MaxItems %d\n", engine.Painter().MaxItems);

  // The first opening of the folder, each with an item of its own (the last
  // one stays for the reopenings).
  std::vector<double> firsts;
  TFolderItem* item = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (item) RemoveItem(item);
    item = AddItem(dir);
    firsts.push_back(Reopen(item));
  }
  Reopen(item);  // its watch and stamp as a reopening leaves them

  // The floor and the checked reopening, taken in turns, so that the
  // machine's load hits both alike.
  std::vector<double> floors, unchanged;
  for (int i = 0; i < 15; ++i) {
    engine.Filler().FollowChanges = false;
    floors.push_back(Reopen(item));
    engine.Filler().FollowChanges = true;
    unchanged.push_back(Reopen(item));
  }

  // One file made, or deleted again, before each opening.
  std::vector<double> changed;
  for (int i = 0; i < 3; ++i) {
    const std::wstring file = dir + L"\\zz reopen " + std::to_wstring(i) + L".tmp";
    if (!Touch(file)) break;
    changed.push_back(Reopen(item));
    DeleteFileW(file.c_str());
    changed.push_back(Reopen(item));
  }
  RemoveItem(item);

  const double floor = Median(floors), same = Median(unchanged), first = Median(firsts), moved = Median(changed);
  std::printf("bench reopen.floor %.2f ms\n", floor);
  std::printf("bench reopen.unchanged %.2f ms\n", same);
  std::printf("bench reopen.first %.1f ms\n", first);
  std::printf("bench reopen.changed %.1f ms\n", moved);
  std::printf("ratio reopen.unchanged %.2f\n", same / floor);
  std::printf("ratio reopen.changed %.2f\n", moved / first);
  std::fflush(stdout);
  g_host = nullptr;
  delete host;
  return 0;
}

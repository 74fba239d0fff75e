// A type-ahead jump far into a big folder against opening one continuation
// of the same folder, the tray menu tracked for real: its top level shown,
// the folder item's submenu opened from the keyboard and painted, then
//
//   jump          "z" typed into the folder's first portion, which only its
//                 last entries ("zz00".."zz59") start: timed from the posted
//                 character until the continuation the jump opens is painted
//   continuation  the first portion's "There is more..." highlighted and
//                 opened from the keyboard: timed from the posted keys until
//                 it is painted
//
// for folders of 100,000 and 300,000 files ("file000000.txt".., then the
// sixty "zz"), made from the Unix side. The captions a jump asked of the shell
// are forgotten before each jump, so each jump is a first one.
//
//   substring     "q" typed into the first portion of a folder of 100,000
//                 files whose last sixty ("xq00".."xq59") hold it inside a
//                 word and none starts with it: the prefix and the word
//                 starts find nothing, the search anywhere in the names the
//                 last portion; timed as the jump, against a continuation of
//                 the same folder
//
// Output lines: "bench typeahead.jump.N MS ms", "bench
// typeahead.continuation.N MS ms", "ratio typeahead.jump.N X" (jump /
// continuation), "ratio typeahead.substring.100000 X" (its jump / its
// continuation), "bench typeahead.captions_asked.N C" (the shell names one
// jump asked), "bench typeahead.kept.sort_text_bytes_per_child B bytes" (what
// the kept walk holds per child to find a prefix) and "bench
// typeahead.kept.bytes_per_child B bytes" (the working set a fill keeps per
// child).
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

size_t WorkingSetKb() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.WorkingSetSize / 1024;
}

BenchHost* g_host = nullptr;

// One tracking, driven by a timer of this thread that the menu loop runs:
// the folder's submenu opened (Down, Right) and painted; then the keys of
// the step measured; then, once a continuation of the folder is on screen,
// it is painted and the menu ends.
struct Tracking {
  TFolderItem* item = nullptr;
  bool jump = false;
  wchar_t typed = L'z';
  int state = 0;  // 0: keys not sent, 1: waiting for the folder, 2: waiting for a continuation, 3: done
  double sent = 0, painted = 0;
};
Tracking g_tracking;

// The continuation of the folder on screen, if any.
HWND ContinuationOnScreen(ui::TMenuItem* item) {
  for (int i = item->Count() - 1; i >= 0; --i) {
    ui::TMenuItem* child = item->Item(i);
    if (!dynamic_cast<TContinuationItem*>(child)) continue;
    if (HWND popup = typeahead::PopupWindowOf(child->Handle())) return popup;
    if (HWND deeper = ContinuationOnScreen(child)) return deeper;
  }
  return nullptr;
}

void CALLBACK TrackingTick(HWND, UINT, UINT_PTR, DWORD) {
  Tracking& t = g_tracking;
  if (t.state == 0) {
    if (HWND root = typeahead::PopupWindowOf(g_host->M->Handle())) {
      UpdateWindow(root);
      for (UINT vk : {VK_DOWN, VK_RIGHT}) PostMessageW(root, WM_KEYDOWN, vk, 1);
      t.state = 1;
    }
  } else if (t.state == 1) {
    if (HWND popup = typeahead::PopupWindowOf(t.item->Handle())) {
      UpdateWindow(popup);
      t.sent = NowMs();
      if (t.jump) {
        PostMessageW(popup, WM_CHAR, t.typed, 1);
      } else {
        // Opening from the keyboard highlighted the first entry: Up goes
        // round to the last, "There is more...".
        for (UINT vk : {VK_UP, VK_RIGHT}) PostMessageW(popup, WM_KEYDOWN, vk, 1);
      }
      t.state = 2;
    }
  } else if (t.state == 2) {
    if (HWND popup = ContinuationOnScreen(t.item)) {
      UpdateWindow(popup);
      t.painted = NowMs();
      t.state = 3;
      EndMenu();
    }
  }
}

// Tracks the tray menu for one step; the time from its keys until the
// continuation was painted, or -1.
double Track(TFolderItem* item, bool jump, wchar_t typed = L'z') {
  g_tracking = Tracking{item, jump, typed};
  HWND owner = g_host->OwnerWindow();
  SetForegroundWindow(owner);
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, &TrackingTick);
  g_host->Engine->TrackTrayMenu(40, 40);
  KillTimer(nullptr, timer);
  return g_tracking.state == 3 ? g_tracking.painted - g_tracking.sent : -1;
}

std::string UnixPath(const std::wstring& dir) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_name) return {};
  char* path = unix_name(dir.c_str());
  if (!path) return {};
  std::string out = path;
  HeapFree(GetProcessHeap(), 0, path);
  return out;
}

// Runs a script of the host's shell in the folder, then waits for the file
// it makes last (a host process may not be waitable); false when it cannot.
bool RunHostShell(const std::wstring& dir, const std::string& script, const std::wstring& last) {
  std::string unix_dir = UnixPath(dir);
  if (unix_dir.empty() || unix_dir.find('\'') != std::string::npos) return false;
  std::string command = "/bin/sh -c \"cd '" + unix_dir + "' && " + script + "\"";
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::wstring last_path = dir + L"\\" + last;
  for (int i = 0; i < 30000; ++i) {
    if (GetFileAttributesW(last_path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(20);
  }
  return false;
}

// The folder of n files and the sixty names last (tail "zz": "zz00.txt"..)
// after them; empty when it cannot be made.
std::wstring MakeFolder(int n, const std::string& tail = "zz") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"pwbench_typeahead_" + std::to_wstring(n) + L"_" +
                     std::wstring(tail.begin(), tail.end()) + L"_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  // The sixty fill a whole continuation, as the portion measured against.
  const std::string script = "seq -f 'file%06g.txt' 0 " + std::to_string(n - 1) + " | xargs touch && seq -f '" + tail +
                             "%02g.txt' 0 58 | xargs touch && touch " + tail + "59.txt";
  const std::string last = tail + "59.txt";
  if (!RunHostShell(dir, script, std::wstring(last.begin(), last.end()))) return {};
  return dir;
}

void RemoveFolder(const std::wstring& dir) {
  std::string unix_dir = UnixPath(dir);
  if (unix_dir.empty()) return;
  std::string command = "/bin/rm -rf '" + unix_dir + "'";
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\rm", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 30000 && GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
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
  // Nothing changes the folders; a watch would only add its own noise.
  engine.Filler().FollowChanges = false;
  std::printf("info MaxItems %d\n", engine.Painter().MaxItems);

  // Any part of a name: the names the walk keeps, scanned without the shell.
  if (const std::wstring dir = MakeFolder(100000, "xq"); dir.empty()) {
    std::printf("note typeahead.substring the folder could not be made from the Unix side\n");
  } else {
    ui::TMenuItem* root = host->M->Items();
    auto* item = static_cast<TFolderItem*>(root->Insert(host->Fixed.Separator->MenuIndex(), NewFolderItem(dir)));
    engine.MakeOwnerDrawn(root);
    engine.FillFolderMenu(item);
    Track(item, false);
    std::vector<double> finds, continuations;
    size_t asked = 0;
    for (int i = 0; i < 5; ++i) {
      if (item->Kept) {
        item->Kept->Captions.clear();
        asked = item->Kept->CaptionsAsked;
      }
      const double find = Track(item, true, L'q');
      if (item->Kept) asked = item->Kept->CaptionsAsked - asked;
      finds.push_back(find);
      continuations.push_back(Track(item, false));
      if (find < 0 || find > 10000) break;
    }
    const double find = Median(finds), continuation = Median(continuations);
    std::printf("bench typeahead.substring.100000 %.1f ms\n", find);
    std::printf("bench typeahead.substring.continuation.100000 %.1f ms\n", continuation);
    std::printf("bench typeahead.substring.captions_asked.100000 %zu\n", asked);
    std::printf("ratio typeahead.substring.100000 %.2f\n", find / continuation);
    std::fflush(stdout);
    root->Delete(item->MenuIndex());
    RemoveFolder(dir);
  }

  for (int n : {100000, 300000}) {
    const std::wstring dir = MakeFolder(n);
    if (dir.empty()) {
      std::printf("note typeahead.%d the folder could not be made from the Unix side\n", n);
      continue;
    }
    ui::TMenuItem* root = host->M->Items();
    const size_t ws0 = WorkingSetKb();
    auto* item = static_cast<TFolderItem*>(root->Insert(host->Fixed.Separator->MenuIndex(), NewFolderItem(dir)));
    engine.MakeOwnerDrawn(root);
    engine.FillFolderMenu(item);
    const size_t ws1 = WorkingSetKb();
    const size_t children = n + 60;
    if (item->Kept) {
      std::printf("bench typeahead.kept.sort_text_bytes_per_child.%d %.1f bytes\n", n,
                  static_cast<double>(item->Kept->Children.SortTextBytes()) / children);
      std::printf("bench typeahead.kept.bytes_per_child.%d %.0f bytes\n", n,
                  (static_cast<double>(ws1) - static_cast<double>(ws0)) * 1024.0 / children);
    }
    Track(item, false);  // warm the shell's caches alike for both
    // In turns, so that the machine's load hits both alike; a jump that
    // takes more than ten seconds is not taken again.
    std::vector<double> jumps, continuations;
    size_t asked = 0;
    for (int i = 0; i < 5; ++i) {
      if (item->Kept) {
        item->Kept->Captions.clear();
        asked = item->Kept->CaptionsAsked;
      }
      const double jump = Track(item, true);
      if (item->Kept) asked = item->Kept->CaptionsAsked - asked;
      jumps.push_back(jump);
      continuations.push_back(Track(item, false));
      if (jump < 0 || jump > 10000) break;
    }
    const double jump = Median(jumps), continuation = Median(continuations);
    std::printf("bench typeahead.jump.%d %.1f ms\n", n, jump);
    std::printf("bench typeahead.continuation.%d %.1f ms\n", n, continuation);
    std::printf("bench typeahead.captions_asked.%d %zu\n", n, asked);
    std::printf("ratio typeahead.jump.%d %.2f\n", n, jump / continuation);
    std::fflush(stdout);
    root->Delete(item->MenuIndex());
    RemoveFolder(dir);
  }
  g_host = nullptr;
  delete host;
  return 0;
}

// Folder submenu fill against the bare enumeration + sort of the same folder
// and against the bare walk (one enumeration, one parsing name per child), the
// working set a large fill keeps for its continuations, the root menu build,
// and what 1,000 fills plus 100 root rebuilds leave behind. Runs on its own:
// it sets up COM, the common controls and the application object as the
// program does, and a tray menu engine in a small host of its own (an owner
// window, the system's small icons, a measuring canvas in Tahoma at 8 points).
//
// The fill that counts is the one a user sees: the tray menu tracked for
// real, a fresh folder item's submenu opened from the keyboard (Down, Right),
// its read waited for as long as a fill waits (a longer read shows
// "Reading..." and the submenu is shown again when it ends), timed from the
// keys until the last of its entries has been drawn. Where that time goes is
// printed beside it: the fill alone (FillFolderMenu on the same kind of item,
// its read waited for), the fill without icons, and the shown fill's rest
// (measuring, showing, painting).
//
// Output lines: "bench fill.N MS ms" (shown), "bench fill.direct.N MS ms",
// "bench fill.direct.noicons.N MS ms", "bench enumsort.N MS ms", "bench
// walk.N MS ms" (on this, the user-interface thread), "bench
// walk.readthread.N MS ms" (on the thread where the fill's read walks),
// "ratio fill.N X" (fill / enumsort), "ratio fill.walk.N X" (fill / walk on
// the read's thread), "ratio fill.walk.uithread.N X" (fill / walk on this
// thread), "bench fill.kept.bytes_per_child B bytes", "bench buildroot MS
// ms", "bench leak.* VALUE".
#include <windows.h>
#include <commctrl.h>
#include <process.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "menu/TypeAhead.h"
#include "options/Options.h"
#include "shell/ShellRoutines.h"
#include "support/menu_host.h"
#include "support/shell_walk.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Form.h"
#include "ui/Handles.h"

namespace {

BenchHost* g_host = nullptr;
// How long a fill waits for its read in the program.
DWORD g_fill_wait = 0;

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

// Under Wine every new name in a folder is checked against the whole folder
// without regard to case, so creating 100,000 files one by one takes most of
// an hour. Where the host's shell can be started (Wine runs Unix programs
// through CreateProcess), it makes them in one go.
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

// Runs a script of the host's shell in the folder; false when it cannot.
bool RunHostShell(const std::wstring& dir, const std::string& script) {
  std::string unix_dir = UnixPath(dir);
  if (unix_dir.empty() || unix_dir.find('\'') != std::string::npos) return false;
  std::string command = "/bin/sh -c \"cd '" + unix_dir + "' && " + script + "\"";
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // A host process started this way may not be waitable: callers poll for
  // its result.
  WaitForSingleObject(pi.hProcess, 600000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool HostCreateFiles(const std::wstring& dir, int files) {
  if (!RunHostShell(dir, "seq -f 'file%06g.txt' 0 " + std::to_string(files - 1) + " | xargs touch")) return false;
  wchar_t last[32];
  swprintf(last, 32, L"\\file%06d.txt", files - 1);
  std::wstring last_path = dir + last;
  for (int i = 0; i < 6000; ++i) {
    if (GetFileAttributesW(last_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      Sleep(200);  // touch works in order; let it finish its last batch
      return true;
    }
    Sleep(20);
  }
  return false;
}

std::wstring MakeFolder(const std::wstring& name, int files, int folders) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"pwbench_" + name + L"_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  if (files >= 10000 && HostCreateFiles(dir, files)) files = 0;
  wchar_t buf[32];
  for (int i = 0; i < folders; ++i) {
    swprintf(buf, 32, L"\\dir%06d", i);
    CreateDirectoryW((dir + buf).c_str(), nullptr);
  }
  for (int i = 0; i < files; ++i) {
    swprintf(buf, 32, L"\\file%06d.txt", i);
    HANDLE h = CreateFileW((dir + buf).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  return dir;
}

void RemoveFolder(const std::wstring& dir) {
  if (RunHostShell(dir, "find . -mindepth 1 -delete")) {
    for (int i = 0; i < 6000; ++i) {
      if (RemoveDirectoryW(dir.c_str())) return;
      Sleep(20);
    }
  }
  std::wstring from = dir + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

// One fill of a fresh folder item in the tray menu, as an opening would do.
double TimeFill(const std::wstring& path) {
  ui::TMenuItem* root = g_host->M->Items();
  ui::TMenuItem* item = root->Insert(g_host->Fixed.Separator->MenuIndex(), NewFolderItem(path));
  double t0 = NowMs();
  g_host->Engine->FillFolderMenu(item);
  double t = NowMs() - t0;
  root->Remove(item);
  return t;
}

// One first fill as the user sees it: the tray menu tracked, a timer of this
// thread that its menu loop runs posts Down and Right to the top level once it
// is on screen, and once the folder item's submenu is on screen with its
// entries it is painted and the menu ends. The end is the moment the last of
// its entries was drawn (WM_DRAWITEM, seen by a hook of this thread), not the
// timer's next tick, which comes at most every 10 ms.
struct ShownFill {
  TFolderItem* item = nullptr;
  int state = 0;  // 0: keys not sent, 1: waiting for the entries, 2: done
  double sent = 0, drawn = 0;
  // Where the time went, from the owner's messages for the submenu: its
  // WM_INITMENUPOPUP (the fill), the WM_MEASUREITEM of its entries, their
  // WM_DRAWITEM; the first start and the last end of each (0: none).
  double init_begin = 0, init_end = 0, measure_begin = 0, measure_end = 0, draw_begin = 0;
  // The submenu's handle when its WM_INITMENUPOPUP came: the fill may give
  // the item another.
  HMENU init_menu = nullptr;
};
ShownFill g_shown;

// Whether a message the owner window is sent is about the submenu measured.
bool ForTheSubmenu(UINT message, WPARAM wp, LPARAM lp) {
  const HMENU menu = g_shown.item->Handle();
  if (message == WM_INITMENUPOPUP)
    return reinterpret_cast<HMENU>(wp) == menu || reinterpret_cast<HMENU>(wp) == g_shown.init_menu;
  if (message == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    return dis->CtlType == ODT_MENU && reinterpret_cast<HMENU>(dis->hwndItem) == menu;
  }
  if (message == WM_MEASUREITEM) {
    // A measuring names the entry by its command only.
    const auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(lp);
    const ui::TMenuItem* entry = mis->CtlType == ODT_MENU && mis->itemID <= 0xFFFF
                                     ? g_shown.item->Find(static_cast<WORD>(mis->itemID))
                                     : nullptr;
    return entry && entry->Parent() == g_shown.item;
  }
  return false;
}

LRESULT CALLBACK BeforeHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && g_shown.item && g_shown.state == 1) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (ForTheSubmenu(call->message, call->wParam, call->lParam)) {
      const double now = NowMs();
      double& first = call->message == WM_INITMENUPOPUP ? g_shown.init_begin
                      : call->message == WM_MEASUREITEM ? g_shown.measure_begin
                                                        : g_shown.draw_begin;
      if (first == 0) first = now;
      if (call->message == WM_INITMENUPOPUP) g_shown.init_menu = reinterpret_cast<HMENU>(call->wParam);
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK DrawnHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && g_shown.item && g_shown.state == 1) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lp);
    if (ForTheSubmenu(call->message, call->wParam, call->lParam)) {
      const double now = NowMs();
      if (call->message == WM_DRAWITEM) g_shown.drawn = now;
      if (call->message == WM_MEASUREITEM) g_shown.measure_end = now;
      if (call->message == WM_INITMENUPOPUP) g_shown.init_end = now;
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The phases of the shown fills, in ms: keys until the fill starts, the
// fill, the fill's end until the first measuring, the measuring, from the
// last measuring to the first drawing (the popup made and shown), the
// drawing. Meaningful for a fill whose read ends within its wait; one that
// shows "Reading..." first has each phase twice.
std::vector<double> g_phases[6];

void CALLBACK ShownFillTick(HWND, UINT, UINT_PTR, DWORD) {
  ShownFill& t = g_shown;
  if (t.state == 0) {
    HWND root = typeahead::PopupWindowOf(g_host->M->Handle());
    if (!root) return;
    UpdateWindow(root);
    t.sent = NowMs();
    for (UINT vk : {VK_DOWN, VK_RIGHT}) PostMessageW(root, WM_KEYDOWN, vk, 1);
    t.state = 1;
  } else if (t.state == 1) {
    HWND popup = typeahead::PopupWindowOf(t.item->Handle());
    if (!popup || t.item->Count() < 2) return;
    UpdateWindow(popup);
    t.state = 2;
    EndMenu();
  }
}

double TimeShownFill(const std::wstring& path) {
  ui::TMenuItem* root = g_host->M->Items();
  auto* item = static_cast<TFolderItem*>(root->Insert(0, NewFolderItem(path)));
  g_host->Engine->MakeOwnerDrawn(root);
  g_shown = ShownFill{item};
  TFolderReads& reads = g_host->Engine->FolderReads();
  const DWORD wait = reads.WaitMs;
  reads.WaitMs = g_fill_wait;
  HWND owner = g_host->OwnerWindow();
  SetForegroundWindow(owner);
  ui::UniqueWindowsHook hook(SetWindowsHookExW(WH_CALLWNDPROCRET, &DrawnHook, nullptr, GetCurrentThreadId()));
  ui::UniqueWindowsHook before(SetWindowsHookExW(WH_CALLWNDPROC, &BeforeHook, nullptr, GetCurrentThreadId()));
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, &ShownFillTick);
  g_host->Engine->TrackTrayMenu(40, 40);
  KillTimer(nullptr, timer);
  hook.reset();
  before.reset();
  reads.WaitMs = wait;
  const ShownFill& t = g_shown;
  const double took = t.state == 2 && t.drawn > 0 ? t.drawn - t.sent : -1;
  if (took > 0 && t.init_begin > 0 && t.measure_begin > 0 && t.draw_begin > 0) {
    const double phases[6] = {t.init_begin - t.sent,        t.init_end - t.init_begin,
                              t.measure_begin - t.init_end, t.measure_end - t.measure_begin,
                              t.draw_begin - t.measure_end, t.drawn - t.draw_begin};
    for (int i = 0; i < 6; ++i) g_phases[i].push_back(phases[i]);
  }
  g_shown = ShownFill{};
  root->Delete(item->MenuIndex());
  return took;
}

// The fill alone, with the read waited for however long it takes, with or
// without icons.
double TimeDirectFill(const std::wstring& path, bool icons) {
  const bool show_icons = g_host->Options.ShowIcons;
  g_host->Options.ShowIcons = icons;
  const double t = TimeFill(path);
  g_host->Options.ShowIcons = show_icons;
  return t;
}

// What a fill cannot do without: list the folder's subfolders and its files
// (the two enumerations of a fill, with the same flags), each child with its
// key and the folder filter, and sort both groups.
double TimeEnumSort(const std::wstring& path) {
  auto item = NewFolderItem(path);
  double t0 = NowMs();
  TShellObjectList folders, files;
  EnumShellFolderKeys(item->ShellFolder.Get(), item->ItemIdList.get(), SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, folders,
                      true);
  SortShellObjectList(folders);
  EnumShellFolderKeys(item->ShellFolder.Get(), item->ItemIdList.get(), SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                      files, false);
  SortShellObjectList(files);
  return NowMs() - t0;
}

// The floor of any fill of the folder: one walk, one parsing name per child.
double TimeBareWalk(const std::wstring& path) {
  auto item = NewFolderItem(path);
  double t0 = NowMs();
  bench::BareShellWalk(item->ShellFolder.Get());
  return NowMs() - t0;
}

// The bare walk on the thread where a fill's read walks: a read through the
// engine's readers (the same worker thread, kept for the next read, takes
// every read of the run) whose walk is the bare one, timed on that thread; the
// bind before it and the hand-overs around it are not counted. The same walk
// on two threads differs by up to a tenth or so on this machine, from one
// run to the next, with the cores the threads are given.
double TimeBareWalkOnTheReadsThread(const std::wstring& path) {
  auto item = NewFolderItem(path);
  TFolderReads& reads = g_host->Engine->FolderReads();
  const TFolderReadFn fill_read = reads.Read;
  auto took = std::make_shared<double>(0);
  reads.Read = [took](const TFolderReadRequest& request, TFolderReadResult&) -> HRESULT {
    ui::ComPtr<IShellFolder> desktop, folder;
    if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf())) ||
        FAILED(desktop->BindToObject(request.Absolute, nullptr, IID_PPV_ARGS(folder.GetAddressOf()))))
      return E_FAIL;
    const double t0 = NowMs();
    bench::BareShellWalk(folder.Get());
    *took = NowMs() - t0;
    return S_OK;
  };
  TFolderReadRequest request;
  request.Absolute = item->ItemIdList.get();
  const UINT key = 0xFFF0;  // no item's command
  reads.Start(key, request);
  TFolderReadResult result;
  reads.Take(key, result);
  reads.Read = fill_read;
  return *took;
}

// One bare walk of the folder on a thread of its own, as a fill's read runs.
unsigned __stdcall BareWalkThread(void* path) {
  ui::ComInit com;
  ui::ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf()))) return 1;
  ui::CoTaskMem<ITEMIDLIST> absolute;
  ui::ComPtr<IShellFolder> folder;
  if (!bench::BindShellFolder(desktop.Get(), *static_cast<const std::wstring*>(path), absolute, folder)) return 1;
  bench::BareShellWalk(folder.Get());
  return 0;
}

void BareWalkOnAWorker(std::wstring path) {
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, BareWalkThread, &path, 0, nullptr));
  if (!thread) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// What a fill of a large folder keeps while its item lives (the walk held for
// the continuations, and whatever else the fill left in the working set), per
// child. Taken on the folder's first fill, before other fills of it have left
// freed blocks behind for the kept walk to reuse, but after one bare walk on
// a worker thread, where the fill's read walks too: the shell's enumerator
// holds every child's list while it lives, and the heap keeps those blocks
// once freed (in blocks of the thread that freed them), for any walk of the
// folder alike.
double KeptBytesPerChild(const std::wstring& path, int children) {
  ui::TMenuItem* root = g_host->M->Items();
  TimeBareWalk(path);
  BareWalkOnAWorker(path);
  size_t ws0 = WorkingSetKb();
  ui::TMenuItem* item = root->Insert(g_host->Fixed.Separator->MenuIndex(), NewFolderItem(path));
  g_host->Engine->FillFolderMenu(item);
  size_t ws1 = WorkingSetKb();
  root->Remove(item);
  return (static_cast<double>(ws1) - static_cast<double>(ws0)) * 1024.0 / children;
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();
  auto* host = new BenchHost;
  g_host = host;
  TTrayMenu& engine = *host->Engine;
  engine.UpdateMeasures();
  engine.CreateOwnerDrawScratch();
  host->RouteMenuMessages();
  host->RunClicks = false;
  // Nothing changes the folders; a watch would only add its own noise.
  engine.Filler().FollowChanges = false;
  // The shown fills wait for their read as the program does; every other
  // fill here measures the fill's own cost, however long the read takes.
  g_fill_wait = engine.FolderReads().WaitMs;
  engine.FolderReads().WaitMs = INFINITE;
  std::printf("info MaxItems %d ItemHeight %d\n", engine.Painter().MaxItems, engine.Painter().ItemHeight);

  for (int n : {1000, 10000, 100000}) {
    std::wstring dir = MakeFolder(std::to_wstring(n), n, 0);
    // Medians of fifteen runs where a run is short, five where it takes
    // seconds: this machine's load changes from one moment to the next, and
    // the fill and the walk are not hit alike.
    int runs = n >= 100000 ? 5 : 15;
    if (n == 100000) std::printf("bench fill.kept.bytes_per_child %.0f bytes\n", KeptBytesPerChild(dir, n));
    TimeShownFill(dir);  // warm the shell's caches alike for all
    TimeDirectFill(dir, true);
    TimeEnumSort(dir);
    TimeBareWalk(dir);
    TimeBareWalkOnTheReadsThread(dir);
    std::vector<double> fills, directs, plains, bares, walks, read_walks;
    for (auto& phase : g_phases) phase.clear();
    for (int i = 0; i < runs; ++i) {
      bares.push_back(TimeEnumSort(dir));
      walks.push_back(TimeBareWalk(dir));
      read_walks.push_back(TimeBareWalkOnTheReadsThread(dir));
      fills.push_back(TimeShownFill(dir));
      directs.push_back(TimeDirectFill(dir, true));
      plains.push_back(TimeDirectFill(dir, false));
    }
    double fill = Median(fills), bare = Median(bares), walk = Median(walks), read_walk = Median(read_walks);
    std::printf("bench fill.%d %.1f ms\n", n, fill);
    std::printf("bench fill.direct.%d %.1f ms\n", n, Median(directs));
    const char* phase_names[6] = {"keys", "fill", "tomeasure", "measure", "show", "draw"};
    for (int i = 0; i < 6; ++i) std::printf("bench fill.shown.%s.%d %.2f ms\n", phase_names[i], n, Median(g_phases[i]));
    std::printf("bench fill.direct.noicons.%d %.1f ms\n", n, Median(plains));
    std::printf("bench enumsort.%d %.1f ms\n", n, bare);
    std::printf("bench walk.%d %.1f ms\n", n, walk);
    std::printf("bench walk.readthread.%d %.1f ms\n", n, read_walk);
    if (n >= 10000) std::printf("ratio fill.%d %.2f\n", n, fill / bare);
    std::printf("ratio fill.walk.%d %.2f\n", n, fill / read_walk);
    if (n >= 10000) std::printf("ratio fill.walk.uithread.%d %.2f\n", n, fill / walk);
    std::fflush(stdout);
    RemoveFolder(dir);
  }

  std::vector<double> builds;
  for (int i = 0; i < 20; ++i) {
    double t0 = NowMs();
    engine.BuildRootMenu();
    builds.push_back(NowMs() - t0);
  }
  std::printf("bench buildroot %.1f ms\n", Median(builds));

  // Lifetime: after a warm-up (icon bitmaps are made once per index and kept),
  // 1,000 fills with their continuations and 100 root rebuilds.
  std::wstring small = MakeFolder(L"leak", 120, 10);
  auto fill_round = [&] {
    ui::TMenuItem* root = host->M->Items();
    ui::TMenuItem* item = root->Insert(host->Fixed.Separator->MenuIndex(), NewFolderItem(small));
    engine.FillFolderMenu(item);
    for (int i = item->Count() - 1; i >= 0; --i)
      if (item->Item(i)->Caption() == L"There is more...") engine.FillFolderMenu(item->Item(i));
    root->Remove(item);
  };
  for (int i = 0; i < 20; ++i) fill_round();
  engine.BuildRootMenu();
  long gui0 = ui::LiveGuiObjects();
  size_t items0 = ui::TMenuItem::LiveItems();
  size_t ws0 = WorkingSetKb();
  for (int i = 0; i < 1000; ++i) fill_round();
  for (int i = 0; i < 100; ++i) engine.BuildRootMenu();
  size_t ws1 = WorkingSetKb();
  std::printf("bench leak.gui_objects_delta %ld\n", ui::LiveGuiObjects() - gui0);
  std::printf("bench leak.menu_items_delta %lld\n",
              static_cast<long long>(ui::TMenuItem::LiveItems()) - static_cast<long long>(items0));
  std::printf("bench leak.workingset_start %zu kB\n", ws0);
  std::printf("bench leak.workingset_delta %lld kB\n", static_cast<long long>(ws1) - static_cast<long long>(ws0));
  RemoveFolder(small);
  g_host = nullptr;
  delete host;
  return 0;
}

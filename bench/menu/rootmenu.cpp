// The root menu build with a folder of 100,000 files on the Desktop against
// the same build without it, in the same run: the top level lists the
// Desktop's children, and none of them should cost what it holds.
//
// Output lines: "bench rootmenu.plain MS ms", "bench rootmenu.bigchild MS
// ms", "ratio rootmenu.bigchild X" (with / without), and the build with an
// empty folder in its place, "bench rootmenu.smallchild MS ms" and "ratio
// rootmenu.bigchild.smallchild X" (big / empty). The folder is
// PW_BENCH_DATA\100000 (scripts/bench), moved onto the Desktop and back in
// every round.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "options/Options.h"
#include "shell/ShellRoutines.h"
#include "support/menu_host.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Form.h"
#include "ui/Handles.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One build after a warming one (the first build after a change of the
// Desktop asks for what the change brought).
double TimeBuild(TTrayMenu& engine) {
  engine.BuildRootMenu();
  double t0 = NowMs();
  engine.BuildRootMenu();
  return NowMs() - t0;
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();
  wchar_t data[MAX_PATH]{};
  if (!GetEnvironmentVariableW(L"PW_BENCH_DATA", data, MAX_PATH)) {
    std::printf("note rootmenu.bigchild PW_BENCH_DATA is not set (scripts/bench sets it)\n");
    return 0;
  }
  std::wstring big = std::wstring(data) + L"\\100000";
  wchar_t desktop[MAX_PATH]{};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop))) {
    std::printf("note rootmenu.bigchild no Desktop folder\n");
    return 0;
  }
  std::wstring on_desktop = std::wstring(desktop) + L"\\pwbench_big";

  auto host = std::make_unique<BenchHost>();
  TTrayMenu& engine = *host->Engine;
  engine.UpdateMeasures();
  engine.CreateOwnerDrawScratch();
  // The three Desktops in turn, round by round, so that the machine's load
  // falls on each alike: as it is, with the 100,000-file folder, with an
  // empty folder in its place (what any plain folder on the Desktop costs).
  // Each round takes them in another order, so that none is always the one
  // after a given change.
  const int runs = 9;
  std::vector<double> plains, bigs, smalls;
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 3; ++k) {
      switch ((i + k) % 3) {
        case 0: plains.push_back(TimeBuild(engine)); break;
        case 1:
          if (!MoveFileExW(big.c_str(), on_desktop.c_str(), 0)) {
            std::printf("note rootmenu.bigchild cannot move the 100000-file folder onto the Desktop (%lu)\n",
                        GetLastError());
            return 0;
          }
          bigs.push_back(TimeBuild(engine));
          MoveFileExW(on_desktop.c_str(), big.c_str(), 0);
          break;
        default:
          if (CreateDirectoryW(on_desktop.c_str(), nullptr)) {
            smalls.push_back(TimeBuild(engine));
            RemoveDirectoryW(on_desktop.c_str());
          }
      }
    }
  }
  const double plain = Median(plains), with_big = Median(bigs), with_small = smalls.empty() ? 0 : Median(smalls);
  if (!MoveFileExW(big.c_str(), on_desktop.c_str(), 0)) return 0;
  engine.BuildRootMenu();
  const uint64_t asked = ShellIconRequestCount();
  engine.BuildRootMenu();
  std::printf("info rootmenu.bigchild icons asked per build %llu\n",
              static_cast<unsigned long long>(ShellIconRequestCount() - asked));
  {
    // Where a build's time with the folder goes, request by request.
    ui::ComPtr<IShellFolder> desktop_folder;
    SHGetDesktopFolder(desktop_folder.GetAddressOf());
    UniquePidl list;
    std::wstring name = on_desktop;
    desktop_folder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr,
                                     reinterpret_cast<LPITEMIDLIST*>(list.put()), nullptr);
    double t0 = NowMs();
    ui::ComPtr<IShellFolder> bound;
    desktop_folder->BindToObject(list.get(), nullptr, IID_PPV_ARGS(bound.GetAddressOf()));
    double t1 = NowMs();
    SFGAOF attrs = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    const ITEMIDLIST* one[1] = {list.get()};
    desktop_folder->GetAttributesOf(1, one, &attrs);
    double t2 = NowMs();
    GetSysIconIndex(list.get());
    double t3 = NowMs();
    GetSysOpenIconIndex(list.get());
    double t4 = NowMs();
    const ITEMIDLIST* last = ILFindLastID(list.get());
    for (SHGDNF kind : {SHGDN_FORPARSING, SHGDN_INFOLDER, SHGDN_NORMAL}) {
      STRRET str{};
      if (SUCCEEDED(desktop_folder->GetDisplayNameOf(last, kind, &str))) StrRetToString(str, last);
    }
    double t5 = NowMs();
    TShellObjectList listed;
    UniquePidl desktop_list;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop_list.put());
    EnumShellFolder(desktop_folder.Get(), desktop_list.get(),
                    SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, listed, true, true, true);
    double t6 = NowMs();
    EnumShellFolderKeys(desktop_folder.Get(), desktop_list.get(),
                        SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, listed, false);
    double t7 = NowMs();
    std::printf("info rootmenu.bigchild names %.1f toplevel_listing %.1f bare_listing %.1f ms\n", t5 - t4, t6 - t5,
                t7 - t6);
    std::printf("info rootmenu.bigchild bind %.1f attributes %.1f icon %.1f open_icon %.1f ms\n", t1 - t0, t2 - t1,
                t3 - t2, t4 - t3);
  }
  int items = host->M->Items()->Count();
  MoveFileExW(on_desktop.c_str(), big.c_str(), 0);
  std::printf("info rootmenu items with the folder %d\n", items);
  std::printf("bench rootmenu.plain %.1f ms\n", plain);
  std::printf("bench rootmenu.bigchild %.1f ms\n", with_big);
  std::printf("ratio rootmenu.bigchild %.2f\n", with_big / plain);
  if (with_small > 0) {
    std::printf("bench rootmenu.smallchild %.1f ms\n", with_small);
    std::printf("ratio rootmenu.bigchild.smallchild %.2f\n", with_big / with_small);
  }
  host.reset();
  return 0;
}

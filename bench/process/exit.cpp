// Exit of Pathwick.exe beside that of the bare tray program: the time from the
// choice of Exit to the process gone, watched from outside the same way for
// both. Pathwick.exe is asked through the hand-over its form posts itself
// for a later "Pathwick.exe /exit" (which runs the menu's Exit item), posted
// here as the bare program's own Exit item's command is. Pathwick.exe is measured
// fresh (icon in the tray, nothing shown yet) and with the settings window on
// screen (shown through the /settings hand-over, its pages built), the bare
// program likewise without and with a window on screen ("/window": the
// desktop repaints what a window covered, whoever ends), and each Pathwick
// figure is held against the bare one of the same kind. Runs
// alternate between the four; one round warms the caches first; figures are
// medians. The times to the process gone are taken from runs watched by a
// wait on the process alone; the times to the icon and the windows gone from
// runs of their own, which poll the tray and the windows (each poll a call
// into the tray's and the windows' own processes, which would slow the exit
// they watch).
//
//   bench exit.bare VALUE ms               Exit to the process gone
//   bench exit.bare.shown VALUE ms         the same, the bare program showing
//                                          a window of the settings window's size
//   bench exit.pathwick VALUE ms           the same, fresh
//   bench exit.pathwick.shown VALUE ms     the same, the settings window shown
//   bench exit.pathwick.icon VALUE ms      Exit to the icon gone from the tray, fresh
//   bench exit.pathwick.shown.icon VALUE ms
//   bench exit.pathwick.shown.hidden VALUE ms  Exit to no window of the program visible
//   ratio exit.gone.fresh VALUE            exit.pathwick / exit.bare
//   ratio exit.gone.shown VALUE            exit.pathwick.shown / exit.bare.shown
//   ratio exit.gone VALUE                  the larger of the two
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "support/bare_tray.h"
#include "support/process.h"

namespace {

constexpr int kRuns = 7;
constexpr int kPolledRuns = 3;
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kGoneTimeoutMs = 20000;

struct Figures {
  std::vector<double> gone, icon, hidden;
};

struct Times {
  double gone = -1, icon = -1, hidden = -1;
};

HWND WindowOfClass(const bench::TrayChild& child, const wchar_t* name, bool visible_only) {
  for (HWND hwnd : child.TopLevelWindows()) {
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (std::wstring(cls) == name && (!visible_only || IsWindowVisible(hwnd))) return hwnd;
  }
  return nullptr;
}

bool AnyWindowVisible(const bench::TrayChild& child) {
  for (HWND hwnd : child.TopLevelWindows())
    if (IsWindowVisible(hwnd)) return true;
  return false;
}

// Watches the child from the moment of the choice (since) until its process
// is gone; with poll, every millisecond or so for when its icon left the
// tray and when its last visible window went.
Times WatchExit(const bench::TrayChild& child, double since, bool poll) {
  Times t;
  if (!poll) {
    if (WaitForSingleObject(child.Process(), kGoneTimeoutMs) == WAIT_OBJECT_0) t.gone = bench::NowMs() - since;
    return t;
  }
  while (bench::NowMs() - since < kGoneTimeoutMs) {
    if (WaitForSingleObject(child.Process(), 1) == WAIT_OBJECT_0) {
      t.gone = bench::NowMs() - since;
      break;
    }
    if (t.icon < 0 && !child.TrayHasIcon()) t.icon = bench::NowMs() - since;
    if (t.hidden < 0 && !AnyWindowVisible(child)) t.hidden = bench::NowMs() - since;
  }
  if (t.gone >= 0) {
    if (t.icon < 0) t.icon = t.gone;
    if (t.hidden < 0) t.hidden = t.gone;
  }
  return t;
}

// What a kept run adds: the time to the process gone, or (polled) the times
// to the icon and the windows gone.
enum class Run { Warm, Timed, Polled };

bool Keep(Figures& f, const Times& t, Run run) {
  if (t.gone < 0) return false;
  if (run == Run::Timed) f.gone.push_back(t.gone);
  if (run == Run::Polled) {
    f.icon.push_back(t.icon);
    f.hidden.push_back(t.hidden);
  }
  return true;
}

bool StartChild(bench::TrayChild& child, const std::wstring& exe, const char* name,
                const std::wstring& arguments = {}) {
  if (!child.Start(exe, arguments)) {
    std::fprintf(stderr, "%s: cannot start %ls (error %lu)\n", name, exe.c_str(), GetLastError());
    return false;
  }
  if (child.WaitStarted(kStartTimeoutMs).ready < 0) {
    std::fprintf(stderr, "%s: not in the tray and idle within %lu ms\n", name,
                 static_cast<unsigned long>(kStartTimeoutMs));
    return false;
  }
  return true;
}

bool RunBare(Figures& f, bool shown, Run run) {
  bench::TrayChild child;
  if (!StartChild(child, bench::BareTrayExe(), "exit.bare", shown ? L"/window" : L"")) return false;
  HWND window = WindowOfClass(child, bench::kBareTrayClass, false);
  if (shown) {
    if (!WindowOfClass(child, bench::kBareShownClass, true)) {
      std::fprintf(stderr, "exit.bare.shown: the window did not come up\n");
      return false;
    }
    Sleep(300);  // the window painted and at rest, as Pathwick's below
  }
  const double since = bench::NowMs();
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(bench::kBareExitCommand, 0), 0);
  if (!Keep(f, WatchExit(child, since, run == Run::Polled), run)) {
    std::fprintf(stderr, "exit.bare: the process did not end\n");
    return false;
  }
  return true;
}

// The hand-over a later start sends; true when the form took it.
bool HandOver(HWND form, app::Action action) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(form, app::HandOverMessage(), static_cast<WPARAM>(action), 0, SMTO_ABORTIFHUNG, 5000,
                             &answer) &&
         answer == static_cast<DWORD_PTR>(app::kHandOverAnswer);
}

bool RunPathwick(Figures& f, bool shown, Run run) {
  const char* name = shown ? "exit.pathwick.shown" : "exit.pathwick";
  bench::TrayChild child;
  if (!StartChild(child, bench::PathwickExe(), name)) return false;
  HWND form = WindowOfClass(child, L"PathwickForm", false);
  if (shown) {
    if (!HandOver(form, app::Action::Settings)) {
      std::fprintf(stderr, "%s: the settings hand-over was not taken\n", name);
      return false;
    }
    const double asked = bench::NowMs();
    while (!IsWindowVisible(form) && bench::NowMs() - asked < kStartTimeoutMs) Sleep(1);
    if (!IsWindowVisible(form) || WaitForInputIdle(child.Process(), kStartTimeoutMs) != 0) {
      std::fprintf(stderr, "%s: the settings window did not come up\n", name);
      return false;
    }
    Sleep(300);  // the window painted and at rest
  }
  // The Exit item's action, posted as the bare program's Exit is: the form
  // runs a hand-over posted to itself as the choice of its Exit item (a later
  // start's hand-over is a sent message first, answered before it runs).
  const double since = bench::NowMs();
  if (!PostMessageW(form, app::HandOverMessage(), static_cast<WPARAM>(app::Action::Exit), app::kHandOverRun)) {
    std::fprintf(stderr, "%s: the exit request could not be posted\n", name);
    return false;
  }
  if (!Keep(f, WatchExit(child, since, run == Run::Polled), run)) {
    std::fprintf(stderr, "%s: the process did not end within %lu ms\n", name,
                 static_cast<unsigned long>(kGoneTimeoutMs));
    return false;
  }
  return true;
}

}  // namespace

int wmain() {
  Figures bare, bare_shown, fresh, shown;
  for (int round = 0; round <= kRuns + kPolledRuns; ++round) {
    const Run run = round == 0 ? Run::Warm : round <= kRuns ? Run::Timed : Run::Polled;
    if (!RunBare(bare, false, run)) {
      std::printf("bench exit.bare FAILED ms\n");
      return 1;
    }
    Sleep(200);  // let the tray settle after the icon went
    if (!RunBare(bare_shown, true, run)) {
      std::printf("bench exit.bare.shown FAILED ms\n");
      return 1;
    }
    Sleep(200);
    if (!RunPathwick(fresh, false, run)) {
      std::printf("bench exit.pathwick FAILED ms\n");
      return 1;
    }
    Sleep(200);
    if (!RunPathwick(shown, true, run)) {
      std::printf("bench exit.pathwick.shown FAILED ms\n");
      return 1;
    }
    Sleep(200);
  }
  const double b = bench::Median(bare.gone), bs = bench::Median(bare_shown.gone), p = bench::Median(fresh.gone),
               s = bench::Median(shown.gone);
  std::printf("bench exit.bare %.1f ms\n", b);
  std::printf("bench exit.bare.shown %.1f ms\n", bs);
  std::printf("bench exit.pathwick %.1f ms\n", p);
  std::printf("bench exit.pathwick.shown %.1f ms\n", s);
  std::printf("bench exit.pathwick.icon %.1f ms\n", bench::Median(fresh.icon));
  std::printf("bench exit.pathwick.shown.icon %.1f ms\n", bench::Median(shown.icon));
  std::printf("bench exit.pathwick.shown.hidden %.1f ms\n", bench::Median(shown.hidden));
  const double rf = b > 0 ? p / b : 0.0, rs = bs > 0 ? s / bs : 0.0;
  std::printf("ratio exit.gone.fresh %.2f\n", rf);
  std::printf("ratio exit.gone.shown %.2f\n", rs);
  std::printf("ratio exit.gone %.2f\n", std::max(rf, rs));
  std::fflush(stdout);
  return 0;
}

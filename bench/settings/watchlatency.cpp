// Time from a shortcut's creation in the links folder to the refilled Links
// page, in-process with the real main form: median of 20.
//
//   bench watch.latency VALUE ms
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "links/LinksFolder.h"
#include "links/LinksWatcher.h"
#include "settings/LinksPage.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/ListView.h"

namespace {

// Only differences between two calls mean anything: the counter starts at an arbitrary point.
double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Handles what is queued and returns without waiting, so the loops in wmain can check the item
// count and their deadlines between rounds.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Deletes each .lnk directly in dir, whoever made it. It runs before the form exists, so samples
// start from an empty folder, and again at the end to remove them.
void EmptyLinks(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*.lnk").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW((dir + L"\\" + fd.cFileName).c_str());
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();
  ui::Application().OnShowException = [](const std::wstring&) {};

  std::wstring links = GetLinksDir();
  EmptyLinks(links);
  // A template shortcut outside the folder, copied in for each sample.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring templ = std::wstring(temp) + L"pw-bench-latency.lnk";
  {
    ui::ComPtr<IShellLinkW> link;
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()));
    link->SetPath(L"C:\\windows\\notepad.exe");
    ui::ComPtr<IPersistFile> persist;
    link.As(&persist);
    persist->Save(templ.c_str(), TRUE);
  }

  std::vector<double> samples;
  {
    auto form = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form.get());
    form->FormCreate(form.get());
    form->EnsurePages();  // the settings pages at once, as showing the window would build them
    Pump();
    HWND list = form->LinksPage->ListView->Handle();
    for (int i = 0; i < 20; ++i) {
      // Read afresh each round because samples stay in the folder: the first normally takes the
      // list from 0 to 1, the last from 19 to 20.
      int before = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      std::wstring name = links + L"\\Sample " + std::to_wstring(i) + L".lnk";
      // The clock starts before the copy, so the time to write the file is part of the figure.
      double t0 = NowMs();
      CopyFileW(templ.c_str(), name.c_str(), FALSE);
      double t1 = 0;
      while (NowMs() - t0 < 5000) {
        // Sleeps until a message arrives or 1 ms passes, which bounds how late a refilled list is
        // noticed without spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        Pump();
        if (static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) == before + 1) {
          t1 = NowMs();
          break;
        }
      }
      // After 5 seconds without the new row t1 is still 0, and the sample is dropped rather than
      // counted as 5000 ms.
      if (t1 > 0) samples.push_back(t1 - t0);
      // Let any late report of this sample settle before the next one.
      double settle = NowMs();
      while (NowMs() - settle < 100) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
      }
    }
    // Watching ends while the form is still alive, and the application lets go of its pointer
    // before the closing brace destroys the form.
    form->Watcher->StopLinksWatcher();
    ui::Application().SetMainForm(nullptr);
  }
  EmptyLinks(links);
  DeleteFileW(templ.c_str());

  if (samples.empty()) {
    std::printf("bench watch.latency FAILED ms (the page never showed a new link)\n");
    return 1;
  }
  std::sort(samples.begin(), samples.end());
  // With all 20 samples this averages the sorted entries 9 and 10; with 19 it takes entry 9.
  double median = samples.size() % 2 ? samples[samples.size() / 2]
                                     : (samples[samples.size() / 2 - 1] + samples[samples.size() / 2]) / 2;
  std::printf("bench watch.latency %.2f ms\n", median);
  std::printf("# %zu of 20 samples; min %.2f ms, max %.2f ms\n", samples.size(), samples.front(), samples.back());
  std::fflush(stdout);
  return 0;
}

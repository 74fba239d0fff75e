// One link added among 10,000, in-process with the real main form, its
// links watcher, the Links page and the Links submenu (icons asked, as after
// the tray menu's first opening): the time from the file written until both
// the page and the submenu show it, against reading that one link with a
// reused shell link reader in the same run. Medians of the samples.
//
//   bench linkschange.10000 VALUE ms
//   bench linkread.one VALUE ms
//   ratio linkschange.10000 VALUE
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "links/LinksFolder.h"
#include "links/LinksWatcher.h"
#include "menu/TrayMenu.h"
#include "settings/LinksPage.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

namespace {

constexpr int kLinks = 10000;
constexpr int kSamples = 9;

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void EmptyFolder(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    DeleteFileW((dir + L"\\" + fd.cFileName).c_str());
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

bool WriteLink(const std::wstring& file, const std::wstring& target) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link.As(&persist))) return false;
  return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();
  ui::Application().OnShowException = [](const std::wstring&) {};

  const std::wstring links = GetLinksDir();
  EmptyFolder(links);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring target = std::wstring(temp) + L"pw-bench-linkschange.txt";
  CloseHandle(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const std::wstring templ = std::wstring(temp) + L"pw-bench-linkschange.lnk";
  if (!WriteLink(templ, target)) {
    std::printf("bench linkschange.10000 FAILED ms (cannot write a link)\n");
    return 1;
  }
  for (int i = 0; i < kLinks; ++i) {
    wchar_t name[64];
    swprintf(name, 64, L"\\link %05d.lnk", i * 2);
    CopyFileW(templ.c_str(), (links + name).c_str(), FALSE);
  }

  std::vector<double> changes, reads;
  {
    auto form = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form.get());
    form->FormCreate(form.get());
    form->EnsurePages();
    form->TrayMenu->EnsureIcons();  // as after the tray menu's first opening
    Pump();
    HWND list = form->LinksPage->ListView->Handle();
    ui::TMenuItem* submenu = form->MenuItemLinks;
    auto page_count = [&] { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); };
    // One change first: the watcher's first report after its start reads
    // everything.
    std::vector<std::wstring> added;
    for (int i = 0; i <= kSamples; ++i) {
      const int page_before = page_count(), menu_before = submenu->Count();
      wchar_t name[64];
      swprintf(name, 64, L"\\link %05d.lnk", 2 * (i * kLinks / (kSamples + 1)) + 1);  // between two others
      added.push_back(links + name);
      CopyFileW(templ.c_str(), added.back().c_str(), FALSE);
      const double t0 = NowMs();
      double t1 = 0;
      while (NowMs() - t0 < 10000) {
        Pump();
        if (page_count() == page_before + 1 && submenu->Count() == menu_before + 1) {
          t1 = NowMs();
          break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      }
      if (t1 == 0) {
        std::printf("bench linkschange.10000 FAILED ms (the page or the submenu never showed the link)\n");
        return 1;
      }
      // Let any late report of this change settle before the next one.
      const double settle = NowMs();
      while (NowMs() - settle < 200) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
      }
      if (i > 0) changes.push_back(t1 - t0);
      // The floor: reading the new link with a reader that has read before.
      TShortcutReader reader;
      reader.Read(added.front());
      const double r0 = NowMs();
      reader.Read(added.back());
      reads.push_back(NowMs() - r0);
    }
    form->Watcher->StopLinksWatcher();
    ui::Application().SetMainForm(nullptr);
  }
  EmptyFolder(links);
  DeleteFileW(templ.c_str());
  DeleteFileW(target.c_str());

  const double change = Median(changes), read = Median(reads);
  std::printf("bench linkschange.10000 %.3f ms\n", change);
  std::printf("bench linkread.one %.3f ms\n", read);
  std::printf("ratio linkschange.10000 %.2f\n", read > 0 ? change / read : 0.0);
  return 0;
}

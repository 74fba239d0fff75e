// The Links submenu's build from a links folder of 1,000 links without
// subfolders, with and without icons, best of five. The figure to watch
// when the build changes: a links folder without subfolders must not get
// slower. Then the same as the program does it, the reads of the links left
// to the first opening: the build, and that opening's share.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/MainForm.h"
#include "links/LinksFolder.h"
#include "support/menu_host.h"
#include "ui/Application.h"
#include "ui/Com.h"

namespace {

constexpr int kLinks = 1000;

bool WriteLink(const std::wstring& file, const std::wstring& target) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link->QueryInterface(IID_PPV_ARGS(persist.GetAddressOf())))) return false;
  return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring targets = std::wstring(temp) + L"pw_linksmenu_targets";
  CreateDirectoryW(targets.c_str(), nullptr);
  const wchar_t* kinds[] = {L".txt", L".bat", L".ini", L".dat"};
  std::wstring dir = GetLinksDir();
  for (int i = 0; i < kLinks; ++i) {
    wchar_t name[64];
    swprintf(name, 64, L"link %04d", i);
    std::wstring target = targets + L"\\" + name + kinds[i % 4];
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!WriteLink(dir + L"\\" + name + L".lnk", target)) {
      std::fprintf(stderr, "cannot write link %d\n", i);
      return 1;
    }
  }
  BenchHost host;
  host.Engine->UpdateMeasures();
  host.Engine->CreateOwnerDrawScratch();
  for (bool icons : {false, true}) {
    host.Options.ShowIcons = icons;
    host.Engine->BuildLinksMenu();  // warm the shell's caches once
    if (host.Fixed.MenuItemLinks->Count() != kLinks) {
      std::fprintf(stderr, "built %d links, expected %d\n", host.Fixed.MenuItemLinks->Count(), kLinks);
      return 1;
    }
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
      auto start = std::chrono::steady_clock::now();
      host.Engine->BuildLinksMenu();
      best =
          std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("bench linksmenu.%s %.1f ms\n", icons ? "icons" : "noicons", best);
  }
  // As the program builds it: the reads (icons, folder shortcuts) left to
  // the first opening of the tray menu, which asks for them. Each round a
  // fresh engine on the same host, whose first opening is still to come.
  for (bool icons : {false, true}) {
    host.Options.ShowIcons = icons;
    double best_build = 1e300, best_open = 1e300;
    for (int round = 0; round < 5; ++round) {
      host.Engine = std::make_unique<TTrayMenu>(host, *host.M, host.Fixed, host.Options);
      host.Engine->UpdateMeasures();
      host.Engine->CreateOwnerDrawScratch();
      host.Engine->SetIconsOnFirstNeed(true);
      auto start = std::chrono::steady_clock::now();
      host.Engine->BuildLinksMenu();
      auto built = std::chrono::steady_clock::now();
      host.Engine->EnsureIcons();
      auto opened = std::chrono::steady_clock::now();
      best_build = std::min(best_build, std::chrono::duration<double, std::milli>(built - start).count());
      best_open = std::min(best_open, std::chrono::duration<double, std::milli>(opened - built).count());
    }
    std::printf("bench linksmenu.firstneed.%s.build %.1f ms\n", icons ? "icons" : "noicons", best_build);
    std::printf("bench linksmenu.firstneed.%s.firstopening %.1f ms\n", icons ? "icons" : "noicons", best_open);
  }
  return 0;
}

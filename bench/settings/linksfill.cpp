// The full refill of the Links page and rebuild of the Links submenu with
// 1,000 links, end to end: from a link written into the folder, as the
// first change the links watcher reports after its start (which reads the
// whole tree), until both the page and the submenu show it; against 1,000
// bare loads of a shell link object and 1,000 reads of one reused reader in
// the same run. The refill reads each link once (all five values) and asks
// its icon, the rebuild reads each link for the menu; the references only
// load or read each file.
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
#include "ui/Application.h"
#include "ui/Com.h"
#include "shell/ShellRoutines.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

namespace {

constexpr int kLinks = 1000;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

bool WriteLink(const std::wstring& file, const std::wstring& target, const std::wstring& args) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  link->SetArguments(args.c_str());
  link->SetHotkey(static_cast<WORD>((HOTKEYF_CONTROL << 8) | 'A'));
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link->QueryInterface(IID_PPV_ARGS(persist.GetAddressOf())))) return false;
  return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

void EmptyFolder(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::wstring full = dir + L"\\" + fd.cFileName;
    SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(full.c_str());
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// The reference: what one shell link load costs, with nothing read.
double BareLoads(const std::vector<std::wstring>& files) {
  auto start = std::chrono::steady_clock::now();
  for (const std::wstring& file : files) {
    ui::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
      continue;
    ui::ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_PPV_ARGS(persist.GetAddressOf())))) continue;
    persist->Load(file.c_str(), STGM_READ);
  }
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int wmain() {
  ui::ComInit com;
  InitializeApplication();

  ui::Application().OnShowException = [](const std::wstring&) {};
  auto form = std::make_unique<TMainForm>(nullptr);
  ui::Application().SetMainForm(form.get());
  form->FormCreate(form.get());   // the tray menu and the links watcher
  form->EnsurePages();            // the pages with their start-up steps, SetUpLinksPage among them
  form->TrayMenu->EnsureIcons();  // as after the tray menu's first opening

  // Targets of a few kinds, so that the icons are not all one.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring targets = std::wstring(temp) + L"pw_linksfill_targets";
  CreateDirectoryW(targets.c_str(), nullptr);
  const wchar_t* kinds[] = {L".txt", L".bat", L".ini", L".dat"};
  std::wstring dir = GetLinksDir();
  EmptyFolder(dir);
  std::vector<std::wstring> files;
  for (int i = 0; i < kLinks; ++i) {
    wchar_t name[64];
    swprintf(name, 64, L"link %04d", i);
    std::wstring target = targets + L"\\" + name + kinds[i % 4];
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    files.push_back(dir + L"\\" + name + L".lnk");
    if (!WriteLink(files.back(), target, L"--number " + std::to_wstring(i))) {
      std::fprintf(stderr, "cannot write link %d\n", i);
      return 1;
    }
  }

  form->LinksPage->FillLinksList();  // warm the shell's caches once, for both sides
  BareLoads(files);
  if (form->LinksPage->ListView->Count() != kLinks) {
    std::fprintf(stderr, "filled %d rows, expected %d\n", form->LinksPage->ListView->Count(), kLinks);
    return 1;
  }

  // The reads of one reused reader: the floor of any refill.
  auto reader_reads_once = [&files] {
    auto start = std::chrono::steady_clock::now();
    TShortcutReader reader;  // what the refill uses: one link object for all
    for (const std::wstring& file : files) reader.Read(file);
    return Milliseconds(std::chrono::steady_clock::now() - start);
  };
  // One link more each round, written once the watcher is started anew
  // (untimed): its report refills the page and rebuilds the submenu.
  HWND list = form->LinksPage->ListView->Handle();
  ui::TMenuItem* submenu = form->MenuItemLinks;
  auto refill_to_show = [&](int round) {
    form->Watcher->StopLinksWatcher();
    form->Watcher->StartLinksWatcher();
    Pump();
    files.push_back(dir + L"\\extra " + std::to_wstring(round) + L".lnk");
    CopyFileW(files.front().c_str(), files.back().c_str(), FALSE);
    const std::wstring caption = L"extra " + std::to_wstring(round);
    // The extra links sort first.
    auto page_shows = [&] {
      LVFINDINFOW find{};
      find.flags = LVFI_STRING;
      find.psz = caption.c_str();
      return SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)) >= 0;
    };
    auto submenu_shows = [&] {
      for (int i = 0; i < submenu->Count() && i <= round; ++i)
        if (submenu->Item(i)->Caption() == caption) return true;
      return false;
    };
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      Pump();
      if (page_shows() && submenu_shows()) return Milliseconds(std::chrono::steady_clock::now() - start);
      if (Milliseconds(std::chrono::steady_clock::now() - start) > 20000) {
        return -1.0;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
  };
  // Best of five each, interleaved, the refill and its floors alike: the
  // machine's load changes from one moment to the next.
  double fill = 1e300, loads = 1e300, reader_reads = 1e300;
  for (int round = 0; round < 5; ++round) {
    const double shown = refill_to_show(round);
    if (shown < 0) {
      std::fprintf(stderr, "the page or the submenu never showed the new link\n");
      return 1;
    }
    fill = std::min(fill, shown);
    loads = std::min(loads, BareLoads(files));
    reader_reads = std::min(reader_reads, reader_reads_once());
  }
  // Where the refill's time goes: the reads of the links (one object per
  // call, and the refill's one object for all), the icon queries.
  auto start = std::chrono::steady_clock::now();
  for (const std::wstring& file : files) GetShortcutInfo(file);
  double readers = Milliseconds(std::chrono::steady_clock::now() - start);
  start = std::chrono::steady_clock::now();
  for (const std::wstring& file : files) {
    SHFILEINFOW info{};
    SHGetFileInfoW(file.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
  }
  double icons = Milliseconds(std::chrono::steady_clock::now() - start);
  // What the list view's own fit of every column over every row costs, which
  // the refill leaves to the rows holding the widest texts.
  start = std::chrono::steady_clock::now();
  for (int c = 0; c < form->LinksPage->ListView->ColumnCount(); ++c)
    form->LinksPage->ListView->SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
  double fit = Milliseconds(std::chrono::steady_clock::now() - start);
  std::printf("bench columnfit.1000 %.1f ms\n", fit);
  std::printf("bench shortcutinfo.1000 %.1f ms\n", readers);
  std::printf("bench shortcutreader.1000 %.1f ms\n", reader_reads);
  std::printf("bench typeicons.1000 %.1f ms\n", icons);
  std::printf("bench linksfill.1000 %.1f ms (written to shown on the page and in the submenu)\n", fill);
  std::printf("bench linkloads.1000 %.1f ms\n", loads);
  std::printf("ratio linksfill.1000 %.2f\n", loads > 0 ? fill / loads : 0.0);
  std::printf("ratio linksfill.reader %.2f\n", reader_reads > 0 ? fill / reader_reads : 0.0);

  form->Watcher->StopLinksWatcher();
  EmptyFolder(dir);
  EmptyFolder(targets);
  RemoveDirectoryW(targets.c_str());
  ui::Application().SetMainForm(nullptr);
  form.reset();
  return 0;
}

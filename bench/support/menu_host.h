#pragma once
// A tray menu engine in a small host of its own for the menu benchmarks: an
// owner window, the system's small icons, a measuring canvas in Tahoma at 8
// points, and the options the engine reads (the defaults unless a benchmark
// sets them).
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "menu/TrayMenu.h"
#include "menu/TrayMenuHost.h"
#include "ui/Form.h"
#include "ui/Handles.h"

class BenchHost : public TTrayMenuHost {
 public:
  BenchHost() : window_(nullptr, L"Pathwick", 459, 314) {
    ui::WindowDC screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    canvas_.SetHandle(dc_.get());
    canvas_.Font.SetSize(8);
    canvas_.Font.SetName(L"Tahoma");
    SHFILEINFOW sfi{};
    images_ =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    M = new ui::TPopupMenu(&window_);
    Fixed = CreateFixedItems(*M);
    Engine = std::make_unique<TTrayMenu>(*this, *M, Fixed, Options);
  }
  // Routes the tray menu's messages of the window to the engine, as the main
  // form does (owner drawing, fills, type-ahead), for benchmarks that track
  // the real menu.
  void RouteMenuMessages() {
    window_.SetMessageHandler(WM_DRAWITEM, [this](ui::TMessage& m) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      if (dis->CtlType != ODT_MENU) return;
      Engine->DrawMenuItem(dis);
      m.Result = TRUE;
    });
    window_.SetMessageHandler(WM_MEASUREITEM, [this](ui::TMessage& m) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      if (mis->CtlType != ODT_MENU) return;
      Engine->MeasureMenuItem(mis);
      m.Result = TRUE;
    });
    window_.SetMessageHandler(WM_INITMENUPOPUP,
                              [this](ui::TMessage& m) { Engine->InitMenuPopup(reinterpret_cast<HMENU>(m.WParam)); });
    window_.SetMessageHandler(WM_MENUCHAR, [this](ui::TMessage& m) {
      m.Result =
          Engine->MenuChar(static_cast<wchar_t>(LOWORD(m.WParam)), HIWORD(m.WParam), reinterpret_cast<HMENU>(m.LParam));
    });
  }
  HWND OwnerWindow() override { return window_.Handle(); }
  HIMAGELIST SmallImages() override { return images_; }
  ui::TCanvas& MeasuringCanvas() override { return canvas_; }
  void SetTrayPicture(const ui::TIcon& icon) override { picture_.Assign(icon.Handle()); }
  void MenuItemObjectClick(ui::TMenuItem* sender) override {
    if (RunClicks) TTrayMenu::RunObjectItem(window_.Handle(), sender);
  }
  void MenuItemALinkClick(ui::TMenuItem* sender) override {
    if (RunClicks) TTrayMenu::OpenLinkItem(window_.Handle(), sender);
  }

 private:
  ui::TForm window_;
  ui::UniqueMemDC dc_;
  ui::TCanvas canvas_;
  HIMAGELIST images_ = nullptr;
  ui::TIcon picture_;

 public:
  TOptionsType Options;
  // Off for benchmarks that choose items without wanting them run.
  bool RunClicks = true;
  ui::TPopupMenu* M = nullptr;  // owned by the window
  TTrayMenuItems Fixed;
  std::unique_ptr<TTrayMenu> Engine;  // made last, so it goes first
};

// A folder item of the folder at path, bound and with its placeholder, as the
// top level would hold one.
inline std::unique_ptr<TFolderItem> NewFolderItem(const std::wstring& path) {
  auto item = std::make_unique<TFolderItem>(path);
  ui::ComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.GetAddressOf());
  UniquePidl absolute;
  std::wstring copy = path;
  desktop->ParseDisplayName(nullptr, nullptr, copy.data(), nullptr, reinterpret_cast<LPITEMIDLIST*>(absolute.put()),
                            nullptr);
  if (absolute) desktop->BindToObject(absolute.get(), nullptr, IID_PPV_ARGS(item->ShellFolder.GetAddressOf()));
  item->ItemIdList = MakeShared(std::move(absolute));
  item->Add(PlaceholderItem());
  return item;
}

// The middle of the measured figures; -1 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

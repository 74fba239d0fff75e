#pragma once
// A tray menu engine in a small host of its own for the menu benchmarks: an
// owner window, the system's small icons, a measuring canvas in Tahoma at 8
// points, and the options the engine reads (the defaults unless a benchmark
// sets them).
#include <windows.h>
#include <shlobj.h>

#include <memory>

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
  HWND OwnerWindow() override { return window_.Handle(); }
  HIMAGELIST SmallImages() override { return images_; }
  ui::TCanvas& MeasuringCanvas() override { return canvas_; }
  void SetTrayPicture(const ui::TIcon& icon) override { picture_.Assign(icon.Handle()); }
  void MenuItemObjectClick(ui::TMenuItem* sender) override { TTrayMenu::RunObjectItem(window_.Handle(), sender); }
  void MenuItemALinkClick(ui::TMenuItem* sender) override { TTrayMenu::OpenLinkItem(window_.Handle(), sender); }

 private:
  ui::TForm window_;
  ui::UniqueMemDC dc_;
  ui::TCanvas canvas_;
  HIMAGELIST images_ = nullptr;
  ui::TIcon picture_;

 public:
  TOptionsType Options;
  ui::TPopupMenu* M = nullptr;  // owned by the window
  TTrayMenuItems Fixed;
  std::unique_ptr<TTrayMenu> Engine;  // made last, so it goes first
};

#pragma once
// A host for the tray menu engine without the main form: a window that owns
// the popups and routes the menu's messages to the engine as the form does,
// the tray menu M with its fixed tail, the system's small icons, a measuring
// canvas in Tahoma at 8 points, an inactive tray icon and the options record
// the engine reads (Options, the defaults until a test sets them). Clicks run
// what the form's clicks run.

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>

#include "menu/TrayMenu.h"
#include "shell/ShellRoutines.h"
#include "tray/TrayIcon.h"
#include "ui/Form.h"
#include "ui/Graphics.h"
#include "ui/Handles.h"

// What a test reads off an item of the tray menu, by the item's class: the
// word for its kind, its two icon indexes, and a continuation's group
// ("Folders"/"Files", else the item's Hint).
inline std::wstring KindName(const ui::TMenuItem* item) {
  if (auto* placeholder = dynamic_cast<const TPlaceholderItem*>(item)) {
    if (dynamic_cast<const TFixedItem*>(item->Parent())) return L"dummy";
    switch (placeholder->CurrentState()) {
      case TPlaceholderItem::State::Reading: return L"ReadingItem";
      case TPlaceholderItem::State::NotAvailable: return L"NotAvailableItem";
      default: return L"AnItem";
    }
  }
  if (dynamic_cast<const TContinuationItem*>(item)) return L"ThereIsMoreItem";
  if (dynamic_cast<const TLinkItem*>(item)) return L"FileItem";
  if (dynamic_cast<const TFolderItem*>(item)) return L"folder";
  if (dynamic_cast<const TShellObjectItem*>(item)) return L"object";
  return item->Name;
}
inline int IconOf(const ui::TMenuItem* item) {
  auto* tray = dynamic_cast<const TTrayItem*>(item);
  return tray ? tray->IconIndex : menutext::NoIcon;
}
inline WORD OpenIconOf(const ui::TMenuItem* item) {
  auto* tray = dynamic_cast<const TTrayItem*>(item);
  return tray ? static_cast<WORD>(tray->OpenIconIndex) : 0;
}
inline std::wstring GroupOf(const ui::TMenuItem* item) {
  if (auto* more = dynamic_cast<const TContinuationItem*>(item))
    return more->Group == ListingGroup::Folders ? L"Folders" : L"Files";
  return item->Hint;
}
#include "ui/Menu.h"

namespace menutest {

class TestMenuHost : public TTrayMenuHost {
 public:
  TestMenuHost() : Window(std::make_unique<ui::TForm>(nullptr, L"Pathwick", 459, 314)) {
    ui::WindowDC screen(nullptr);
    measuring_dc_.reset(CreateCompatibleDC(screen.get()));
    measuring_canvas_.SetHandle(measuring_dc_.get());
    measuring_canvas_.Font.SetSize(8);
    measuring_canvas_.Font.SetName(L"Tahoma");
    SHFILEINFOW sfi{};
    ImageList =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));

    M = new ui::TPopupMenu(Window.get());
    M->Name = L"M";
    Fixed = CreateFixedItems(*M);
    Separator = Fixed.Separator;
    MenuItemLinks = Fixed.MenuItemLinks;
    MenuItemSettings = Fixed.MenuItemSettings;
    MenuItemExit = Fixed.MenuItemExit;
    TrayIcon = new TTrayIcon(Window.get());
    Engine = std::make_unique<TTrayMenu>(*this, *M, Fixed, Options);

    Window->SetMessageHandler(WM_COMMAND, [this](ui::TMessage& m) {
      if (m.LParam) return;
      if (ui::TMenuItem* item = M->Items()->Find(LOWORD(m.WParam))) item->Click();
    });
    Window->SetMessageHandler(WM_DRAWITEM, [this](ui::TMessage& m) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      if (dis->CtlType != ODT_MENU) return;
      Engine->DrawMenuItem(dis);
      m.Result = TRUE;
    });
    Window->SetMessageHandler(WM_MEASUREITEM, [this](ui::TMessage& m) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      if (mis->CtlType != ODT_MENU) return;
      Engine->MeasureMenuItem(mis);
      m.Result = TRUE;
    });
    Window->SetMessageHandler(WM_INITMENUPOPUP,
                              [this](ui::TMessage& m) { Engine->InitMenuPopup(reinterpret_cast<HMENU>(m.WParam)); });
    Window->OnMenuChar = [this](wchar_t ch, UINT flags, HMENU menu) { return Engine->MenuChar(ch, flags, menu); };
    Window->SetMessageHandler(WM_RBUTTONDOWN, [this](ui::TMessage&) { Engine->ShowSelectedItemContextMenu(); });
    Window->SetMessageHandler(WM_MENURBUTTONUP, [this](ui::TMessage& m) {
      Engine->MenuRButtonUp(reinterpret_cast<HMENU>(m.LParam), static_cast<UINT>(m.WParam));
    });
    Window->OnSettingChange = [this](UINT action, const wchar_t* area) { Engine->SettingChange(action, area); };
    Window->SetMessageHandler(WM_SYSCOLORCHANGE, [this](ui::TMessage&) { Engine->FollowColourScheme(); });
  }
  ~TestMenuHost() {
    Engine.reset();  // before M, which the engine holds by reference
    Window.reset();
  }
  TestMenuHost(const TestMenuHost&) = delete;
  TestMenuHost& operator=(const TestMenuHost&) = delete;

  HWND Handle() const { return Window->Handle(); }

  HWND OwnerWindow() override { return Window->Handle(); }
  HIMAGELIST SmallImages() override { return ImageList; }
  ui::TCanvas& MeasuringCanvas() override { return measuring_canvas_; }
  void SetTrayPicture(const ui::TIcon& icon) override { TrayIcon->SetIcon(icon); }
  void MenuItemObjectClick(ui::TMenuItem* sender) override {
    if (OnObjectClick)
      OnObjectClick(sender);
    else
      TTrayMenu::RunObjectItem(Window->Handle(), sender);
  }
  // When set, an object item's click runs this instead of the object.
  std::function<void(ui::TMenuItem*)> OnObjectClick;
  void MenuItemALinkClick(ui::TMenuItem* sender) override { TTrayMenu::OpenLinkItem(Window->Handle(), sender); }

  // The engine's options: its own, not the program's.
  TOptionsType Options;
  std::unique_ptr<ui::TForm> Window;
  ui::TPopupMenu* M = nullptr;  // owned by Window
  TTrayMenuItems Fixed;
  ui::TMenuItem* Separator = nullptr;
  ui::TMenuItem* MenuItemLinks = nullptr;
  ui::TMenuItem* MenuItemSettings = nullptr;
  ui::TMenuItem* MenuItemExit = nullptr;
  TTrayIcon* TrayIcon = nullptr;      // owned by Window, never shown
  HIMAGELIST ImageList = nullptr;     // the system's, shared
  std::unique_ptr<TTrayMenu> Engine;

 private:
  ui::UniqueMemDC measuring_dc_;
  ui::TCanvas measuring_canvas_;
};

}  // namespace menutest

#pragma once
// A settings page's host without the program around it: a window shaped like
// the settings window (459 x 314, a page control with the sheets "Links",
// "Options" and "About"), the system image lists, a measuring canvas in
// Tahoma 8 pt, and a record of the calls the pages make back (a hot key is
// granted unless the test sets a refusal, and is then the one in force).

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "options/Options.h"
#include "settings/SettingsHost.h"
#include "shell/ShellRoutines.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Handles.h"
#include "ui/Menu.h"

namespace pagetest {

// The host's window: child notifications are reflected as the settings
// window does, and a menu command goes to the popup menu given, as the
// settings window routes the Links page's view menu.
class THostWindow : public ui::TForm {
 public:
  THostWindow() : ui::TForm(nullptr, L"Pathwick", 459, 314) {
    SetMessageHandler(WM_COMMAND, [this](ui::TMessage& m) {
      if (m.LParam) {
        ReflectChildMessage(m.Msg, m.WParam, m.LParam, m.Result);
        return;
      }
      if (!Popup) return;
      if (ui::TMenuItem* item = Popup->Items()->Find(LOWORD(m.WParam))) item->Click();
    });
  }
  ui::TPopupMenu* Popup = nullptr;
};

class TestPageHost : public TSettingsHost {
 public:
  TestPageHost() {
    Pages = new ui::TPageControl(&Window, &Window, 0, 0, 459, 314);
    Pages->Name = L"PageControl";
    SheetLinks = Pages->AddPage(L"Links");
    SheetOptions = Pages->AddPage(L"Options");
    SheetAbout = Pages->AddPage(L"About");
    Pages->SetActivePage(SheetLinks);
    SHFILEINFOW sfi{};
    small_ =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    large_ = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX));
    ui::WindowDC screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    canvas_.SetHandle(dc_.get());
    canvas_.Font.SetSize(8);
    canvas_.Font.SetName(L"Tahoma");
  }
  TestPageHost(const TestPageHost&) = delete;
  TestPageHost& operator=(const TestPageHost&) = delete;

  // The host's own record unless a test gives the pages another one.
  TOptionsType& ProgramOptions() override { return *options; }
  HWND OwnerWindow() override { return Window.Handle(); }
  HIMAGELIST SmallImages() override { return small_; }
  HIMAGELIST LargeImages() override { return large_; }
  ui::TCanvas& MeasuringCanvas() override { return canvas_; }
  void MeasuringFontChanged() override {
    ++measuring_font_changes;
    calls.push_back(L"MeasuringFontChanged " + canvas_.Font.Name());
  }
  bool SetMenuHotKey(WORD hot_key, std::wstring& refusal) override {
    calls.push_back(L"SetMenuHotKey " + std::to_wstring(hot_key));
    if (!refuse_with.empty()) {
      refusal = refuse_with;
      return false;
    }
    in_force = hot_key;
    return true;
  }
  // Not recorded in calls: a question, not an action.
  WORD MenuHotKeyInForce() override { return in_force ? *in_force : options->MenuHotKey; }
  void OptionsApplied() override {
    ++options_applied;
    calls.push_back(L"OptionsApplied");
  }

  THostWindow Window;
  ui::TPageControl* Pages = nullptr;
  ui::TTabSheet* SheetLinks = nullptr;
  ui::TTabSheet* SheetOptions = nullptr;
  ui::TTabSheet* SheetAbout = nullptr;
  int measuring_font_changes = 0;
  int options_applied = 0;
  std::vector<std::wstring> calls;  // in order, with the canvas' face at a remeasure
  std::wstring refuse_with;         // when set, every hot key is refused with this text
  std::optional<WORD> in_force;     // the key in force; unset: the stored one
  TOptionsType record;              // the host's own, as the program's main form owns one
  TOptionsType* options = &record;  // the record the pages read and Apply writes

 private:
  HIMAGELIST small_ = nullptr;
  HIMAGELIST large_ = nullptr;
  ui::UniqueMemDC dc_;
  ui::TCanvas canvas_;
};

}  // namespace pagetest

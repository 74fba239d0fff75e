#pragma once
// Shared by the Options page tests: the store fixture (options/options_fixture.h)
// and the main form as start-up leaves it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "options/options_fixture.h"
#include "options/Options.h"
#include "support/helpers.h"
#include "settings/AboutPage.h"
#include "settings/FontComboBox.h"
#include "settings/OptionsPage.h"
#include "ui/Application.h"
#include "ui/Controls.h"

namespace optionstest {

// The main form after FormCreate, the application minimised as the message
// loop would leave it.
class FormTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Prepare();
  }
  // Tests store values first, then start the form.
  virtual void Prepare() {}
  void Start() {
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    form_->EnsurePages();  // the settings pages at once, as showing the window would build them
    form_->TrayMenu->EnsureIcons();  // and the menu's icons, as the pointer over the tray icon has them made
    ui::Application().Minimize();
  }
  void Stop() {
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    Stop();
    StoreTest::TearDown();
  }
  // The user clicks a tab of the page control.
  void UserSelectsPage(ui::TTabSheet* page);
  // The user presses a key in the closed font box.
  void UserKeyInFontBox(UINT vk);

  testsupport::ErrorCapture errors_;
  std::unique_ptr<TMainForm> form_;
};

inline void FormTest::UserSelectsPage(ui::TTabSheet* page) {
  ui::TPageControl* pc = form_->PageControl;
  for (int i = 0; i < pc->PageCount(); ++i) {
    if (pc->Page(i) != page) continue;
    RECT r{};
    SendMessageW(pc->Handle(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(pc->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(pc->Handle(), WM_LBUTTONUP, 0, at);
  }
  ASSERT_EQ(pc->ActivePage(), page);
}

inline void FormTest::UserKeyInFontBox(UINT vk) {
  SendMessageW(form_->OptionsPage->FontComboBox->Handle(), WM_KEYDOWN, vk, 0);
}

}  // namespace optionstest

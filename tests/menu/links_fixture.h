#pragma once
// Fixtures of the Links tests: the main form after the real start-up, or a
// tray menu engine in its test host built as start-up builds it, on a links
// folder emptied before and after each test (links/links_fixture.h has the
// helpers).

#include <windows.h>
#include <shlobj.h>
#include <objidl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "links/links_fixture.h"
#include "menu/menu_host.h"
#include "options/Options.h"
#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Strings.h"

namespace linkstest {

// The main form as the program's start-up leaves it, on an empty links folder.
class LinksFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    form_->EnsurePages();  // the settings pages at once, as showing the window would build them
    form_->TrayMenu->EnsureIcons();  // and the menu's icons, as the pointer over the tray icon has them made
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
  }
  void TearDown() override {
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    EmptyLinksFolder();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  TMainForm* Form() const { return form_.get(); }

  testsupport::ErrorCapture errors_;
  testsupport::TempDir fixture_{L"pwlinks"};
  std::unique_ptr<TMainForm> form_;
};

// A tray menu engine in the test host, on an empty links folder, with the
// measures, the scratch, the root menu and the Links submenu made in
// start-up's order.
class LinksMenuHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    host_ = std::make_unique<menutest::TestMenuHost>();
    E().UpdateMeasures();
    E().CreateOwnerDrawScratch();
    E().BuildRootMenu();
    E().BuildLinksMenu();
    ASSERT_TRUE(errors_.Messages().empty()) << ui::ToUtf8(errors_.Messages().front());
  }
  void TearDown() override {
    host_.reset();
    EmptyLinksFolder();
  }
  menutest::TestMenuHost* Form() const { return host_.get(); }
  TTrayMenu& E() const { return *host_->Engine; }

  testsupport::ErrorCapture errors_;
  testsupport::TempDir fixture_{L"pwlinks"};
  std::unique_ptr<menutest::TestMenuHost> host_;
};

}  // namespace linkstest

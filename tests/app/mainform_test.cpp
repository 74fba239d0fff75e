// The main form in-process: the close box, "Settings", "Exit", the session
// messages and command dispatch through the tray menu tree.
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "menu/TrayMenu.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

using namespace testsupport;

namespace {

// The form as start-up leaves it, without running the message loop: the
// application is minimised, as the loop would do at its start.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TMainForm>(nullptr);
    ui::Application().SetMainForm(form_.get());
    form_->FormCreate(form_.get());
    form_->EnsurePages();  // the settings pages at once, as showing the window would build them
    form_->TrayMenu->EnsureIcons();  // and the menu's icons, as the pointer over the tray icon has them made
    ui::Application().Minimize();
  }
  void TearDown() override {
    ui::Application().SetMainForm(nullptr);
    form_.reset();
    // Drop the quit request that "Exit" and WM_ENDSESSION post.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  HWND Form() const { return form_->Handle(); }
  bool AppWindowVisible() const { return IsWindowVisible(ui::Application().Handle()) != FALSE; }

  ErrorCapture errors_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(MainFormTest, FixedTailOfTheTrayMenu) {
  ui::TMenuItem* root = form_->M->Items();
  ASSERT_GE(root->Count(), 4);
  int n = root->Count();
  EXPECT_EQ(root->Item(n - 4), form_->Separator);
  EXPECT_EQ(form_->Separator->Caption(), L"-");
  EXPECT_EQ(root->Item(n - 3)->Caption(), L"Links");
  EXPECT_EQ(root->Item(n - 2)->Caption(), L"Settings");
  EXPECT_EQ(root->Item(n - 1)->Caption(), L"Exit");
  EXPECT_EQ(dynamic_cast<TTrayItem*>(form_->MenuItemSettings)->IconIndex, -1);
  EXPECT_EQ(dynamic_cast<TTrayItem*>(form_->MenuItemExit)->IconIndex, -1);
  EXPECT_FALSE(form_->M->AutoPopup);
}

TEST_F(MainFormTest, CloseBoxHidesTheWindowAndNeverEndsTheProgram) {
  form_->MenuItemSettingsClick(form_->MenuItemSettings);
  ASSERT_TRUE(IsWindowVisible(Form()));
  SendMessageW(Form(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(Form()));
  EXPECT_TRUE(ui::Application().Minimized());
  EXPECT_FALSE(ui::Application().Terminated());
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "no quit request";
}

TEST_F(MainFormTest, SettingsShowsTheWindowOnTheLastPageAndAgainChangesNothing) {
  EXPECT_FALSE(IsWindowVisible(Form()));
  form_->PageControl->SetActivePage(form_->TabSheetAbout);
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(form_->MenuItemSettings->Command(), 0), 0);
  EXPECT_TRUE(IsWindowVisible(Form()));
  EXPECT_FALSE(IsIconic(Form()));
  EXPECT_EQ(form_->PageControl->ActivePage(), form_->TabSheetAbout);
  RECT before{};
  GetWindowRect(Form(), &before);
  form_->PageControl->SetActivePage(form_->TabSheetOptions);
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(form_->MenuItemSettings->Command(), 0), 0);
  RECT after{};
  GetWindowRect(Form(), &after);
  EXPECT_TRUE(IsWindowVisible(Form()));
  EXPECT_EQ(form_->PageControl->ActivePage(), form_->TabSheetOptions);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(MainFormTest, ClientAreaAndCaption) {
  RECT client{};
  GetClientRect(Form(), &client);
  EXPECT_EQ(client.right, ui::TWinControl::Scale(459));
  EXPECT_EQ(client.bottom, ui::TWinControl::Scale(314));
  EXPECT_EQ(WindowText(Form()), L"Pathwick");
  LONG style = GetWindowLongW(Form(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  // The settings window can be resized and maximised.
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_THICKFRAME);
}

TEST_F(MainFormTest, QueryEndSessionIsAnsweredOneEvenWhileShown) {
  form_->MenuItemSettingsClick(form_->MenuItemSettings);
  EXPECT_EQ(SendMessageW(Form(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
  EXPECT_TRUE(IsWindowVisible(Form())) << "the close query did not run";
}

// TRUE: the session ends, and the program with it; FALSE: another program
// refused the end, and the program goes on.
TEST_F(MainFormTest, EndSessionEndsTheProgramOnlyWhenTheSessionEnds) {
  struct Case {
    WPARAM ending;
    bool quits;
  } cases[] = {{FALSE, false}, {TRUE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    EXPECT_EQ(SendMessageW(Form(), WM_ENDSESSION, c.ending, 0), 0);
    EXPECT_EQ(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE, c.quits) << "the quit request";
    EXPECT_EQ(form_->TrayIcon->IconShown(), !c.quits) << "the icon";
  }
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(MainFormTest, ExitPostsTheQuitRequest) {
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(form_->MenuItemExit->Command(), 0), 0);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_TRUE(ui::Application().Terminated());
}

// Exit with the settings window on screen: the icon and the window are gone
// before the quit request is read (the application window, the task bar
// button alone, goes with the process).
TEST_F(MainFormTest, ExitTakesTheIconAndTheWindowOffTheScreenAtOnce) {
  std::vector<DWORD> shell_calls;
  TTrayIcon::ShellNotifyIcon = [&](DWORD message, NOTIFYICONDATAW* data) -> BOOL {
    shell_calls.push_back(message);
    return Shell_NotifyIconW(message, data);
  };
  form_->MenuItemSettingsClick(form_->MenuItemSettings);
  ASSERT_TRUE(IsWindowVisible(Form()));
  ASSERT_TRUE(form_->TrayIcon->IconShown());
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(form_->MenuItemExit->Command(), 0), 0);
  TTrayIcon::ShellNotifyIcon = nullptr;
  EXPECT_FALSE(IsWindowVisible(Form()));
  EXPECT_FALSE(form_->TrayIcon->IconShown());
  EXPECT_FALSE(form_->TrayIcon->Active());
  EXPECT_EQ(shell_calls, std::vector<DWORD>{NIM_DELETE}) << "the shell was told, and waited for";
  NOTIFYICONDATAW probe = form_->TrayIcon->IconData();
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &probe)) << "the tray holds the icon no more";
  EXPECT_TRUE(errors_.Messages().empty());
}

TEST_F(MainFormTest, CommandsReachTheirItemAnywhereInTheTreeAndUnknownOnesAreIgnored) {
  int clicks = 0;
  auto* sub = form_->M->Items()->Insert(0, std::make_unique<ui::TMenuItem>(L"Sub"));
  auto* deep = sub->Add(std::make_unique<ui::TMenuItem>(L"Deep"));
  deep->OnClick = [&](ui::TMenuItem* s) {
    EXPECT_EQ(s, deep);
    ++clicks;
  };
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(deep->Command(), 0), 0);
  EXPECT_EQ(clicks, 1);
  // An item of no menu of the form: nothing runs.
  ui::TMenuItem stray(L"Stray");
  stray.OnClick = [&](ui::TMenuItem*) { ++clicks; };
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(stray.Command(), 0), 0);
  SendMessageW(Form(), WM_COMMAND, MAKEWPARAM(65000, 0), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(errors_.Messages().empty());
}

}  // namespace

namespace {

// Minimising at the start of the loop runs the tray icon's hook, which adds
// the icon; a shell that refuses (not ready yet at logon) is reported in the
// error box and the loop still runs.
TEST(ApplicationRun, ARefusedTrayIconAtTheStartOfTheLoopIsReportedAndTheLoopRuns) {
  ErrorCapture errors;
  {
    ui::TForm form(nullptr, L"Run", 100, 100);
    TTrayIcon tray(nullptr);
    int adds = 0;
    TTrayIcon::ShellNotifyIcon = [&adds](DWORD message, NOTIFYICONDATAW*) -> BOOL {
      if (message != NIM_ADD) return TRUE;
      ++adds;
      return FALSE;
    };
    tray.SetActive(true);  // restored and not separate: no icon yet
    ui::Application().SetMainForm(&form);
    form.WindowState = ui::TWindowState::Minimized;
    PostQuitMessage(0);
    ui::Application().Run();  // returns at the quit request
    EXPECT_EQ(adds, 1);
    ASSERT_EQ(errors.Messages().size(), 1u);
    EXPECT_EQ(errors.Messages()[0], L"Cannot create shell notification icon");
    ui::Application().SetMainForm(nullptr);
    TTrayIcon::ShellNotifyIcon = nullptr;
  }
}

}  // namespace

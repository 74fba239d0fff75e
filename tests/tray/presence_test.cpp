// Where the icon and the task bar button are, and what reaches the shell.
#include <gtest/gtest.h>

#include <cstring>

#include "support/helpers.h"
#include "tray_fixture.h"
#include "ui/Errors.h"

using namespace testsupport;

namespace {
// Conversion to a string stops at the first NUL, so comparisons see the tip text and not the
// unused rest of the fixed szTip array.
std::wstring Tip(const NOTIFYICONDATAW& data) { return data.szTip; }
}  // namespace

// Checks the record and the window before any property is written. The flags hold only message and
// icon here, because NIF_TIP joins them only once there is a hint.
TEST_F(TrayTest, IconDataDescribesTheHiddenWindowAndTheIcon) {
  MakeTray();
  const NOTIFYICONDATAW& d = tray->IconData();
  EXPECT_EQ(d.cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_EQ(d.hWnd, tray->HiddenWindow());
  EXPECT_EQ(d.uID, 0u);
  EXPECT_EQ(d.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON));
  EXPECT_EQ(d.uCallbackMessage, 0x0401u);
  EXPECT_EQ(Tip(d), L"");
  // A copy of the application icon, owned by the component.
  ASSERT_FALSE(tray->Icon().Empty());
  EXPECT_EQ(d.hIcon, tray->Icon().Handle());
  EXPECT_NE(d.hIcon, ui::Application().Icon());
  EXPECT_EQ(tray->Icon().Width(), 32);

  HWND hidden = tray->HiddenWindow();
  ASSERT_TRUE(IsWindow(hidden));
  EXPECT_FALSE(IsWindowVisible(hidden));
  // A message-only window would not do: it has a different parent and receives no broadcasts.
  EXPECT_EQ(GetAncestor(hidden, GA_PARENT), GetDesktopWindow()) << "top-level, so it hears TaskbarCreated";
  // Messages to a window run on the thread that created it, so the tests can send to the hidden
  // window and check the result as soon as SendMessageW returns.
  EXPECT_EQ(GetWindowThreadProcessId(hidden, nullptr), GetCurrentThreadId());
  EXPECT_FALSE(tray->Active());
  EXPECT_FALSE(tray->IconShown());
  EXPECT_TRUE(tray->ShellIconsSupported());
  EXPECT_TRUE(calls.empty()) << "a new component shows nothing";
}

// The second write must notice that the icon is already shown. Count includes each recorded
// request, accepted or refused, so a repeated add would show up as 2.
TEST_F(TrayTest, ActiveTrueTwiceAddsOnce) {
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  tray->SetActive(true);
  EXPECT_EQ(Count(NIM_ADD), 1);
  EXPECT_TRUE(tray->IconShown());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].data.hWnd, tray->HiddenWindow());

  tray->SetActive(false);
  EXPECT_EQ(Count(NIM_DELETE), 1);
  EXPECT_FALSE(tray->IconShown());
  tray->SetActive(true);
  // The calls were not cleared, so this total is the first activation plus the one after the
  // delete.
  EXPECT_EQ(Count(NIM_ADD), 2);
}

// Active alone does not show the icon: it also needs a minimised application or SeparateIcon. Here
// only the minimised state changes, so icon and task bar button take turns.
TEST_F(TrayTest, WithoutSeparateIconTheIconFollowsMinimiseAndRestore) {
  auto& app = ui::Application();
  MakeTray();
  tray->SetActive(true);
  EXPECT_FALSE(tray->IconShown()) << "restored, no separate icon: no icon";
  EXPECT_EQ(Count(NIM_ADD), 0);
  // Starts the counts afresh, so that the single delete expected further down can only come from
  // Restore, whatever the activation sent.
  calls.clear();

  app.Minimize();
  EXPECT_TRUE(tray->IconShown());
  EXPECT_EQ(Count(NIM_ADD), 1);
  EXPECT_FALSE(AppWindowVisible()) << "no task bar button while minimised";
  EXPECT_TRUE(tray->AppMinimized());

  app.Restore();
  EXPECT_FALSE(tray->IconShown());
  EXPECT_EQ(Count(NIM_DELETE), 1);
  EXPECT_TRUE(AppWindowVisible()) << "the task bar button is back";
  EXPECT_FALSE(tray->AppMinimized());

  app.Minimize();
  EXPECT_TRUE(tray->IconShown()) << "minimising again adds the icon again";
  EXPECT_EQ(Count(NIM_ADD), 2);
  EXPECT_FALSE(AppWindowVisible());
}

TEST_F(TrayTest, WithSeparateIconTheIconStaysThroughMinimiseAndRestore) {
  auto& app = ui::Application();
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  EXPECT_TRUE(tray->IconShown());

  app.Minimize();
  EXPECT_FALSE(AppWindowVisible());
  app.Restore();
  EXPECT_TRUE(AppWindowVisible());
  EXPECT_TRUE(tray->IconShown());
  EXPECT_EQ(Count(NIM_ADD), 1);
  // IconShown would also be true after a delete followed by a new add. One add and no delete prove
  // that the icon was left in place throughout.
  EXPECT_EQ(Count(NIM_DELETE), 0);
}

// While inactive the component must not hide the application window either. Without an icon, a
// hidden button would leave the user no way back to the minimised application.
TEST_F(TrayTest, InactiveComponentLeavesIconAndButtonAlone) {
  auto& app = ui::Application();
  MakeTray();
  tray->SetSeparateIcon(true);  // not active: nothing is added
  app.Minimize();
  EXPECT_TRUE(AppWindowVisible()) << "the minimised application keeps its button";
  app.Restore();
  EXPECT_TRUE(AppWindowVisible());
  EXPECT_EQ(Count(NIM_ADD), 0);
  EXPECT_FALSE(tray->IconShown());
}

// The minimised state is enough to show the icon, so both values of SeparateIcon must give the
// same result when Active is written late.
TEST_F(TrayTest, WritingActiveWhileMinimisedShowsTheIcon) {
  for (bool separate : {true, false}) {
    SCOPED_TRACE(testing::Message() << "separate " << separate);
    MakeTray();
    tray->SetSeparateIcon(separate);
    ui::Application().Minimize();
    tray->SetActive(true);
    EXPECT_TRUE(tray->IconShown());
    // MakeTray builds the new component before it destroys the old one, so without this reset two
    // would overlap in the next pass. The application is then restored, as each pass has to start
    // that way.
    tray.reset();
    ResetApplication();
  }
}

TEST_F(TrayTest, ComponentMadeWhileMinimisedKnowsIt) {
  // No component exists yet to receive the minimise event, so AppMinimized can only be right if
  // the state is taken from the application itself.
  ui::Application().Minimize();
  MakeTray();
  EXPECT_TRUE(tray->AppMinimized());
  tray->SetActive(true);
  EXPECT_TRUE(tray->IconShown()) << "minimised: the icon belongs there without SeparateIcon";
}

TEST_F(TrayTest, SeparateIconShowsAndRemovesTheIcon) {
  MakeTray();
  tray->SetActive(true);
  tray->SetSeparateIcon(true);
  EXPECT_TRUE(tray->IconShown());
  // Drops the calls made so far, so that the delete counted below belongs to switching
  // SeparateIcon off.
  calls.clear();
  tray->SetSeparateIcon(false);
  EXPECT_FALSE(tray->IconShown()) << "restored: the icon goes with SeparateIcon";
  EXPECT_EQ(Count(NIM_DELETE), 1);

  ui::Application().Minimize();
  ASSERT_TRUE(tray->IconShown());
  // SeparateIcon is already off, and writing false again while minimised must not remove the icon.
  // The delete count stays at the 1 from the restored state.
  tray->SetSeparateIcon(false);
  EXPECT_TRUE(tray->IconShown()) << "minimised: the icon stays";
  EXPECT_EQ(Count(NIM_DELETE), 1);
}

TEST_F(TrayTest, MinimiseAndRestoreEventsGetTheApplication) {
  MakeTray();
  std::vector<std::string> log;
  tray->OnMinimize = [&](ui::TApplication* sender) {
    EXPECT_EQ(sender, &ui::Application());
    // Checked inside the handler: the minimised state has to be set before the event is raised,
    // since a handler may ask for it.
    EXPECT_TRUE(tray->AppMinimized());
    log.push_back("minimize");
  };
  tray->OnRestore = [&](ui::TApplication* sender) {
    EXPECT_EQ(sender, &ui::Application());
    log.push_back("restore");
  };
  ui::Application().Minimize();
  ui::Application().Restore();
  EXPECT_EQ(log, (std::vector<std::string>{"minimize", "restore"}));
  EXPECT_FALSE(tray->AppMinimized());
}

TEST_F(TrayTest, HintBecomesTheTip) {
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  calls.clear();

  const std::wstring long_hint(100, L'x');
  struct Case {
    const char* name;
    std::wstring hint;
    std::wstring tip;
    bool tip_flag;
  };
  // A tip holds 63 units, indexes 0 to 62, plus the terminator. A plain cut would keep the high
  // surrogate at 62 and lose its partner at 63, so the tip ends after the 62 letters. The b is
  // joined on separately because it is a hex digit and would be read as part of the escape.
  std::wstring pair_at_cut = std::wstring(62, L'a') + L"\xD83D\xDE00" + L"b";  // U+1F600 at units 62, 63
  const Case cases[] = {
      {"short", L"Pathwick", L"Pathwick", true},
      {"63 characters", std::wstring(63, L'y'), std::wstring(63, L'y'), true},
      {"longer than 63", long_hint, std::wstring(63, L'x'), true},
      {"not Latin", L"\x041F\x0443\x0442\x044C \x00E9\x00E8", L"\x041F\x0443\x0442\x044C \x00E9\x00E8", true},
      {"surrogate pair at the cut", pair_at_cut, std::wstring(62, L'a'), true},
      {"empty", L"", L"", false},
  };
  // An unchanged hint sends nothing, so neighbouring cases need different hints; two equal ones in
  // a row would fail the check for exactly one call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    tray->SetHint(c.hint);
    // Only the tip in the record is shortened. The property gives back the whole text, all 100
    // characters in the long case.
    EXPECT_EQ(tray->Hint(), c.hint);
    ASSERT_EQ(calls.size(), 1u);
    const NOTIFYICONDATAW& sent = calls[0].data;
    EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(Tip(sent), c.tip);
    EXPECT_EQ(sent.szTip[63], L'\0');
    // An empty hint takes NIF_TIP out of the flags, while the message and icon flags must survive
    // each change of the hint.
    EXPECT_EQ((sent.uFlags & NIF_TIP) != 0, c.tip_flag);
    EXPECT_EQ(sent.uFlags & (NIF_MESSAGE | NIF_ICON), static_cast<UINT>(NIF_MESSAGE | NIF_ICON));
  }
}

TEST_F(TrayTest, SameHintTwiceSendsNothing) {
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  tray->SetHint(L"Pathwick");
  calls.clear();
  tray->SetHint(L"Pathwick");
  EXPECT_TRUE(calls.empty());
  tray->SetHint(L"");
  // Going from a text to the empty hint is a real change and may send a call, so it is dropped
  // here. Only the repeated empty hint is measured.
  calls.clear();
  tray->SetHint(L"");
  EXPECT_TRUE(calls.empty());
}

TEST_F(TrayTest, HintWrittenBeforeActiveGoesWithTheAdd) {
  MakeTray();
  tray->SetHint(L"Pathwick");
  EXPECT_TRUE(calls.empty()) << "inactive: nothing to update";
  // The record is kept up to date even while inactive, which is how a hint written early reaches
  // the shell with the later add.
  EXPECT_EQ(Tip(tray->IconData()), L"Pathwick");
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  ASSERT_EQ(Count(NIM_ADD), 1);
  EXPECT_EQ(Tip(calls.back().data), L"Pathwick");
  EXPECT_TRUE(calls.back().data.uFlags & NIF_TIP);
}

// Whether a modify is sent depends on Active and not on IconShown. The shell may refuse it for an
// icon it does not have, and such a refusal is ignored.
TEST_F(TrayTest, ModifyIsSentAlsoWhileTheIconIsNotShown) {
  MakeTray();
  tray->SetActive(true);  // restored, no separate icon: not shown
  ASSERT_FALSE(tray->IconShown());
  calls.clear();
  tray->SetHint(L"tip");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_MODIFY));
}

TEST_F(TrayTest, WritingIconCopiesThePicture) {
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  calls.clear();

  HICON before = tray->Icon().Handle();
  // Source and target are the same object, so the write must be recognised as no change: no call
  // to the shell, and the handle in the record stays valid.
  tray->SetIcon(tray->Icon());
  EXPECT_TRUE(calls.empty()) << "the own icon object changes nothing";
  EXPECT_EQ(tray->Icon().Handle(), before);
  EXPECT_EQ(tray->IconData().hIcon, before);

  ui::TIcon other;
  other.Assign(LoadIconW(nullptr, IDI_WARNING));
  ASSERT_FALSE(other.Empty());
  tray->SetIcon(other);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_MODIFY));
  HICON now = tray->Icon().Handle();
  EXPECT_NE(now, nullptr);
  EXPECT_NE(now, other.Handle()) << "a copy of its own";
  // The record sent and the record kept must both carry the new copy; a record still holding the
  // previous handle would give the shell the wrong picture on the next call.
  EXPECT_EQ(calls[0].data.hIcon, now);
  EXPECT_EQ(tray->IconData().hIcon, now);
}

// A refused add throws to the caller but leaves Active true and IconShown false. The second
// SetActive(true) therefore cannot stop at Active being unchanged: it has to see the missing icon
// and add again.
TEST_F(TrayTest, RefusedAddReportsTheErrorAndALaterAddRetries) {
  MakeTray();
  tray->SetSeparateIcon(true);
  accept = false;
  try {
    tray->SetActive(true);
    FAIL() << "no error";
  } catch (const ui::OutOfResources& e) {
    EXPECT_EQ(e.Message(), L"Cannot create shell notification icon");
  }
  EXPECT_TRUE(tray->Active());
  EXPECT_FALSE(tray->IconShown());

  accept = true;
  tray->SetActive(true);
  EXPECT_TRUE(tray->IconShown());
  // The refused request was recorded too, so the total is one refused add plus one accepted.
  EXPECT_EQ(Count(NIM_ADD), 2);
}

TEST_F(TrayTest, RefusedAddOnMinimiseIsShownAndTheNextMinimiseRetries) {
  auto& app = ui::Application();
  MakeTray();
  int minimized_events = 0;
  tray->OnMinimize = [&](ui::TApplication*) { ++minimized_events; };
  tray->SetActive(true);
  ErrorCapture errors;
  accept = false;
  // Minimising from the window's system menu, as the user does.
  SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // The minimise arrives through a window message, so the refusal ends up as one captured error
  // message instead of an exception at the call, as it does with SetActive.
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_EQ(errors.Messages()[0], L"Cannot create shell notification icon");
  EXPECT_FALSE(tray->IconShown());
  // The refusal does not lose the minimised state or the event.
  EXPECT_TRUE(tray->AppMinimized());
  EXPECT_EQ(minimized_events, 1);
  EXPECT_FALSE(AppWindowVisible());

  // Restores while the shell still refuses everything, so the add that succeeds afterwards can
  // only come from the second Minimize.
  app.Restore();
  accept = true;
  app.Minimize();
  EXPECT_TRUE(tray->IconShown());
  EXPECT_EQ(Count(NIM_ADD), 2);
}

// Only a refused add is an error. After a refused delete the component still counts the icon as
// not shown, so IconShown follows what was asked for and not the shell's answer.
TEST_F(TrayTest, RefusedModifyAndDeleteAreIgnored) {
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  accept = false;
  EXPECT_NO_THROW(tray->SetHint(L"tip"));
  EXPECT_NO_THROW(tray->SetActive(false));
  EXPECT_FALSE(tray->IconShown());
}

TEST_F(TrayTest, OldWindowsNeverShowsTheIcon) {
  struct Case {
    DWORD major;
    bool supported;
  };
  for (const Case c : {Case{3, false}, Case{4, true}, Case{10, true}}) {
    SCOPED_TRACE(testing::Message() << "major version " << c.major);
    // Installed before MakeTray, so that the component sees the pretended version from its
    // construction on.
    TTrayIcon::WindowsMajorVersion = [&] { return c.major; };
    calls.clear();
    MakeTray();
    EXPECT_EQ(tray->ShellIconsSupported(), c.supported);
    tray->SetSeparateIcon(true);
    EXPECT_NO_THROW(tray->SetActive(true));
    tray->SetHint(L"tip");
    EXPECT_EQ(tray->IconShown(), c.supported);
    EXPECT_EQ(calls.empty(), !c.supported);
    // Destroyed within the pass, so that the check below also covers what the destructor sends.
    tray.reset();
    if (!c.supported) {
      EXPECT_TRUE(calls.empty()) << "not even the delete";
    }
  }
}

TEST_F(TrayTest, TaskbarCreatedAddsAShownIconAgain) {
  // Registering the same name gives the same message number throughout the session, so this is the
  // number the component listens for.
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  MakeTray();
  tray->SetHint(L"Pathwick");
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  ASSERT_EQ(Count(NIM_ADD), 1);
  // Taken as a copy, because the next recorded call may make the vector reallocate and would leave
  // a reference dangling.
  const NOTIFYICONDATAW first = calls.back().data;

  // The shell broadcasts the message to every top-level window.
  PostMessageW(HWND_BROADCAST, taskbar_created, 0, 0);
  // The broadcast is posted and not sent, so the second add comes only when this thread handles
  // its messages; hence the wait.
  ASSERT_TRUE(WaitFor([&] { return Count(NIM_ADD) == 2; }));
  const NOTIFYICONDATAW& again = calls.back().data;
  EXPECT_EQ(again.hWnd, first.hWnd);
  EXPECT_EQ(again.uID, first.uID);
  // A task bar that was created anew knows nothing of the icon, so the second add has to carry the
  // full record and not just the changed parts.
  EXPECT_EQ(again.uFlags, first.uFlags);
  EXPECT_EQ(again.uCallbackMessage, first.uCallbackMessage);
  EXPECT_EQ(again.hIcon, first.hIcon);
  EXPECT_EQ(Tip(again), L"Pathwick");
  EXPECT_TRUE(tray->IconShown());
}

// Covers both ways of not being shown: inactive, and active but restored without SeparateIcon.
// Neither may lead to an add, or the broadcast would bring up an icon that does not belong there.
TEST_F(TrayTest, TaskbarCreatedLeavesAnIconThatIsNotShownAway) {
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  MakeTray();
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);  // inactive
  tray->SetActive(true);                                       // restored, no separate icon
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  EXPECT_EQ(Count(NIM_ADD), 0);
  EXPECT_FALSE(tray->IconShown());
}

TEST_F(TrayTest, TaskbarCreatedRefusedIsShownAndRetriedLater) {
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  ErrorCapture errors;
  accept = false;
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_EQ(errors.Messages()[0], L"Cannot create shell notification icon");
  EXPECT_FALSE(tray->IconShown());
  accept = true;
  tray->SetActive(true);
  EXPECT_TRUE(tray->IconShown());
  // One add from the first activation, one refused during the broadcast, and one from the
  // activation that retried.
  EXPECT_EQ(Count(NIM_ADD), 3);
}

// A TaskbarCreated while the shell still has the icon (a display change):
// the add is refused, the modify is taken, and nothing is reported.
TEST_F(TrayTest, TaskbarCreatedWhileTheShellStillHasTheIconModifiesIt) {
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  ASSERT_EQ(Count(NIM_ADD), 1);
  // The accept switch answers all messages alike, so this test needs a seam that tells add from
  // modify. It still fills calls, which keeps Count working, and TearDown removes it.
  TTrayIcon::ShellNotifyIcon = [this](DWORD message, NOTIFYICONDATAW* data) {
    calls.push_back({message, *data});
    return message == NIM_ADD ? FALSE : TRUE;  // the icon is there already
  };
  ErrorCapture errors;
  calls.clear();
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  EXPECT_TRUE(errors.Messages().empty());
  EXPECT_TRUE(tray->IconShown());
  // Each of the two broadcasts tries an add first and falls back to a modify when that is refused,
  // which makes two of each since the clear.
  EXPECT_EQ(Count(NIM_ADD), 2);
  EXPECT_EQ(Count(NIM_MODIFY), 2);
  EXPECT_EQ(calls.back().data.hWnd, tray->HiddenWindow());
  EXPECT_EQ(tray->ReaddTriesLeft(), 0) << "no retry pending";
}

// The shell takes neither add nor modify: one report for any number of
// broadcasts, then a few tries on the hidden window's timer, and no more.
TEST_F(TrayTest, TaskbarCreatedRefusedIsReportedOnceAndTriedAgainByTimer) {
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  ErrorCapture errors;
  accept = false;
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  EXPECT_EQ(errors.Messages(), std::vector<std::wstring>{L"Cannot create shell notification icon"});
  EXPECT_FALSE(tray->IconShown());
  // The second refused broadcast leaves the full number of tries, not a sum of both.
  ASSERT_EQ(tray->ReaddTriesLeft(), TTrayIcon::kReaddTries);
  // The tries run out without another word.
  calls.clear();
  // The ticks are sent by hand, so nothing has to wait for the real timer. The two extra ones show
  // that no add follows once the tries are used up.
  for (int i = 0; i < TTrayIcon::kReaddTries + 2; ++i)
    SendMessageW(tray->HiddenWindow(), WM_TIMER, TTrayIcon::kReaddTimer, 0);
  EXPECT_EQ(Count(NIM_ADD), TTrayIcon::kReaddTries);
  EXPECT_EQ(tray->ReaddTriesLeft(), 0);
  EXPECT_EQ(errors.Messages().size(), 1u);

  // A later broadcast (Explorer up at last) tries again, still without
  // another report, and the icon is back.
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  // A new broadcast fills the used-up tries again, although the error has already been reported
  // and is not repeated.
  EXPECT_EQ(tray->ReaddTriesLeft(), TTrayIcon::kReaddTries);
  accept = true;
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  EXPECT_TRUE(tray->IconShown());
  // A successful add cancels the tries still pending, otherwise a later tick would add an icon
  // that is already there.
  EXPECT_EQ(tray->ReaddTriesLeft(), 0);
  EXPECT_EQ(errors.Messages().size(), 1u);
}

TEST_F(TrayTest, TaskbarCreatedRefusedComesBackOnTheTimer) {
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  ErrorCapture errors;
  accept = false;
  SendMessageW(tray->HiddenWindow(), taskbar_created, 0, 0);
  ASSERT_FALSE(tray->IconShown());
  accept = true;
  // Forgets the activation and the refused broadcast, so the add counted next is the timer's own.
  calls.clear();
  // The real timer of the hidden window.
  ASSERT_TRUE(WaitFor([&] { return tray->IconShown(); }, TTrayIcon::kReaddDelayMs + 3000));
  EXPECT_EQ(Count(NIM_ADD), 1);
  EXPECT_EQ(tray->ReaddTriesLeft(), 0);
  // Time for the timer to tick again, if it did: it must not add again.
  PumpMessages(static_cast<int>(TTrayIcon::kReaddDelayMs) + 500);
  EXPECT_EQ(Count(NIM_ADD), 1) << "the timer stopped once the icon was back";
  EXPECT_EQ(errors.Messages().size(), 1u);
}

TEST_F(TrayTest, DestructionRemovesIconWindowAndHooks) {
  auto& app = ui::Application();
  MakeTray();
  tray->SetSeparateIcon(true);
  tray->SetActive(true);
  HWND hidden = tray->HiddenWindow();
  // Without this the checks for empty slots after the destruction would also pass for a component
  // that never installed its handlers.
  ASSERT_TRUE(app.OnMinimize);
  ASSERT_TRUE(app.OnRestore);
  tray.reset();
  EXPECT_EQ(Count(NIM_DELETE), 1);
  EXPECT_FALSE(IsWindow(hidden));
  EXPECT_FALSE(app.OnMinimize) << "no handler of a dead component is left behind";
  EXPECT_FALSE(app.OnRestore);
  app.Minimize();  // reaches nothing of the dead component
  app.Restore();
  // Still the add of the activation: minimising after the destruction must not bring a second one.
  EXPECT_EQ(Count(NIM_ADD), 1);
}

TEST_F(TrayTest, DestructionKeepsHandlersInstalledByOthers) {
  auto& app = ui::Application();
  MakeTray();
  int minimized = 0;
  // Replaces the component's own handler. On destruction it must see that this slot is no longer
  // its own and leave it, while OnRestore, which nobody replaced, is emptied.
  app.OnMinimize = [&](ui::TApplication*) { ++minimized; };
  tray.reset();
  ASSERT_TRUE(app.OnMinimize);
  EXPECT_FALSE(app.OnRestore);
  app.Minimize();
  EXPECT_EQ(minimized, 1);
}

TEST_F(TrayTest, OwnerDestroysTheComponent) {
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  // Kept out of the fixture's tray pointer, since the owner deletes it; a second owner would
  // delete it twice.
  auto* owned = new TTrayIcon(owner.get());
  owned->SetSeparateIcon(true);
  owned->SetActive(true);
  // Fetched beforehand, because the pointer to the component is no longer valid once the owner is
  // gone.
  HWND hidden = owned->HiddenWindow();
  owner.reset();
  EXPECT_FALSE(IsWindow(hidden));
  EXPECT_EQ(Count(NIM_DELETE), 1);
}

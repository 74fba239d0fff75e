// The shell's callback message at the hidden window, turned into events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/helpers.h"
#include "tray_fixture.h"
#include "ui/Errors.h"
#include "ui/Menu.h"

using namespace testsupport;

namespace {

// The table below sends these two to check that a middle press and release raise no event,
// although the callback still returns 0.
constexpr UINT kMiddleDown = 0x0207;  // WM_MBUTTONDOWN
constexpr UINT kMiddleUp = 0x0208;    // WM_MBUTTONUP

// One row of the table: the messages go in one by one, and expected is the whole event log
// afterwards, so an extra event fails the row just as a missing or misplaced one does.
struct CallbackCase {
  const char* name;
  std::vector<UINT> messages;
  std::vector<std::string> expected;
};

// Sets the thread's key state of the three modifier keys (and of the left
// mouse button, which never shows in the shift set).
class KeyState {
 public:
  // Copies the thread's whole key table and changes four entries in the copy, so other keys keep
  // their state. The high bit, 0x80, is the one that marks a key as down.
  KeyState(bool shift, bool ctrl, bool alt, bool lbutton = false) {
    GetKeyboardState(saved_);
    BYTE keys[256];
    std::copy(std::begin(saved_), std::end(saved_), keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    keys[VK_LBUTTON] = lbutton ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // Puts the whole saved table back, so the simulated modifiers do not leak into whatever runs
  // next on this thread.
  ~KeyState() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

}  // namespace

// The rows fix the order within one release: a left release raises click before up, a right
// release raises up before rightclick. They also show that a press is remembered as a flag, not a
// count: after two presses the first release gives "click", "up L" and the second only "up L".
TEST_F(TrayTest, CallbackTableRaisesEventsInOrder) {
  const std::vector<CallbackCase> cases = {
      {"move", {WM_MOUSEMOVE}, {"move"}},
      {"left press", {WM_LBUTTONDOWN}, {"down L"}},
      {"left click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"down L", "click", "up L"}},
      {"left release without press", {WM_LBUTTONUP}, {"up L"}},
      {"left double-click",
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       {"down L", "click", "up L", "dblclick", "up L"}},
      {"double-click message alone", {WM_LBUTTONDBLCLK}, {"dblclick"}},
      {"two presses, two releases",
       {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONUP},
       {"down L", "down L", "click", "up L", "up L"}},
      {"right press", {WM_RBUTTONDOWN}, {"down R"}},
      {"right click", {WM_RBUTTONDOWN, WM_RBUTTONUP}, {"down R", "up R", "rightclick R"}},
      {"right double-click",
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
       {"down R", "up R", "rightclick R", "up R", "rightclick R"}},
      {"right double-click message alone", {WM_RBUTTONDBLCLK}, {}},
      {"middle button", {kMiddleDown, kMiddleUp}, {}},
      {"right release does not complete a left press",
       {WM_LBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP},
       {"down L", "up R", "rightclick R", "click", "up L"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTray();
    LogEvents();
    // Starts the log empty, so the comparison covers only what this row's messages raise.
    events.clear();
    for (UINT m : c.messages) EXPECT_EQ(SendCallback(m), 0);
    EXPECT_EQ(events, c.expected);
    // Each row gets a new tray. Otherwise the press left pending by "left press" could turn a
    // later row's lone release into a click.
    tray.reset();
  }
}

// Only OnClick is set here, so the press has to be recorded even with no handler to receive it.
// The second release finds no press left, and the count stays at 1.
TEST_F(TrayTest, PressIsRememberedWithoutMouseDownHandler) {
  MakeTray();
  int clicks = 0;
  tray->OnClick = [&](ui::TComponent*) { ++clicks; };
  SendCallback(WM_LBUTTONDOWN);
  SendCallback(WM_LBUTTONUP);
  SendCallback(WM_LBUTTONUP);
  EXPECT_EQ(clicks, 1);
}

TEST_F(TrayTest, NoHandlersSetIsHarmless) {
  MakeTray();
  for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP})
    EXPECT_EQ(SendCallback(m), 0);
}

TEST_F(TrayTest, EventsCarryTheCursorPosition) {
  MakeTray();
  LogEvents();
  SetCursorPos(201, 157);
  // The position is read back and not assumed to be 201,157, because the system keeps the cursor
  // inside the screen or the current clip rectangle.
  POINT cursor{};
  ASSERT_TRUE(GetCursorPos(&cursor));
  for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) SendCallback(m);
  // The release on the right button raises OnMouseUp and then OnRightClick,
  // which gets the position also with no popup menu set.
  ASSERT_EQ(events, (std::vector<std::string>{"move", "down L", "click", "up L", "down R", "up R", "rightclick R"}));
  for (size_t i = 0; i < events.size(); ++i) {
    // OnClick receives only the sender, so a click has no position to compare. The points are
    // matched to the events by index, which is why the exact event list is asserted first.
    if (events[i] == "click") continue;
    SCOPED_TRACE(events[i]);
    EXPECT_EQ(points[i].x, cursor.x);
    EXPECT_EQ(points[i].y, cursor.y);
  }
}

TEST_F(TrayTest, ShiftStateComesFromTheModifierKeys) {
  struct Case {
    bool shift, ctrl, alt;
    TShiftState expected;
  };
  const Case cases[] = {
      {false, false, false, 0},
      {true, false, false, ssShift},
      {false, true, false, ssCtrl},
      {false, false, true, ssAlt},
      {true, true, false, ssShift | ssCtrl},
      {true, true, true, ssShift | ssCtrl | ssAlt},
  };
  MakeTray();
  LogEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << " ctrl " << c.ctrl << " alt " << c.alt);
    // The left button is held down in each case although no expected set contains it, so a button
    // leaking into the shift state would fail. The object lives for one iteration and restores the
    // keys before the next case sets its own.
    KeyState keys(c.shift, c.ctrl, c.alt, /*lbutton=*/true);
    events.clear();
    shifts.clear();
    for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) SendCallback(m);
    ASSERT_EQ(events,
              (std::vector<std::string>{"move", "down L", "click", "up L", "down R", "up R", "rightclick R"}));
    // The move and the right click always report the empty set.
    EXPECT_EQ(shifts[0], 0u);
    // The indices follow the event list asserted above: 1 is the left press, 3 the left release, 4
    // the right press and 5 the right release. Index 2 is the click, whose handler gets no shift
    // state, so it is left out.
    EXPECT_EQ(shifts[1], c.expected);
    EXPECT_EQ(shifts[3], c.expected);
    EXPECT_EQ(shifts[4], c.expected);
    EXPECT_EQ(shifts[5], c.expected);
    EXPECT_EQ(shifts[6], 0u);
  }
}

TEST_F(TrayTest, OtherMessagesGoToTheDefaultProcedure) {
  MakeTray();
  LogEvents();
  HWND hidden = tray->HiddenWindow();
  SetWindowTextW(hidden, L"probe");
  wchar_t text[16] = {};
  // WM_GETTEXT returns the characters copied without the terminating null, so "probe" gives 5. The
  // text set above comes back only if the window passes both messages on.
  EXPECT_EQ(SendMessageW(hidden, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, L"probe");
  // A mouse message sent straight to the window is not a callback.
  SendMessageW(hidden, WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(TrayTest, FailingHandlerIsReportedAndTheNextMessageIsHandled) {
  MakeTray();
  // Has to exist before the failing click, so that the error text is collected here and no error
  // box is shown.
  ErrorCapture errors;
  int moves = 0;
  tray->OnClick = [](ui::TComponent*) { throw ui::Error(L"click failed"); };
  tray->OnMouseMove = [&](ui::TComponent*, TShiftState, int, int) { ++moves; };
  SendCallback(WM_LBUTTONDOWN);
  // The exception must not escape the window procedure: the callback still returns 0 and the text
  // reaches the error capture exactly once.
  EXPECT_EQ(SendCallback(WM_LBUTTONUP), 0);
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_EQ(errors.Messages()[0], L"click failed");
  SendCallback(WM_MOUSEMOVE);
  EXPECT_EQ(moves, 1);
  // The press was consumed by the failed click: no second click.
  int clicks = 0;
  // Replaces the throwing handler with a counting one, so a click raised by the next release would
  // show up as 1.
  tray->OnClick = [&](ui::TComponent*) { ++clicks; };
  SendCallback(WM_LBUTTONUP);
  EXPECT_EQ(clicks, 0);
}

// The popup menu after a right-button release: shown while the application
// window is hidden or SeparateIcon is true, before OnRightClick is raised.
TEST_F(TrayTest, RightReleasePopsUpTheMenuByTheRule) {
  struct Case {
    bool separate;
    bool app_visible;
    bool menu_expected;
  };
  const Case cases[] = {
      {true, true, true},
      {true, false, true},
      {false, false, true},
      {false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "separate " << c.separate << " app window visible " << c.app_visible);
    MakeTray();
    tray->SetSeparateIcon(c.separate);
    // The tray is given the address of this local menu, so the tray is reset at the end of the
    // iteration, while the menu still exists.
    ui::TPopupMenu menu(nullptr);
    std::vector<std::string> log;
    auto* item = menu.Items()->Add(std::make_unique<ui::TMenuItem>(L"Alpha"));
    item->OnClick = [&](ui::TMenuItem*) { log.push_back("item"); };
    tray->PopupMenu = &menu;
    tray->OnRightClick = [&](ui::TComponent*, TMouseButton b, TShiftState sh, int, int) {
      EXPECT_EQ(b, TMouseButton::Right);
      EXPECT_EQ(sh, 0u);
      log.push_back("rightclick");
    };
    // SW_SHOWNA shows the window without activating it. The assertion below confirms the
    // visibility that the case depends on.
    ShowWindow(ui::Application().Handle(), c.app_visible ? SW_SHOWNA : SW_HIDE);
    ASSERT_EQ(AppWindowVisible(), c.app_visible);

    // Must be set up before the release is sent: an open menu keeps SendCallback from returning,
    // and only the timer can then reach it with keys. Down selects the item, and Return picks it
    // one step later.
    TimerScript script({
        [&] {
          bool open = FindOpenPopupMenu() != nullptr;
          log.push_back(open ? "menu" : "no menu");
          if (!open) return false;
          SendMenuKey(VK_DOWN);
          return true;
        },
        [&] {
          SendMenuKey(VK_RETURN);
          return true;
        },
    });
    // With a menu, this call returns after the menu has closed, giving "menu", "item",
    // "rightclick". Without one it returns at once, so "rightclick" is logged before the timer's
    // first step adds "no menu".
    SendCallback(WM_RBUTTONUP);
    // Needed when no menu opens, since the script's timer then fires only while messages are
    // handled here.
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    if (c.menu_expected)
      EXPECT_EQ(log, (std::vector<std::string>{"menu", "item", "rightclick"}));
    else
      EXPECT_EQ(log, (std::vector<std::string>{"rightclick", "no menu"}));
    EXPECT_EQ(FindOpenPopupMenu(), nullptr);
    tray.reset();
  }
}

// The version 4 callback: the event in LOWORD(lParam) (the icon's ID in the
// high word), the anchor point in wParam. The keyboard's selections raise
// OnKeySelect at the anchor; the notification the shell sends after a
// button release as part of that click raises nothing, however late.
TEST_F(TrayTest, Version4CallbackTableSeparatesKeyboardFromClicks) {
  // One version 4 callback: the event code and the anchor point that travels with it.
  struct Message {
    UINT event;
    int x, y;
  };
  struct Case {
    const char* name;
    std::vector<Message> messages;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Enter or Space", {{NIN_KEYSELECT, 300, 200}}, {"key 300,200"}},
      {"Enter twice", {{NIN_KEYSELECT, 300, 200}, {NIN_KEYSELECT, 300, 200}}, {"key 300,200", "key 300,200"}},
      {"select from the keyboard", {{NIN_SELECT, 410, 12}}, {"key 410,12"}},
      {"Apps key or Shift+F10", {{WM_CONTEXTMENU, 640, 758}}, {"key 640,758"}},
      {"left click", {{WM_LBUTTONDOWN, 5, 5}, {WM_LBUTTONUP, 5, 5}, {NIN_SELECT, 5, 5}}, {"down L", "click", "up L"}},
      {"right click", {{WM_RBUTTONDOWN, 5, 5}, {WM_RBUTTONUP, 5, 5}, {WM_CONTEXTMENU, 5, 5}}, {"down R", "up R"}},
      {"left double-click",
       {{WM_LBUTTONDOWN, 5, 5},
        {WM_LBUTTONUP, 5, 5},
        {NIN_SELECT, 5, 5},
        {WM_LBUTTONDBLCLK, 5, 5},
        {WM_LBUTTONUP, 5, 5},
        {NIN_SELECT, 5, 5}},
       {"down L", "click", "up L", "dblclick", "up L"}},
      {"a click, then Enter",
       {{WM_LBUTTONUP, 5, 5}, {NIN_SELECT, 5, 5}, {NIN_KEYSELECT, 90, 80}},
       {"up L", "key 90,80"}},
      {"a release the shell does not follow, then a move and a selection",
       {{WM_LBUTTONUP, 5, 5}, {WM_MOUSEMOVE, 5, 5}, {NIN_SELECT, 70, 60}},
       {"up L", "move", "key 70,60"}},
      {"a left release is not followed by the context menu",
       {{WM_LBUTTONUP, 5, 5}, {WM_CONTEXTMENU, 33, 44}},
       {"up L", "key 33,44"}},
      {"a right release is not followed by a select",
       {{WM_RBUTTONUP, 5, 5}, {NIN_SELECT, 33, 44}},
       {"up R", "key 33,44"}},
  };
  // A release swallows only its own follow-up, and only directly after it: NIN_SELECT after a left
  // release, WM_CONTEXTMENU after a right one. With a move in between, or with the other
  // notification, the same message counts as a keyboard selection.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTray();
    LogEvents();
    // LogEvents also logs right clicks. With that handler removed, the right-click row expects
    // just "down R", "up R".
    tray->OnRightClick = nullptr;
    tray->OnKeySelect = [this](ui::TComponent* s, int x, int y) {
      Log(s, "key " + std::to_string(x) + "," + std::to_string(y), 0, x, y);
    };
    events.clear();
    // The point is packed with x in the low word and y in the high word, so 300,200 becomes 200 *
    // 65536 + 300 = 13107500. The icon ID in the high word of lParam is 0.
    for (const Message& m : c.messages)
      EXPECT_EQ(SendMessageW(tray->HiddenWindow(), TrayCallbackMessage, MAKEWPARAM(m.x, m.y), MAKELPARAM(m.event, 0)),
                0);
    EXPECT_EQ(events, c.expected);
    tray.reset();
  }
}

// Anchor points left of or above the primary monitor come as negative
// coordinates in the two words of wParam.
TEST_F(TrayTest, Version4AnchorMayBeNegative) {
  MakeTray();
  // Starts at a point the message does not carry, so the checks also fail if the handler is not
  // called.
  POINT at{1, 1};
  tray->OnKeySelect = [&](ui::TComponent*, int x, int y) { at = POINT{x, y}; };
  // As words, -1280 is 64256 and -20 is 65516. The receiver has to read them as signed 16-bit
  // values, or the anchor would land far to the right and below.
  SendMessageW(tray->HiddenWindow(), TrayCallbackMessage, MAKEWPARAM(static_cast<WORD>(-1280), static_cast<WORD>(-20)),
               MAKELPARAM(NIN_KEYSELECT, 0));
  EXPECT_EQ(at.x, -1280);
  EXPECT_EQ(at.y, -20);
}

// The typed events of ui::TForm: each message reaches its event with the
// payload decoded from its words, the event's answer goes back to the
// sender (a menu loop among them), and what an event leaves is handled as
// without it (a control's owner-drawn item is reflected to the control).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/helpers.h"
#include "ui/Controls.h"
#include "ui/Form.h"

using namespace testsupport;

namespace {

std::wstring Hex(const void* p) { return std::to_wstring(reinterpret_cast<uintptr_t>(p)); }

// A form whose every typed event writes what it was given into Seen.
class RecordingForm : public ui::TForm {
 public:
  RecordingForm() : ui::TForm(nullptr, L"events", 200, 100) {
    OnMenuCommand = [this](WORD id) { Seen = L"command " + std::to_wstring(id); };
    OnInitMenuPopup = [this](HMENU menu, UINT position, bool window_menu) {
      Seen = L"init " + Hex(menu) + L" " + std::to_wstring(position) + (window_menu ? L" window" : L"");
    };
    OnMenuChar = [this](wchar_t ch, UINT flags, HMENU menu) {
      Seen = L"char " + std::wstring(1, ch) + L" " + std::to_wstring(flags) + L" " + Hex(menu);
      return MenuCharAnswer;
    };
    OnMenuRButtonUp = [this](HMENU menu, UINT position) {
      Seen = L"rbutton " + Hex(menu) + L" " + std::to_wstring(position);
    };
    OnMouseDown = [this](ui::TComponent* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
      Seen = std::wstring(L"down ") + (sender == this ? L"" : L"(other sender) ") +
             (button == ui::TMouseButton::Left ? L"left " : L"right ") + std::to_wstring(shift) + L" " +
             std::to_wstring(x) + L"," + std::to_wstring(y);
    };
    OnHotKey = [this](int id) { Seen = L"hotkey " + std::to_wstring(id); };
    OnQueryEndSession = [this](bool& can_end) {
      Seen = L"query " + std::to_wstring(can_end);
      can_end = CanEnd;
    };
    OnEndSession = [this](bool ending) { Seen = L"end " + std::to_wstring(ending); };
    OnSettingChange = [this](UINT action, const wchar_t* area) {
      Seen = L"setting " + std::to_wstring(action) + L" " + (area ? area : L"(none)");
    };
    OnSysColorChange = [this] { Seen = L"colours"; };
  }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(Handle(), msg, wp, lp); }

  std::wstring Seen;
  LRESULT MenuCharAnswer = MAKELRESULT(4, MNC_EXECUTE);
  bool CanEnd = true;
};

// Menus made here, destroyed with the test.
struct OwnMenu {
  OwnMenu() : handle(CreatePopupMenu()) {}
  ~OwnMenu() { DestroyMenu(handle); }
  HMENU handle;
};

TEST(FormEvents, EachMessageReachesItsEventDecodedAndTheAnswerGoesBack) {
  RecordingForm form;
  OwnMenu menu;
  const HMENU m = menu.handle;
  const auto menu_lp = reinterpret_cast<LPARAM>(m);
  const auto menu_wp = reinterpret_cast<WPARAM>(m);
  static const wchar_t kArea[] = L"ImmersiveColorSet";
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    std::wstring seen;
    LRESULT result;
  };
  const std::vector<Case> cases = {
      {"menu command", WM_COMMAND, MAKEWPARAM(1234, 0), 0, L"command 1234", 0},
      {"accelerator", WM_COMMAND, MAKEWPARAM(77, 1), 0, L"command 77", 0},
      {"submenu opening", WM_INITMENUPOPUP, menu_wp, MAKELPARAM(3, FALSE), L"init " + Hex(m) + L" 3", 0},
      {"system menu opening", WM_INITMENUPOPUP, menu_wp, MAKELPARAM(0, TRUE), L"init " + Hex(m) + L" 0 window", 0},
      {"menu character", WM_MENUCHAR, MAKEWPARAM(L'k', MF_POPUP), menu_lp,
       L"char k " + std::to_wstring(MF_POPUP) + L" " + Hex(m), MAKELRESULT(4, MNC_EXECUTE)},
      {"right button in a menu", WM_MENURBUTTONUP, 5, menu_lp, L"rbutton " + Hex(m) + L" 5", 0},
      {"right button down", WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(12, 34),
       L"down right " + std::to_wstring(ui::ssShift) + L" 12,34", 0},
      {"left button down", WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(-3, 7),
       L"down left " + std::to_wstring(ui::ssCtrl) + L" -3,7", 0},
      {"hot key", WM_HOTKEY, 2, MAKELPARAM(MOD_CONTROL, 'P'), L"hotkey 2", 0},
      {"end of session asked", WM_QUERYENDSESSION, 0, 0, L"query 1", TRUE},
      {"session ends", WM_ENDSESSION, TRUE, 0, L"end 1", 0},
      {"session goes on", WM_ENDSESSION, FALSE, 0, L"end 0", 0},
      {"setting without area", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0,
       L"setting " + std::to_wstring(SPI_SETHIGHCONTRAST) + L" (none)", 0},
      {"setting of an area", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kArea), L"setting 0 ImmersiveColorSet", 0},
      {"colours", WM_SYSCOLORCHANGE, 0, 0, L"colours", 0},
  };
  for (const auto& c : cases) {
    form.Seen.clear();
    EXPECT_EQ(form.Send(c.msg, c.wp, c.lp), c.result) << c.name;
    EXPECT_EQ(form.Seen, c.seen) << c.name;
  }

  // The answers are the event's own.
  form.MenuCharAnswer = MAKELRESULT(0, MNC_CLOSE);
  EXPECT_EQ(form.Send(WM_MENUCHAR, MAKEWPARAM(L'z', MF_POPUP), menu_lp), MAKELRESULT(0, MNC_CLOSE));
  form.CanEnd = false;
  EXPECT_EQ(form.Send(WM_QUERYENDSESSION, 0, 0), FALSE);
}

// A handler set for a message takes its place: the typed event is not raised.
TEST(FormEvents, AMessageHandlerTakesThePlaceOfTheEvent) {
  RecordingForm form;
  int handled = 0;
  form.SetMessageHandler(WM_HOTKEY, [&](ui::TMessage& m) {
    ++handled;
    m.Result = 9;
  });
  EXPECT_EQ(form.Send(WM_HOTKEY, 1, 0), 9);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(form.Seen, L"");
  EXPECT_EQ(form.Send(WM_ENDSESSION, TRUE, 0), 0);
  EXPECT_EQ(form.Seen, L"end 1") << "other messages still reach their events";
}

// Showing and hiding: the event comes first and the window still shows and
// hides (the default handling ran).
TEST(FormEvents, ShowingRaisesOnShowAndTheWindowStillShows) {
  ui::TForm form(nullptr, L"shown", 200, 100);
  std::vector<std::pair<bool, bool>> seen;  // showing, visible when raised
  form.OnShow = [&](bool showing) { seen.push_back({showing, IsWindowVisible(form.Handle()) != FALSE}); };
  form.Show();
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  form.Hide();
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

// A real owner-drawn menu tracked by the form: the menu loop's measuring and
// painting of the item reach the events with its identifier, the measured
// size is the one the menu takes, and the item chosen with a character the
// event answers comes back as the form's menu command.
TEST(FormEvents, AnOwnerDrawnMenuIsMeasuredDrawnAndChosenThroughTheEvents) {
  constexpr UINT kFirst = 4711, kSecond = 4712;
  constexpr int kHeight = 37, kWidth = 90;
  RecordingForm form;
  OwnMenu menu;
  AppendMenuW(menu.handle, MF_OWNERDRAW, kFirst, reinterpret_cast<LPCWSTR>(1));
  AppendMenuW(menu.handle, MF_OWNERDRAW, kSecond, reinterpret_cast<LPCWSTR>(2));
  std::vector<UINT> measured, drawn;
  form.OnMeasureItem = [&](MEASUREITEMSTRUCT& mis) {
    if (mis.CtlType != ODT_MENU) return false;
    measured.push_back(mis.itemID);
    mis.itemHeight = kHeight;
    mis.itemWidth = kWidth;
    return true;
  };
  form.OnDrawItem = [&](DRAWITEMSTRUCT& dis) {
    if (dis.CtlType != ODT_MENU || reinterpret_cast<HMENU>(dis.hwndItem) != menu.handle) return false;
    drawn.push_back(dis.itemID);
    FillRect(dis.hDC, &dis.rcItem, GetSysColorBrush(COLOR_MENU));
    return true;
  };
  std::vector<WORD> commands;
  form.OnMenuCommand = [&](WORD id) { commands.push_back(id); };
  form.MenuCharAnswer = MAKELRESULT(1, MNC_EXECUTE);  // the second item
  RECT item_rect{};
  HWND popup = nullptr;
  TimerScript script({[&] {
                        popup = FindOpenPopupMenu();
                        if (!popup) return false;
                        GetMenuItemRect(form.Handle(), menu.handle, 0, &item_rect);
                        // A character no item answers to by itself: the menu loop asks the owner.
                        PostMessageW(popup, WM_CHAR, L'q', 1);
                        return true;
                      },
                      [] {
                        if (FindOpenPopupMenu()) EndMenu();  // the character chose nothing
                        return true;
                      }});
  SetForegroundWindow(form.Handle());
  TrackPopupMenu(menu.handle, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, 40, 40, 0, form.Handle(), nullptr);
  ASSERT_NE(popup, nullptr) << "the menu opened";
  EXPECT_TRUE(WaitFor([&] { return !commands.empty(); })) << "the chosen item's command came";

  EXPECT_EQ(measured, (std::vector<UINT>{kFirst, kSecond}));
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), kFirst), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), kSecond), drawn.end());
  EXPECT_EQ(item_rect.bottom - item_rect.top, kHeight) << "the menu took the event's height";
  EXPECT_EQ(form.Seen, L"char q " + std::to_wstring(MF_POPUP) + L" " + Hex(menu.handle));
  EXPECT_EQ(commands, (std::vector<WORD>{kSecond})) << "the menu loop carried out the event's answer";
}

// An owner-drawn combo box on the form: its items go to the box itself
// unless the form's event takes them.
class DrawnCombo : public ui::TCustomComboBox {
 public:
  explicit DrawnCombo(ui::TForm* form)
      : ui::TCustomComboBox(form, form, 10, 10, 150, 22,
                            CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | WS_VSCROLL) {}
  int measured = 0, drawn = 0;

 protected:
  void MeasureItem(int index, int& height) override {
    ++measured;
    ui::TCustomComboBox::MeasureItem(index, height);
  }
  void DrawItem(int index, const RECT& rect, UINT state, ui::TCanvas& canvas) override {
    ++drawn;
    ui::TCustomComboBox::DrawItem(index, rect, state, canvas);
  }
};

TEST(FormEvents, AControlsItemsLeftByTheEventsAreReflectedToTheControl) {
  struct Case {
    const char* name;
    bool set;      // whether the form has the events
    bool takes;    // what they answer
    bool reaches;  // whether the control measures and draws
  };
  for (const Case& c : {Case{"no events", false, false, true}, Case{"events leave them", true, false, true},
                        Case{"events take them", true, true, false}}) {
    ui::TForm form(nullptr, L"combo", 300, 100);
    int form_measured = 0, form_drawn = 0;
    if (c.set) {
      form.OnMeasureItem = [&](MEASUREITEMSTRUCT& mis) {
        form_measured += mis.CtlType == ODT_COMBOBOX;
        if (c.takes) mis.itemHeight = 16;
        return c.takes;
      };
      form.OnDrawItem = [&](DRAWITEMSTRUCT& dis) {
        form_drawn += dis.CtlType == ODT_COMBOBOX;
        return c.takes;
      };
    }
    auto* combo = new DrawnCombo(&form);
    combo->SetItems({L"alpha", L"beta"});
    combo->SetItemIndex(0);
    form.Show();
    RedrawWindow(combo->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    WaitFor([&] { return combo->drawn + form_drawn > 0; });
    EXPECT_EQ(combo->measured > 0, c.reaches) << c.name;
    EXPECT_EQ(combo->drawn > 0, c.reaches) << c.name;
    EXPECT_EQ(form_measured > 0, c.set) << c.name;
    EXPECT_EQ(form_drawn > 0, c.set) << c.name;
  }
}

// A button's click is a notification of the control: its own OnClick, never
// the form's menu command.
TEST(FormEvents, AControlsCommandIsReflectedNotAMenuCommand) {
  RecordingForm form;
  auto* button = new ui::TButton(&form, &form, L"Press", 10, 10, 80, 24);
  int clicks = 0;
  button->OnClick = [&](ui::TComponent*) { ++clicks; };
  form.Show();
  SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.Seen, L"");
}

}  // namespace

// A window's handle leads to its object for exactly as long as both live,
// whichever of them goes first, and a window the program did not attach
// leads nowhere.
#include <gtest/gtest.h>

#include <memory>

#include "ui/Controls.h"
#include "ui/Form.h"

TEST(WindowObject, AHandleFindsItsObjectOnlyWhileBothLive) {
  auto form = std::make_unique<ui::TForm>(nullptr, L"objects", 200, 100);
  // Owned by the test, not the form, so that it can go first.
  auto* button = new ui::TButton(nullptr, form.get(), L"Go", 10, 10, 60, 24);
  const HWND form_window = form->Handle(), button_window = button->Handle();
  EXPECT_EQ(ui::TWinControl::FromHandle(form_window), form.get());
  EXPECT_EQ(ui::TWinControl::FromHandle(button_window), button);

  // A click reflected by the parent reaches the button's object.
  int clicks = 0;
  button->OnClick = [&](ui::TComponent*) { ++clicks; };
  SendMessageW(button_window, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);

  // The object goes first: its window goes with it, and nothing finds it.
  delete button;
  EXPECT_FALSE(IsWindow(button_window));
  EXPECT_EQ(ui::TWinControl::FromHandle(button_window), nullptr);

  // The window goes first (destroyed by the system, not by the object): the
  // object is let go of at WM_NCDESTROY and forgets its handle.
  auto* other = new ui::TButton(nullptr, form.get(), L"Other", 10, 40, 60, 24);
  const HWND other_window = other->Handle();
  DestroyWindow(other_window);
  EXPECT_EQ(ui::TWinControl::FromHandle(other_window), nullptr);
  EXPECT_EQ(other->Handle(), nullptr);
  delete other;

  // A window the program made without an object of its own.
  HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, form_window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_EQ(ui::TWinControl::FromHandle(plain), nullptr);
  DestroyWindow(plain);
  EXPECT_EQ(ui::TWinControl::FromHandle(nullptr), nullptr);

  form.reset();
  EXPECT_EQ(ui::TWinControl::FromHandle(form_window), nullptr);
}

// The real Pathwick.exe under Wine: what a user sees at start and at exit.
#include <gtest/gtest.h>

#include "support/helpers.h"

using namespace testsupport;

TEST(Program, StartsWithoutAnyVisibleWindow) {
  ChildProcess app(PathwickExe());
  ASSERT_TRUE(app.Running());
  PumpMessages(500);
  HWND form = app.FindWindowOfClass(L"PathwickForm");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(WindowText(form), L"Pathwick");
  EXPECT_FALSE(IsWindowVisible(form));
  HWND appwnd = app.FindWindowOfClass(L"PathwickApplication");
  ASSERT_NE(appwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(appwnd)) << "no task bar button while in the tray";
}

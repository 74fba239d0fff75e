// Message hooks of ui::TWinControl: what they see and end, and how their
// handles and controls may go in either order.
#include <gtest/gtest.h>

#include <memory>

#include "ui/Form.h"

namespace {

constexpr UINT kProbe = WM_APP + 7;

// A form whose own handling of kProbe answers 1 and counts.
struct HookedForm : ::testing::Test {
  void SetUp() override {
    form = std::make_unique<ui::TForm>(nullptr, L"hooked", 200, 100);
    form->SetMessageHandler(kProbe, [this](ui::TMessage& m) {
      ++reached_form;
      m.Result = 1;
    });
  }
  LRESULT Probe(WPARAM wp = 0) { return SendMessageW(form->Handle(), kProbe, wp, 0); }

  std::unique_ptr<ui::TForm> form;
  int reached_form = 0;
};

}  // namespace

TEST_F(HookedForm, AHookRunsFirstAndEndsTheMessageOnlyWhenItSaysSo) {
  std::vector<WPARAM> seen;
  auto handle = form->AddMessageHook(kProbe, [&](ui::TMessage& m) {
    seen.push_back(m.WParam);
    if (m.WParam != 5) return false;
    m.Result = 42;
    return true;
  });
  auto other = form->AddMessageHook(WM_APP + 8, [&](ui::TMessage&) {
    ADD_FAILURE() << "a hook of another message ran";
    return true;
  });
  EXPECT_EQ(Probe(5), 42);
  EXPECT_EQ(reached_form, 0);
  EXPECT_EQ(Probe(6), 1) << "passed on";
  EXPECT_EQ(reached_form, 1);
  EXPECT_EQ(seen, (std::vector<WPARAM>{5, 6}));

  handle.reset();
  EXPECT_EQ(Probe(5), 1) << "a removed hook sees nothing";
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(reached_form, 2);
}

TEST_F(HookedForm, AHookMayRemoveItselfAndTheNextWhileItRuns) {
  ui::TMessageHookHandle first, second;
  int first_runs = 0, second_runs = 0;
  first = form->AddMessageHook(kProbe, [&](ui::TMessage&) {
    ++first_runs;
    first.reset();  // its own function stays alive until it returns
    second.reset();
    return false;
  });
  second = form->AddMessageHook(kProbe, [&](ui::TMessage&) {
    ++second_runs;
    return false;
  });
  EXPECT_EQ(Probe(), 1);
  EXPECT_EQ(Probe(), 1);
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(second_runs, 0) << "removed before its turn";
  EXPECT_EQ(reached_form, 2);
}

TEST_F(HookedForm, AHandleOutlivesItsControlAndAMovedHandleKeepsTheHook) {
  int runs = 0;
  ui::TMessageHookHandle kept;
  {
    auto moved = form->AddMessageHook(kProbe, [&](ui::TMessage&) { return ++runs, false; });
    kept = std::move(moved);
  }  // the moved-from handle removes nothing
  Probe();
  EXPECT_EQ(runs, 1);
  form.reset();
  kept.reset();  // the control and its hooks are gone: nothing to touch
  SUCCEED();
}

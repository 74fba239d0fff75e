// The combo box base: entries, selection from code versus by the user, the
// dropped list's size, and owner drawing through reflected messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/helpers.h"
#include "ui/Controls.h"
#include "ui/Form.h"

using namespace testsupport;

namespace {

// Records what the hooks are asked.
class RecordingCombo : public ui::TCustomComboBox {
 public:
  RecordingCombo(ui::TComponent* owner, ui::TWinControl* parent, DWORD style)
      : ui::TCustomComboBox(owner, parent, 10, 10, 150, 22, style) {}
  std::vector<int> measured;
  std::vector<int> drawn;

 protected:
  void MeasureItem(int index, int& height) override {
    measured.push_back(index);
    height = 20 + index;  // every entry a different height
  }
  void DrawItem(int index, const RECT& rect, UINT state, ui::TCanvas& canvas) override {
    drawn.push_back(index);
    ui::TCustomComboBox::DrawItem(index, rect, state, canvas);
  }
};

const DWORD kOwnerDrawVariable = CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | WS_VSCROLL;

class ComboBoxTest : public ::testing::Test {
 protected:
  ui::TForm form_{nullptr, L"Combo", 300, 200};
  ui::TPanel* panel_ = new ui::TPanel(&form_, &form_, 0, 0, 300, 200);
};

TEST_F(ComboBoxTest, CodeSelectionRaisesNoChangeButTheUsersKeyDoes) {
  RecordingCombo combo(&form_, panel_, kOwnerDrawVariable);
  combo.SetItems({L"alpha", L"beta", L"gamma"});
  int changes = 0;
  combo.OnChange = [&](ui::TComponent* sender) {
    EXPECT_EQ(sender, &combo);
    ++changes;
  };
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.SelectedText(), L"");
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.SelectedText(), L"beta");
  EXPECT_EQ(changes, 0);
  // The user moves the selection with the keyboard in the closed box.
  SendMessageW(combo.Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(combo.ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  combo.SetItemIndex(-1);
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ComboBoxTest, EntriesAreMeasuredThroughTheParentAndTheFieldKeepsSixteen) {
  RecordingCombo combo(&form_, panel_, kOwnerDrawVariable);
  combo.SetItems({L"one", L"two", L"three"});
  EXPECT_EQ(combo.measured, (std::vector<int>{0, 1, 2}));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SendMessageW(combo.Handle(), CB_GETITEMHEIGHT, i, 0), 20 + i) << i;
  // The closed box is the layout's 22 pixels: a 16-pixel field and its
  // borders, not the entries' measured heights (Wine reports the field as
  // 16 plus its 2-pixel padding).
  RECT box{};
  GetWindowRect(combo.Handle(), &box);
  EXPECT_EQ(box.bottom - box.top, ui::TWinControl::Scale(22));
  LRESULT field = SendMessageW(combo.Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  EXPECT_TRUE(field == ui::TCustomComboBox::ItemHeight || field == ui::TCustomComboBox::ItemHeight + 2) << field;
  EXPECT_EQ(combo.ItemCount(), 3);
  EXPECT_EQ(combo.Item(2), L"three");
  combo.SetItems({L"only"});
  EXPECT_EQ(combo.ItemCount(), 1);
  EXPECT_EQ(combo.Item(0), L"only");
}

TEST_F(ComboBoxTest, TheDroppedListIsSizedForDropDownCountEntriesOfSixteenPixels) {
  RecordingCombo combo(&form_, panel_, kOwnerDrawVariable);
  auto dropped_height = [&] {
    RECT r{};
    SendMessageW(combo.Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    return static_cast<int>(r.bottom - r.top);
  };
  // The window is made rows * 16 + the box's height + 2 high; Wine reports
  // the list part alone, Windows the box and the list.
  auto dropped_for = [&](int rows) {
    int list = rows * 16 + 2;
    int h = dropped_height();
    return h == list || h == list + ui::TWinControl::Scale(22);
  };
  EXPECT_EQ(combo.DropDownCount(), 8);
  // No entries: still room for one.
  EXPECT_TRUE(dropped_for(1)) << dropped_height();
  combo.SetItems({L"a", L"b", L"c"});
  EXPECT_TRUE(dropped_for(3)) << dropped_height();
  std::vector<std::wstring> many(20, L"x");
  combo.SetItems(many);
  EXPECT_TRUE(dropped_for(8)) << dropped_height();
  combo.SetDropDownCount(4);
  EXPECT_TRUE(dropped_for(4)) << dropped_height();
  EXPECT_EQ(combo.Height(), 22) << "the box's own height is not the list's";
}

TEST_F(ComboBoxTest, TheOpenListShowsAtMostDropDownCountEntries) {
  RecordingCombo combo(&form_, panel_, kOwnerDrawVariable);
  std::vector<std::wstring> many(20, L"x");
  combo.SetItems(many);
  form_.Show();
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo.Handle(), &info));
  auto visible_rows = [&] {
    SendMessageW(combo.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    RECT r{};
    GetClientRect(info.hwndList, &r);
    SendMessageW(combo.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    // The entries measure 20, 21, 22, ...: rows of at least 20 pixels.
    return static_cast<int>(r.bottom / 20);
  };
  int rows = visible_rows();
  EXPECT_LE(rows, 8);
  EXPECT_GE(rows, 5);
  combo.SetDropDownCount(3);
  EXPECT_LE(visible_rows(), 3);
}

TEST_F(ComboBoxTest, DropDownRaisesOnDropDownAndPaintsTheEntries) {
  RecordingCombo combo(&form_, panel_, kOwnerDrawVariable);
  combo.SetItems({L"a", L"b", L"c"});
  int drops = 0;
  combo.OnDropDown = [&](ui::TComponent*) { ++drops; };
  form_.Show();
  SendMessageW(combo.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(combo.DroppedDown());
  EXPECT_EQ(drops, 1);
  WaitFor([&] { return combo.drawn.size() >= 3; }, 3000);
  EXPECT_NE(std::find(combo.drawn.begin(), combo.drawn.end(), 2), combo.drawn.end());
  SendMessageW(combo.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(combo.DroppedDown());
}

}  // namespace

// TFontComboBox on a form of its own: the entries, their heights in their
// own faces, the drawing of the closed box, and OnChange.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "settings/FontComboBox.h"
#include "support/helpers.h"
#include "ui/Form.h"
#include "ui/Screen.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

// Checks the font combo box against what the test works out for itself: the screen's font list,
// text sizes measured straight through GDI, and the pixels that a drawing leaves in a bitmap. The
// box sits on a panel in a form, and messages go to the box for heights and keys but to the panel
// for drawing. Members are initialised in the order declared, and each needs the ones before it,
// so form, panel and box must stay in that order. The helpers give -1 for "not found" or "nothing
// drawn", which tests check where a real index or row is needed.
class FontComboBoxTest : public ::testing::Test {
 protected:
  ui::TForm form_{nullptr, L"Fonts", 260, 120};
  ui::TPanel* panel_ = new ui::TPanel(&form_, &form_, 0, 0, 260, 120);
  TFontComboBox* box_ = new TFontComboBox(&form_, panel_, 8, 8, 205, 22);

  int IndexOf(const std::wstring& face) const {
    for (int i = 0; i < box_->ItemCount(); ++i)
      if (box_->Item(i) == face) return i;
    return -1;
  }
  // "Wg" in the face at the font mapper's default height, measured here
  // without the component.
  static int TextHeightOf(const std::wstring& face) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(0, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint32W(dc, L"Wg", 2, &s);
    // A font still selected into a device context must not be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return s.cy;
  }
  // Rows of the bitmap that hold a pixel other than white.
  static std::pair<int, int> InkedRows(HDC dc, int width, int height) {
    // Both stay -1 when each pixel is white. Ink on rows 3 to 11 gives {3, 11}, and gaps between
    // those rows do not show.
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
};

TEST_F(FontComboBoxTest, TheEntriesAreTheScreenFontsSortedWithDefaultInItsPlace) {
  const auto& fonts = ui::ScreenFonts();
  ASSERT_GT(fonts.size(), 3u);
  // This has to be an ASSERT: the loop below indexes fonts by the box's own count.
  ASSERT_EQ(box_->ItemCount(), static_cast<int>(fonts.size()));
  for (int i = 0; i < box_->ItemCount(); ++i) EXPECT_EQ(box_->Item(i), fonts[i]) << i;
  int def = IndexOf(L"Default");
  ASSERT_GE(def, 0);
  if (def > 0) {
    EXPECT_LT(ui::CompareTextLocale(box_->Item(def - 1), L"Default"), 0);
  }
  if (def + 1 < box_->ItemCount()) {
    EXPECT_GT(ui::CompareTextLocale(box_->Item(def + 1), L"Default"), 0);
  }
  // Strictly less, not less or equal, so a face listed twice fails as well as one out of order.
  for (int i = 1; i < box_->ItemCount(); ++i)
    EXPECT_LT(ui::CompareTextLocale(box_->Item(i - 1), box_->Item(i)), 0) << "sorted, each once: " << i;
  EXPECT_GE(IndexOf(L"Tahoma"), 0);
  EXPECT_EQ(box_->ItemIndex(), -1);
  EXPECT_EQ(box_->DropDownCount(), 8);
  LONG style = GetWindowLongW(box_->Handle(), GWL_STYLE);
  // The combo box kinds are the values 1 to 3 in the low two bits, so the mask compares the kind
  // alone.
  EXPECT_EQ(style & 0x3, CBS_DROPDOWNLIST);
  EXPECT_TRUE(style & CBS_OWNERDRAWVARIABLE);
  EXPECT_TRUE(style & CBS_HASSTRINGS);
  EXPECT_FALSE(style & CBS_SORT);
  // The scroll bar belongs to the dropped list.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box_->Handle(), &info));
  EXPECT_TRUE(GetWindowLongW(info.hwndList, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(FontComboBoxTest, EntryHeightsFollowTheirFaces) {
  std::set<int> heights;
  for (int i = 0; i < box_->ItemCount(); ++i) {
    std::wstring face = box_->Item(i);
    int h = static_cast<int>(SendMessageW(box_->Handle(), CB_GETITEMHEIGHT, i, 0));
    EXPECT_EQ(h, TextHeightOf(face) + 2) << testing::PrintToString(face);
    heights.insert(h);
  }
  EXPECT_GT(heights.size(), 1u) << "the installed faces differ in height";
}

TEST_F(FontComboBoxTest, OnChangeOnlyForTheUsersChoice) {
  int changes = 0;
  box_->OnChange = [&](ui::TComponent*) { ++changes; };
  box_->SetItemIndex(IndexOf(L"Tahoma"));
  EXPECT_EQ(box_->SelectedText(), L"Tahoma");
  EXPECT_EQ(changes, 0);
  // With the list closed, Up moves the selection one entry back. "Default" sorts before "Tahoma",
  // so there is an entry to move to.
  SendMessageW(box_->Handle(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box_->ItemIndex(), IndexOf(L"Tahoma") - 1);
}

// Drawing into a bitmap through the reflected WM_DRAWITEM: a face taller
// than the rectangle (the closed box's field) is shrunk to the rectangle's
// height, a rectangle of the measured height leaves it as it is; the field
// with nothing selected is only filled.
TEST_F(FontComboBoxTest, AFaceTallerThanTheFieldIsShrunkToIt) {
  int tahoma = IndexOf(L"Tahoma");
  ASSERT_GE(tahoma, 0);
  const int width = 200, height = 40, field = 9;
  // At 14 pixels or more, an unshrunk Tahoma reaches past row 10, the limit that both drawings
  // below are compared with.
  ASSERT_GT(TextHeightOf(L"Tahoma"), field + 4);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would give a monochrome one here.
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  auto draw = [&](int item, int rect_height, UINT state) {
    RECT all{0, 0, width, height};
    // The whole bitmap is whitened, not just the item's rectangle, so ink spilling below the
    // rectangle is counted and none is left from the previous drawing.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(box_->Handle()));
    // Item -1 becomes 0xFFFFFFFF, the itemID Windows uses when there is no item.
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = box_->Handle();
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, width, rect_height};
    // Windows sends WM_DRAWITEM to the control's parent, so it goes to the panel.
    SendMessageW(panel_->Handle(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return InkedRows(dc, width, height);
  };
  int measured = static_cast<int>(SendMessageW(box_->Handle(), CB_GETITEMHEIGHT, tahoma, 0));
  auto in_list = draw(tahoma, measured, 0);
  ASSERT_GE(in_list.first, 0) << "the face's name is drawn";
  EXPECT_GT(in_list.second, field + 1) << "with room the face keeps its height";
  auto in_field = draw(tahoma, field, ODS_COMBOBOXEDIT);
  ASSERT_GE(in_field.first, 0);
  // The field covers rows 0 to 8, and one pixel down makes that 9, so a limit of 10 leaves one row
  // to spare.
  EXPECT_LE(in_field.second, field + 1) << "shrunk to the field (drawn one pixel down)";
  // Nothing selected: the field is filled with the window colour only.
  auto empty = draw(-1, 16, ODS_COMBOBOXEDIT);
  // InkedRows counts anything not white, so under another window colour the fill itself would
  // count as ink.
  if (GetSysColor(COLOR_WINDOW) == RGB(255, 255, 255)) {
    EXPECT_EQ(empty.first, -1);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST_F(FontComboBoxTest, Screenshot) {
  box_->SetItemIndex(IndexOf(L"Tahoma"));
  form_.Show();
  SendMessageW(box_->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box_->Handle(), &info));
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(info.hwndList) != FALSE; }));
  EXPECT_TRUE(WaitPainted(info.hwndList));
  EXPECT_FALSE(SaveScreenshot(L"font-combo-box").empty());
  SendMessageW(box_->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace

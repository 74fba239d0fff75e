// The real Pathwick.exe: the Options page driven by messages from outside,
// Apply, the end of the session, and a second start that shows the same
// ticks and font.
#include "options_support.h"
#include "ui/Screen.h"

using namespace optionstest;
using namespace testsupport;

namespace {

struct Found {
  std::wstring text, cls;
  HWND hwnd = nullptr;
};
BOOL CALLBACK FindChild(HWND hwnd, LPARAM param) {
  auto* f = reinterpret_cast<Found*>(param);
  if (ClassName(hwnd) == f->cls && (f->text.empty() || WindowText(hwnd) == f->text)) {
    f->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}
HWND Child(HWND form, const std::wstring& cls, const std::wstring& text = L"") {
  Found f{text, cls};
  EnumChildWindows(form, FindChild, reinterpret_cast<LPARAM>(&f));
  return f.hwnd;
}

class ProgramOptions : public StoreTest {
 protected:
  // Starts the program with its settings window shown (the pages are built
  // then) and waits for it.
  HWND StartProgram(std::unique_ptr<ChildProcess>& app) {
    app = std::make_unique<ChildProcess>(PathwickExe(), L"/settings");
    HWND form = nullptr;
    WaitFor([&] {
      form = app->FindWindowOfClass(L"PathwickForm");
      return form && Child(form, L"Button", L"Apply");
    }, 10000);
    return form;
  }
  // The user switches to the Options page.
  static void ShowOptionsPage(HWND form) {
    HWND tabs = Child(form, L"SysTabControl32");
    SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);
  }
  static void EndSession(ChildProcess& app, HWND form) {
    SendMessageW(form, WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(app.WaitExit(10000));
  }
  // The selected face of the program's font box. Its text does not cross the
  // process boundary under Wine, but its index does, and the program lists
  // the same screen fonts as this process.
  static std::wstring SelectedFace(HWND box) {
    const auto& fonts = ui::ScreenFonts();
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(fonts.size()));
    LRESULT index = SendMessageW(box, CB_GETCURSEL, 0, 0);
    return index >= 0 && index < static_cast<LRESULT>(fonts.size()) ? fonts[index] : std::wstring();
  }
  static bool Checked(HWND form, const wchar_t* caption) {
    return SendMessageW(Child(form, L"Button", caption), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
};

TEST_F(ProgramOptions, AppliedOptionsSurviveARestartAndUnappliedOnesDoNot) {
  std::unique_ptr<ChildProcess> app;
  HWND form = StartProgram(app);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Checked(form, L"Show files"));
  ShowOptionsPage(form);
  HWND fonts = Child(form, L"ComboBox");
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(SelectedFace(fonts), L"MS Sans Serif") << "the stored font is selected on entering the page";
  SendMessageW(fonts, WM_KEYDOWN, VK_DOWN, 0);
  std::wstring face = SelectedFace(fonts);
  ASSERT_NE(face, L"MS Sans Serif");
  ASSERT_FALSE(face.empty());
  SendMessageW(Child(form, L"Button", L"Show files"), BM_CLICK, 0, 0);
  SendMessageW(Child(form, L"Button", L"Apply"), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(Child(form, L"Button", L"Apply")));
  EXPECT_EQ(GetStored(L"ShowFiles").text, L"0");
  EXPECT_EQ(GetStored(L"FontName").text, face);
  // Ticked but not applied: the end of the session saves Options as applied.
  SendMessageW(Child(form, L"Button", L"Show Printers"), BM_CLICK, 0, 0);
  EndSession(*app, form);
  EXPECT_EQ(GetStored(L"ShowPrinters").text, L"1");
  EXPECT_EQ(ValueCount(), 15u);

  form = StartProgram(app);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(Checked(form, L"Show files"));
  EXPECT_TRUE(Checked(form, L"Show hidden files"));
  EXPECT_FALSE(IsWindowEnabled(Child(form, L"Button", L"Show hidden files")));
  EXPECT_TRUE(Checked(form, L"Show Printers"));
  EXPECT_FALSE(IsWindowEnabled(Child(form, L"Button", L"Apply")));
  ShowOptionsPage(form);
  EXPECT_EQ(SelectedFace(Child(form, L"ComboBox")), face);
  EndSession(*app, form);
}

// "Sort numbers in names by value": off at the first start, stored on Apply,
// ticked again at the next start; an unparsable value reads as off.
TEST_F(ProgramOptions, SortingNumbersByValueSurvivesARestart) {
  const wchar_t kCaption[] = L"Sort numbers in names by value (as Explorer)";
  std::unique_ptr<ChildProcess> app;
  HWND form = StartProgram(app);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(Child(form, L"Button", kCaption), nullptr);
  EXPECT_FALSE(Checked(form, kCaption));
  ShowOptionsPage(form);
  SendMessageW(Child(form, L"Button", kCaption), BM_CLICK, 0, 0);
  SendMessageW(Child(form, L"Button", L"Apply"), BM_CLICK, 0, 0);
  EXPECT_EQ(GetStored(L"SortLikeExplorer").text, L"1");
  EXPECT_EQ(GetStored(L"SortLikeExplorer").type, static_cast<DWORD>(REG_SZ));
  EndSession(*app, form);

  form = StartProgram(app);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Checked(form, kCaption));
  EndSession(*app, form);
  EXPECT_EQ(GetStored(L"SortLikeExplorer").text, L"1");

  PutText(L"SortLikeExplorer", L"yes");
  form = StartProgram(app);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(Checked(form, kCaption));
  EndSession(*app, form);
}

}  // namespace

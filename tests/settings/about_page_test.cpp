// The About page on a test host: its texts, the contact labels and what a
// click on one asks the shell to open, and the error log's place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "links/LinksFolder.h"
#include "settings/AboutInfo.h"
#include "settings/AboutPage.h"
#include "settings/page_host.h"
#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

using namespace pagetest;
using namespace testsupport;

namespace {

TEST(ContactTarget, CaptionToTarget) {
  struct Case {
    const wchar_t* caption;
    const wchar_t* target;
  } cases[] = {
      {L"pathwick@varkel.example", L"mailto:pathwick@varkel.example"},
      {L"www.varkel.example", L"www.varkel.example"},
      {L"WWW.Varkel.Example", L"WWW.Varkel.Example"},
      {L"http://wWw.varkel.example/x", L"http://wWw.varkel.example/x"},
      {L"me@www.example", L"mailto:me@www.example"},
      {L"varkel.example", L""},
      {L"ww w", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(about::ContactTarget(c.caption), c.target) << testing::PrintToString(std::wstring(c.caption));
}

class AboutPage : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_opener_ = about::OpenContact();
    about::OpenContact() = [this](const std::wstring& target) { opened_.push_back(target); };
    saved_folder_opener_ = about::OpenFolder();
    about::OpenFolder() = [this](const std::wstring& folder) {
      opened_.push_back(folder);
      return folder_open_result_;
    };
    ProgramErrorLog() = ui::TErrorLog({log_dir_ / L"Pathwick.log"});
    Start();
  }
  void TearDown() override {
    Stop();
    ProgramErrorLog() = ui::TErrorLog();
    about::OpenContact() = saved_opener_;
    about::OpenFolder() = saved_folder_opener_;
  }
  // The page with the program's error log (and links folder, unless one is
  // given), its icon given as start-up gives it.
  void Start(const std::wstring& links_dir = {}) {
    host_ = std::make_unique<TestPageHost>();
    page_ = links_dir.empty() ? new TAboutPage(&host_->Window, host_->SheetAbout, ProgramErrorLog().Path())
                              : new TAboutPage(&host_->Window, host_->SheetAbout, ProgramErrorLog().Path(), links_dir);
    page_->ImageAppIcon->SetIcon(ui::Application().Icon());
  }
  void Stop() {
    page_ = nullptr;
    host_.reset();
  }
  // The user clicks a tab of the host's page control.
  void UserSelectsPage(ui::TTabSheet* page) {
    ui::TPageControl* pc = host_->Pages;
    for (int i = 0; i < pc->PageCount(); ++i) {
      if (pc->Page(i) != page) continue;
      RECT r{};
      SendMessageW(pc->Handle(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      SendMessageW(pc->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(pc->Handle(), WM_LBUTTONUP, 0, at);
    }
    ASSERT_EQ(pc->ActivePage(), page);
  }
  std::vector<ui::TLabel*> Labels() const {
    std::vector<ui::TLabel*> labels;
    for (HWND c = GetWindow(host_->SheetAbout->Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (auto* label = dynamic_cast<ui::TLabel*>(ui::TWinControl::FromHandle(c))) labels.push_back(label);
    return labels;
  }
  ui::TLabel* LabelWithCaption(const std::wstring& caption) const {
    for (ui::TLabel* l : Labels())
      if (l->Caption() == caption) return l;
    return nullptr;
  }
  // A click on a label, as the mouse gives it.
  static void Click(ui::TLabel* l) {
    SendMessageW(l->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(l->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  about::ContactOpener saved_opener_;
  about::FolderOpener saved_folder_opener_;
  unsigned long folder_open_result_ = ERROR_SUCCESS;
  std::vector<std::wstring> opened_;
  TempDir log_dir_{L"pwabout"};
  std::unique_ptr<TestPageHost> host_;
  TAboutPage* page_ = nullptr;  // owned by the host's window
};

TEST_F(AboutPage, TextsFromTopToBottom) {
  std::vector<std::wstring> captions;
  for (ui::TLabel* l : Labels()) captions.push_back(l->Caption());
  std::vector<std::wstring> expected = {
      about::Title,
      about::Notice,
      L"Comments and feedback are very much appreciated and can be send to:",
      about::ProgramMail,
      about::MakerMailIntro,
      about::MakerMail,
      L"Or visit our homepage (where you can find more software!):",
      about::Homepage,
      L"How to use Pathwick:",
      L"* Click a menu item to open it (the default shell action will be executed).",
      L"* Right-click a menu item to show its context menu.",
      L"* Drop files on the list view (on the 'Links' tab) to create shortcuts. ",
      L"* Play around with Pathwick to see all its functions.",
      L"Links folder:",
      GetLinksDir(),
      L"Error log: " + (log_dir_ / L"Pathwick.log"),
  };
  EXPECT_EQ(captions, expected);
  // Top to bottom, and nothing cut off at the page's edges.
  RECT page{};
  GetClientRect(host_->SheetAbout->Handle(), &page);
  int last_top = -1;
  for (ui::TLabel* l : Labels()) {
    RECT r{};
    GetWindowRect(l->Handle(), &r);
    MapWindowPoints(nullptr, host_->SheetAbout->Handle(), reinterpret_cast<POINT*>(&r), 2);
    std::string what = testing::PrintToString(l->Caption());
    EXPECT_GE(r.top, last_top) << what;
    last_top = r.top;
    EXPECT_LE(r.right, page.right) << what;
    EXPECT_LE(r.bottom, page.bottom) << what;
  }
  EXPECT_EQ(std::wstring(about::Title), L"Pathwick 1.0");
  EXPECT_TRUE(LabelWithCaption(about::Title)->Font().Bold());
  EXPECT_TRUE(LabelWithCaption(L"How to use Pathwick:")->Font().Underline());
  // The application icon, 32 by 32.
  EXPECT_EQ(page_->ImageAppIcon->Icon(), ui::Application().Icon());
  EXPECT_EQ(page_->ImageAppIcon->Width(), 32);
  EXPECT_EQ(page_->ImageAppIcon->Height(), 32);
}

TEST_F(AboutPage, ContactLabelsAreBlueBoldUnderlinedWithAHandCursor) {
  for (const wchar_t* address : {about::ProgramMail, about::MakerMail, about::Homepage}) {
    ui::TLabel* l = LabelWithCaption(address);
    ASSERT_NE(l, nullptr) << testing::PrintToString(std::wstring(address));
    EXPECT_EQ(l->Font().Color, RGB(0, 0, 255));
    EXPECT_TRUE(l->Font().Bold());
    EXPECT_TRUE(l->Font().Underline());
    // Resetting to the arrow before each message proves that this label set the hand, not the one
    // checked before it.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SendMessageW(l->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(l->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  }
  // The other labels keep the arrow.
  ui::TLabel* plain = LabelWithCaption(about::Notice);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SendMessageW(plain->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(plain->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(AboutPage, AClickOpensTheTargetAndMarksTheLabelVisited) {
  struct Case {
    const wchar_t* address;
    std::wstring target;
  } cases[] = {
      {about::ProgramMail, std::wstring(L"mailto:") + about::ProgramMail},
      {about::MakerMail, std::wstring(L"mailto:") + about::MakerMail},
      {about::Homepage, about::Homepage},
  };
  for (const Case& c : cases) {
    // Emptied for each address, so the comparison below also proves that one click opens exactly
    // one target.
    opened_.clear();
    ui::TLabel* l = LabelWithCaption(c.address);
    ASSERT_NE(l, nullptr);
    // A click on the label, as the mouse gives it.
    SendMessageW(l->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(l->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(opened_, std::vector<std::wstring>{c.target});
    EXPECT_EQ(l->Font().Color, RGB(128, 0, 128));
  }
  // A caption with neither "@" nor "www": nothing opens, nothing turns purple.
  ui::TLabel other(page_, host_->SheetAbout, L"varkel.example", 8, 280);
  // Starts in the unvisited blue, so an unchanged colour shows that the handler did not mark the
  // label.
  other.Font().Color = RGB(0, 0, 255);
  opened_.clear();
  page_->LabelEmailClick(&other);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(other.Font().Color, RGB(0, 0, 255));
}

// A deep install folder: the whole path is the label's text, shortened in
// the middle on screen so it stays on the page.
TEST_F(AboutPage, ALongErrorLogPathStaysOnThePage) {
  Stop();
  const std::wstring path = L"C:\\" + std::wstring(120, L'd') + L"\\" + std::wstring(60, L'e') + L"\\Pathwick.log";
  ProgramErrorLog() = ui::TErrorLog({path});
  Start();
  ui::TLabel* label = LabelWithCaption(L"Error log: " + path);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(GetWindowLongPtrW(label->Handle(), GWL_STYLE) & SS_PATHELLIPSIS);
  RECT page{}, r{};
  GetClientRect(host_->SheetAbout->Handle(), &page);
  GetWindowRect(label->Handle(), &r);
  MapWindowPoints(nullptr, host_->SheetAbout->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_LE(r.right, page.right);
  EXPECT_LE(r.bottom, page.bottom);
  host_->Window.Show();
  UserSelectsPage(host_->SheetAbout);
  EXPECT_TRUE(WaitPainted(host_->SheetAbout->Handle()));
  SaveScreenshot(L"about-page-long-log-path");
}

// The links folder in use, beside its caption: a link-styled label that
// opens the folder on a click; a folder that cannot be opened is told in the
// error box with the folder and the reason.
TEST_F(AboutPage, TheLinksFolderLabelShowsTheFolderInUseAndOpensIt) {
  ui::TLabel* caption = LabelWithCaption(L"Links folder:");
  ui::TLabel* folder = LabelWithCaption(GetLinksDir());
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Name, L"LabelLinksFolder");
  RECT cr{}, fr{};
  GetWindowRect(caption->Handle(), &cr);
  GetWindowRect(folder->Handle(), &fr);
  EXPECT_EQ(cr.top, fr.top) << "on one line";
  EXPECT_GE(fr.left, cr.right) << "the path after its caption";
  EXPECT_EQ(folder->Font().Color, RGB(0, 0, 255));
  EXPECT_TRUE(folder->Font().Underline());
  EXPECT_TRUE(GetWindowLongPtrW(folder->Handle(), GWL_STYLE) & SS_PATHELLIPSIS);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SendMessageW(folder->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(folder->Handle()),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

  ErrorCapture errors;
  Click(caption);
  EXPECT_TRUE(opened_.empty()) << "the caption opens nothing";
  Click(folder);
  EXPECT_EQ(opened_, std::vector<std::wstring>{GetLinksDir()});
  EXPECT_TRUE(errors.Messages().empty());

  opened_.clear();
  folder_open_result_ = ERROR_ACCESS_DENIED;
  Click(folder);
  EXPECT_EQ(opened_, std::vector<std::wstring>{GetLinksDir()});
  EXPECT_EQ(errors.Messages(),
            std::vector<std::wstring>{L"The links folder " + GetLinksDir() + L" could not be opened: " +
                                      ui::SysErrorMessage(ERROR_ACCESS_DENIED)});
}

// Sets the bool at found when w is a dialog box.
BOOL CALLBACK NoteDialogBox(HWND w, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(w, name, 16);
  if (std::wstring(name) == L"#32770") *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

// Through the shell's own call: a links folder that is not there (it could
// not be made) is told in the error box, and the shell shows no box of its
// own.
TEST_F(AboutPage, ALinksFolderThatIsNotThereIsToldInTheErrorBox) {
  about::OpenFolder() = saved_folder_opener_;
  Stop();
  const std::wstring missing = log_dir_ / L"no such folder\\Links";
  Start(missing);
  ui::TLabel* folder = LabelWithCaption(missing);
  ASSERT_NE(folder, nullptr) << "the page shows the folder given";
  ErrorCapture errors;
  Click(folder);
  ASSERT_EQ(errors.Messages().size(), 1u);
  const std::wstring& message = errors.Messages().front();
  EXPECT_EQ(message.rfind(L"The links folder " + missing + L" could not be opened: ", 0), 0u) << ui::ToUtf8(message);
  EXPECT_GT(message.size(), (L"The links folder " + missing + L" could not be opened: ").size()) << "with the reason";
  bool box = false;
  EnumThreadWindows(GetCurrentThreadId(), NoteDialogBox, reinterpret_cast<LPARAM>(&box));
  EXPECT_FALSE(box) << "no box of the shell's";
}

}  // namespace

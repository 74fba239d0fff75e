// TFileDrag on a window of the test's own: attaching and detaching the window
// procedure, the drop target registration, and what a drop collects.
#include <gtest/gtest.h>

#include <memory>

#include "settings/FileDrag.h"
#include "settings/filedrag_support.h"
#include "support/helpers.h"
#include "ui/Errors.h"
#include "ui/Form.h"

using namespace testsupport;

namespace {

// Runs the drop target against a real form window and reads its effect back from that window: the
// WS_EX_ACCEPTFILES style shows whether drops are registered, and GWLP_WNDPROC shows which window
// procedure is installed. Simulated drops go to the window handle, and their outcome is checked
// through the OnDrop event and the parallel lists of paths, names and extensions. Several tests
// delete the target while the form lives on, or destroy the form first, because either order has
// to leave a working program.
bool AcceptsFiles(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }
WNDPROC ProcOf(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)); }

// A window procedure installed over the drop target's, counting WM_SETTEXT.
WNDPROC g_next_proc = nullptr;
int g_seen_settext = 0;
// Forwards each message to g_next_proc, so that variable must hold the replaced procedure before
// the window receives its next message.
LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT) ++g_seen_settext;
  return CallWindowProcW(g_next_proc, h, m, w, l);
}

// The form is a fixture member, so each test gets a fresh window, and a TFileDrag local to a test
// body is destroyed before the form it is attached to.
struct FileDragOnForm : ::testing::Test {
  ui::TForm form{nullptr, L"drop here", 200, 100};
};

}  // namespace

TEST_F(FileDragOnForm, AttachingHooksTheWindowAndDestroyingRestoresIt) {
  HWND hwnd = form.Handle();
  WNDPROC before = ProcOf(hwnd);
  ASSERT_FALSE(AcceptsFiles(hwnd));
  auto* drag = new TFileDrag(&form);
  EXPECT_EQ(drag->WindowHandle(), hwnd);
  // The procedure pointer is the same before, during and after the attachment; what attaching
  // visibly changes is the extended style, set by the constructor and cleared by the delete.
  EXPECT_EQ(ProcOf(hwnd), before) << "no second subclass";
  EXPECT_TRUE(drag->EnableDrop());
  EXPECT_TRUE(AcceptsFiles(hwnd));
  EXPECT_EQ(drag->FileCount(), 0);
  EXPECT_TRUE(drag->NameWithPath().empty());
  // Other messages still reach the window's own procedure.
  SetWindowTextW(hwnd, L"renamed");
  EXPECT_EQ(WindowText(hwnd), L"renamed");
  delete drag;
  EXPECT_EQ(ProcOf(hwnd), before);
  EXPECT_FALSE(AcceptsFiles(hwnd));
  SetWindowTextW(hwnd, L"again");
  EXPECT_EQ(WindowText(hwnd), L"again");
}

// The window outlives the drop target: a drop that still arrives (a block
// already posted) reaches nothing of the deleted component.
TEST_F(FileDragOnForm, ADeletedDropTargetTakesNoDrops) {
  HWND hwnd = form.Handle();
  int drops = 0;
  auto* drag = new TFileDrag(&form);
  drag->OnDrop = [&](const std::vector<std::wstring>&) { ++drops; };
  DropFiles(hwnd, {L"C:\\before.txt"});
  // Proves that the handler counts while the target is alive; without this, the unchanged count
  // after the delete would prove nothing.
  ASSERT_EQ(drops, 1);
  delete drag;
  DropFiles(hwnd, {L"C:\\after.txt"});
  EXPECT_EQ(drops, 1);
  EXPECT_TRUE(IsWindow(hwnd));
  SetWindowTextW(hwnd, L"still alive");
  EXPECT_EQ(WindowText(hwnd), L"still alive");
}

TEST_F(FileDragOnForm, EnableDropRegistersAndUnregistersAtOnce) {
  TFileDrag drag(&form);
  drag.SetEnableDrop(false);
  EXPECT_FALSE(drag.EnableDrop());
  EXPECT_FALSE(AcceptsFiles(form.Handle()));
  drag.SetEnableDrop(true);
  EXPECT_TRUE(drag.EnableDrop());
  EXPECT_TRUE(AcceptsFiles(form.Handle()));
}

TEST(FileDragComponent, OwnerWithoutAWindowAttachesNothing) {
  ui::TComponent owner(nullptr);
  TFileDrag drag(&owner);
  EXPECT_EQ(drag.WindowHandle(), nullptr);
  EXPECT_FALSE(drag.EnableDrop());
  drag.SetEnableDrop(true);
  // EnableDrop reports the registration in effect, not the last value requested: with a null
  // window handle it stays false even after SetEnableDrop(true).
  EXPECT_FALSE(drag.EnableDrop()) << "nothing to register";
}

TEST(FileDragComponent, IsDestroyedWithItsOwner) {
  auto form = std::make_unique<ui::TForm>(nullptr, L"owner", 200, 100);
  // Never deleted here, since the form owns it; after the reset below the pointer dangles and must
  // not be used.
  auto* drag = new TFileDrag(form.get());
  bool found = false;
  for (auto* c : form->Components()) found = found || c == drag;
  EXPECT_TRUE(found);
  form.reset();  // the window goes first, then the component; nothing crashes
  SUCCEED();
}

// A procedure installed after ours stays in place when we go, and its calls
// into ours still reach the window's original procedure.
TEST_F(FileDragOnForm, ALaterSubclassSurvivesTheDetach) {
  HWND hwnd = form.Handle();
  auto* drag = new TFileDrag(&form);
  // The counter is a global, so it is cleared before the exact count is checked further down.
  g_seen_settext = 0;
  g_next_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  WNDPROC later = ProcOf(hwnd);
  delete drag;
  EXPECT_EQ(ProcOf(hwnd), later);
  SetWindowTextW(hwnd, L"still works");
  EXPECT_EQ(g_seen_settext, 1);
  EXPECT_EQ(WindowText(hwnd), L"still works");
  // Puts the saved procedure back so that the form's own teardown does not run through
  // CountingProc.
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_next_proc));
}

TEST(FileDragSplit, NameAfterLastBackslashExtensionAfterFirstDot) {
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* ext;
  } cases[] = {
      {L"C:\\Docs\\Report.final.doc", L"Report.final.doc", L"final.doc"},
      {L"C:\\Docs\\Readme", L"Readme", L""},
      {L"C:\\My.Folder\\Plain", L"Plain", L""},  // a dot of the folder is no extension
      {L"C:\\My.Folder", L"My.Folder", L"Folder"},
      {L"NoFolder.txt", L"NoFolder.txt", L"txt"},
      {L"C:\\Docs\\.profile", L".profile", L"profile"},
      {L"C:\\Docs\\trailing.", L"trailing.", L""},
      {L"C:\\", L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring name, ext;
    // For Report.final.doc the first dot follows "Report", which leaves "final.doc"; a path ending
    // in a backslash has an empty name and therefore an empty extension.
    TFileDrag::SplitDroppedPath(c.path, name, ext);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

TEST_F(FileDragOnForm, ADropFillsTheThreeListsInOrderAndRaisesOnDropOnce) {
  TFileDrag drag(&form);
  int drops = 0;
  std::vector<std::wstring> paths_in_handler;
  // No real count is -1, so reading 5 later shows both that the handler ran and that the lists
  // were already filled when it did.
  int count_in_handler = -1;
  drag.OnDrop = [&](const std::vector<std::wstring>& dropped) {
    ++drops;
    paths_in_handler = dropped;
    count_in_handler = drag.FileCount();
  };
  // 3 + 150 + 1 + 140 + 9 = 303 characters, beyond the 259 that fit a MAX_PATH buffer with its
  // terminator.
  std::wstring long_path = L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(140, L'b') + L".part.txt";
  ASSERT_GT(long_path.size(), 259u);
  std::wstring unicode = L"C:\\D\u00F6cs\\\u65E5\u672C\u8A9E \u00E9t\u00E9.r\u00E9sum\u00E9";
  std::vector<std::wstring> paths = {L"C:\\Docs\\Report.final.doc", L"C:\\Docs\\Readme", long_path, unicode,
                                     L"C:\\Short.txt"};
  DropFiles(form.Handle(), paths);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(paths_in_handler, paths) << "the event carries the paths, in the shell's order";
  EXPECT_EQ(count_in_handler, 5);
  ASSERT_EQ(drag.FileCount(), 5);
  EXPECT_EQ(drag.NameWithPath(), paths);
  std::vector<std::wstring> names = {L"Report.final.doc", L"Readme", std::wstring(140, L'b') + L".part.txt",
                                     L"\u65E5\u672C\u8A9E \u00E9t\u00E9.r\u00E9sum\u00E9", L"Short.txt"};
  // A file without an extension still gets an empty entry, which keeps the same index valid across
  // all three lists.
  std::vector<std::wstring> exts = {L"final.doc", L"", L"part.txt", L"r\u00E9sum\u00E9", L"txt"};
  EXPECT_EQ(drag.NameOnly(), names);
  EXPECT_EQ(drag.Extension(), exts);

  // The next drop replaces the lists; a short path after a long one is read
  // with the grown buffer.
  DropFiles(form.Handle(), {L"C:\\Other\\x.y"});
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(paths_in_handler, std::vector<std::wstring>{L"C:\\Other\\x.y"});
  ASSERT_EQ(drag.FileCount(), 1);
  EXPECT_EQ(drag.NameWithPath(), std::vector<std::wstring>{L"C:\\Other\\x.y"});
  EXPECT_EQ(drag.NameOnly(), std::vector<std::wstring>{L"x.y"});
  EXPECT_EQ(drag.Extension(), std::vector<std::wstring>{L"y"});
}

// The drop handle is released before OnDrop runs, whatever OnDrop does.
TEST_F(FileDragOnForm, TheDropHandleIsFinishedBeforeOnDrop) {
  TFileDrag drag(&form);
  HDROP drop = MakeDrop({L"C:\\a.txt"});
  UINT flags_in_handler = 0;
  // GlobalFlags returns GMEM_INVALID_HANDLE for a freed block. It has to be asked inside the
  // handler, as a check after the message returns could not tell whether the release came before
  // or after OnDrop.
  drag.OnDrop = [&](const std::vector<std::wstring>&) { flags_in_handler = GlobalFlags(drop); };
  SendMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  EXPECT_EQ(flags_in_handler, static_cast<UINT>(GMEM_INVALID_HANDLE));
}

// The throw happens inside message handling, yet DropFiles returns normally and the text lands in
// the error box.
TEST_F(FileDragOnForm, AnExceptionOfOnDropGoesToTheErrorBox) {
  ErrorCapture errors;
  TFileDrag drag(&form);
  drag.OnDrop = [](const std::vector<std::wstring>&) { throw ui::Error(L"cannot make the link"); };
  DropFiles(form.Handle(), {L"C:\\a.txt"});
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_EQ(errors.Messages()[0], L"cannot make the link");
  // The lists are filled before OnDrop is raised, so a throwing handler does not empty them.
  EXPECT_EQ(drag.FileCount(), 1);
}

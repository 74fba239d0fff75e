// Open on the Links page (a double click on a link) on the real main form:
// it runs the link as the Links submenu does, with the same check of the
// shortcut's chain, and every failure is told by name.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu/links_fixture.h"
#include "settings/LinksPage.h"
#include "settings/watcher_fixture.h"
#include "shell/unix_files.h"
#include "ui/ListView.h"

using namespace linkstest;
using namespace testsupport;

namespace {

class LinksPageOpenTest : public LinksFormTest {
 protected:
  ui::TListView* List() const { return Form()->LinksPage->ListView; }
  int Row(const std::wstring& caption) const {
    for (int i = 0; i < List()->Count(); ++i)
      if (List()->ItemCaption(i) == caption) return i;
    return -1;
  }
  // A double click on the row's caption, as the mouse gives it. (The list
  // view follows a press in a loop of its own until the release arrives in
  // the queue: each release is posted before its press is sent.)
  void DoubleClick(int row) {
    RECT r = List()->ItemRect(row);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    HWND list = List()->Handle();
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    EXPECT_TRUE(WaitPostedHandled()) << "the releases";
  }
  unixfiles::UnixEntries unix_entries_;  // what the links folder's emptying cannot remove
};

}  // namespace

TEST_F(LinksPageOpenTest, ADoubleClickOpensTheLinkOrSaysWhyNot) {
  const std::wstring target = fixture_.MakeFile(L"opened from the links page.txt", "text");
  watchtest::RefillCounter refills(*Form());
  ASSERT_TRUE(WriteLink(LinkPath(L"Good.lnk"), {target}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Self.lnk"), {LinkPath(L"Self.lnk")}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Pong.lnk"), {LinkPath(L"Ping.lnk")}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Ping.lnk"), {LinkPath(L"Pong.lnk")}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Drive.lnk"), {L"Q:\\nothing\\x.exe"}));
  ASSERT_TRUE(WriteLink(LinkPath(L"Server.lnk"), {L"\\\\nosuchhost\\share\\x.exe"}));
  WriteBytes(LinkPath(L"Empty.lnk"), "");
  WriteBytes(LinkPath(L"Gone.lnk"), "");
  ASSERT_TRUE(unix_entries_.Fifo(LinkPath(L"fifo.lnk")));
  EXPECT_TRUE(refills.WaitPast(0)) << "the links watcher's refill of the writes";
  Form()->LinksPage->FillLinksList();
  struct Cleanup {
    ~Cleanup() { EXPECT_TRUE(CloseWindowsTitled(L"opened from the links page.txt")); }
  } cleanup;
  // The messages of one double click (errors_ has kept those before).
  auto told_by = [&](const std::function<void()>& open) {
    const size_t before = errors_.Messages().size();
    open();
    return std::vector<std::wstring>(errors_.Messages().begin() + static_cast<std::ptrdiff_t>(before),
                                     errors_.Messages().end());
  };
  // A link gone since the list was filled, before the watcher refills it.
  const int gone = Row(L"Gone");
  ASSERT_GE(gone, 0);
  const int before_removal = refills.Count();
  ASSERT_TRUE(DeleteFileW(LinkPath(L"Gone.lnk").c_str()));
  List()->Select(gone);
  EXPECT_EQ(told_by([&] { Form()->LinksPage->ListViewDblClick(List()); }),
            std::vector<std::wstring>{ShortcutGone(L"Gone")});
  struct Case {
    std::wstring caption, message;  // no message: it opens
  } cases[] = {
      {L"Good", L""},
      {L"Self", ShortcutPointsToItself(L"Self")},
      {L"Ping", ShortcutPointsToItself(L"Ping")},
      {L"Pong", ShortcutPointsToItself(L"Pong")},
      {L"Drive", ShortcutTargetMissing(L"Q:\\nothing\\x.exe")},
      {L"Server", ShortcutTargetMissing(L"\\\\nosuchhost\\share\\x.exe")},
      {L"Empty", ShortcutNotValid(L"Empty")},
      {L"fifo", ShortcutNotValid(L"fifo")},
  };
  EXPECT_TRUE(refills.WaitPast(before_removal)) << "the refill after the removal";
  EXPECT_LT(Row(L"Gone"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.caption));
    const int row = Row(c.caption);
    ASSERT_GE(row, 0) << "listed";
    std::vector<std::wstring> told = told_by([&] { DoubleClick(row); });
    if (c.message.empty()) {
      EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"opened from the links page.txt").empty(); }, 10000))
          << "the target opens";
      EXPECT_TRUE(told.empty()) << ui::ToUtf8(told.front());
    } else {
      EXPECT_EQ(told, std::vector<std::wstring>{c.message});
    }
  }
}

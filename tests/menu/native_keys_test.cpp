// Keys of the real menu loop that the engine takes over: a space inside a
// typed prefix, and the choice of an item while a rebuild of the Links
// submenu waits for the menu to close.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "menu/links_fixture.h"
#include "menu/menu_fixture.h"

using namespace linkstest;
using namespace testsupport;

namespace {

// Records what the engine asks to open instead of opening it: the link's
// target, or the object item's caption.
class RecordingHost : public menutest::TestMenuHost {
 public:
  void MenuItemObjectClick(ui::TMenuItem* sender) override { Opened.push_back(sender->Caption()); }
  void MenuItemALinkClick(ui::TMenuItem* sender) override {
    Opened.push_back(GetShortcutInfo(LinkFilePath(sender->Caption())).Target);
  }
  std::vector<std::wstring> Opened;
};

std::function<bool()> Key(UINT vk) {
  return [vk] {
    SendMenuKey(vk);
    return true;
  };
}

// How typed characters reach the open menu.
enum class Typing {
  PostedKeys,       // key presses posted to the popup window
  PostedSpaceChar,  // the same, but the space as the character alone
  Keyboard,         // real key presses (SendInput)
};

// Steps that type text into the open menu, one character a step.
void Type(std::vector<std::function<bool()>>& steps, const std::wstring& text, Typing typing) {
  for (wchar_t c : text) {
    UINT vk = c == L' ' ? VK_SPACE : static_cast<UINT>(towupper(c));
    if (typing == Typing::Keyboard) {
      steps.push_back([vk] {
        INPUT in[2] = {};
        for (INPUT& i : in) {
          i.type = INPUT_KEYBOARD;
          i.ki.wVk = static_cast<WORD>(vk);
        }
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        return true;
      });
    } else if (c == L' ' && typing == Typing::PostedSpaceChar) {
      steps.push_back([] {
        PostMessageW(FindOpenPopupMenu(), WM_CHAR, L' ', 1);
        return true;
      });
    } else {
      steps.push_back(Key(vk));
    }
  }
}

class NativeKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmptyLinksFolder();
    host_ = std::make_unique<RecordingHost>();
    E().UpdateMeasures();
    E().CreateOwnerDrawScratch();
  }
  void TearDown() override {
    host_.reset();
    EmptyLinksFolder();
  }
  TTrayMenu& E() const { return *host_->Engine; }
  // Tracks the tray menu as the program does, running steps inside it, then
  // Escape until every menu is closed.
  void Track(std::vector<std::function<bool()>> steps) {
    for (int i = 0; i < 5; ++i)
      steps.push_back([] {
        if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
        return true;
      });
    TimerScript script(steps, 100);
    E().TrackTrayMenu(40, 40);
    // The menus' windows have gone, and what their closing posted is handled.
    WaitFor([] { return OpenPopupMenus().empty(); });
    WaitPostedHandled();
  }

  ErrorCapture errors_;
  TempDir fixture_{L"pwkeys"};
  std::unique_ptr<RecordingHost> host_;
};

// "my v" reaches "my videos.txt" past the items "my" alone reaches first: the
// space is part of the prefix, whether it comes as a key or as a character.
// A space with no prefix under way still chooses the highlighted item.
TEST_F(NativeKeysTest, SpaceInsideAPrefixIsALetterLikeAnyOther) {
  for (const wchar_t* name : {L"alpha.txt", L"my music.txt", L"my videos.txt", L"myself.txt"}) fixture_.MakeFile(name);
  auto folder = menutest::FolderItemFor(fixture_.Path());
  ui::TMenuItem* item = host_->M->Items()->Insert(0, std::move(folder));
  E().MakeOwnerDrawn(host_->M->Items());

  struct Case {
    const char* name;
    std::wstring typed;  // after the submenu opened with its first item highlighted
    Typing typing;
    int downs_first;      // arrow presses before typing
    std::wstring chosen;  // empty: nothing chosen, the menu stays open
    std::wstring prefix_of_highlight;
  } cases[] = {
      {"my v, keys", L"my v", Typing::PostedKeys, 0, L"my videos.txt", L""},
      {"my v, space as a character", L"my v", Typing::PostedSpaceChar, 0, L"my videos.txt", L""},
      {"my v, from the keyboard", L"my v", Typing::Keyboard, 0, L"my videos.txt", L""},
      {"my space stops on an item with a space", L"my ", Typing::PostedKeys, 0, L"", L"my "},
      {"a prefix that matches nothing takes the space too", L"myz ", Typing::PostedKeys, 0, L"", L"my"},
      {"space with no prefix chooses the highlighted item", L" ", Typing::PostedKeys, 1, L"?", L""},
      {"space with no prefix, from the keyboard", L" ", Typing::Keyboard, 1, L"?", L""},
  };
  for (const Case& c : cases) {
    host_->Opened.clear();
    std::wstring highlighted_before_space, highlighted_after;
    bool open_after = false;
    std::vector<std::function<bool()>> steps = {Key(VK_DOWN), Key(VK_RIGHT)};
    for (int i = 0; i < c.downs_first; ++i) steps.push_back(Key(VK_DOWN));
    steps.push_back([&] {
      int at = typeahead::HighlightedPosition(item->Handle());
      if (at >= 0) highlighted_before_space = item->Item(at)->Caption();
      return true;
    });
    Type(steps, c.typed, c.typing);
    steps.push_back([&] {
      open_after = FindOpenPopupMenu() != nullptr;
      int at = open_after ? typeahead::HighlightedPosition(item->Handle()) : -1;
      if (at >= 0) highlighted_after = item->Item(at)->Caption();
      return true;
    });
    Track(steps);
    ASSERT_EQ(item->Count(), 4) << c.name << ": the fixture folder was filled";
    if (c.chosen.empty()) {
      EXPECT_TRUE(host_->Opened.empty()) << c.name;
      EXPECT_TRUE(open_after) << c.name;
      EXPECT_EQ(highlighted_after.substr(0, c.prefix_of_highlight.size()), c.prefix_of_highlight) << c.name;
    } else {
      std::wstring expected = c.chosen == L"?" ? highlighted_before_space : c.chosen;
      EXPECT_FALSE(expected.empty()) << c.name;
      EXPECT_EQ(host_->Opened, std::vector<std::wstring>{expected}) << c.name;
    }
    EXPECT_TRUE(OpenPopupMenus().empty()) << c.name;
  }
  host_->M->Items()->Delete(0);
  EXPECT_TRUE(errors_.Messages().empty());
}

// Choosing a link while a rebuild of the Links submenu waits for the menu to
// close opens the link chosen: the rebuild gives the old items' command
// identifiers to new ones.
TEST_F(NativeKeysTest, LinkChosenWhileARebuildWaitsOpensThatLink) {
  std::vector<std::wstring> targets;
  for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) {
    targets.push_back(fixture_.MakeFile(std::wstring(name) + L".txt"));
    ASSERT_TRUE(WriteLink(LinkPath(std::wstring(name) + L".lnk"), {targets.back()}));
  }
  E().BuildLinksMenu();
  ASSERT_EQ(host_->MenuItemLinks->Count(), 3);
  bool deferred = false;
  // Up to "Links" from the bottom (Exit, Settings, Links), into its submenu
  // (Alpha highlighted), change the folder, down to Beta and choose it.
  Track({Key(VK_UP), Key(VK_UP), Key(VK_UP), Key(VK_RIGHT),
         [&] {
           WriteLink(LinkPath(L"Aardvark.lnk"), {fixture_.MakeFile(L"Aardvark.txt")});
           E().BuildLinksMenu();
           deferred = host_->MenuItemLinks->Count() == 3;
           return true;
         },
         Key(VK_DOWN), Key(VK_RETURN)});
  EXPECT_TRUE(deferred) << "the rebuild waits for the menu to close";
  EXPECT_EQ(host_->Opened, std::vector<std::wstring>{targets[1]});
  EXPECT_EQ(host_->MenuItemLinks->Count(), 4) << "the rebuild ran once the menu closed";
  EXPECT_TRUE(errors_.Messages().empty());
}

// The same in the real program's form: the link's target really opens.
class NativeKeysFormTest : public LinksFormTest {};

TEST_F(NativeKeysFormTest, LinkChosenWhileARebuildWaitsOpensThatLink) {
  for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
    ASSERT_TRUE(
        WriteLink(LinkPath(std::wstring(name) + L".lnk"), {fixture_.MakeFile(L"pwk-" + std::wstring(name) + L".txt")}));
  Form()->TrayMenu->BuildLinksMenu();
  ASSERT_EQ(Form()->MenuItemLinks->Count(), 3);
  std::vector<std::function<bool()>> steps = {Key(VK_UP),
                                              Key(VK_UP),
                                              Key(VK_UP),
                                              Key(VK_RIGHT),
                                              [&] {
                                                WriteLink(LinkPath(L"Aardvark.lnk"),
                                                          {fixture_.MakeFile(L"pwk-Aardvark.txt")});
                                                Form()->TrayMenu->BuildLinksMenu();
                                                return true;
                                              },
                                              Key(VK_DOWN),
                                              Key(VK_RETURN)};
  for (int i = 0; i < 5; ++i)
    steps.push_back([] {
      if (FindOpenPopupMenu()) SendMenuKey(VK_ESCAPE);
      return true;
    });
  TimerScript script(steps, 100);
  Form()->TrayIconMouseUp(Form(), ui::TMouseButton::Left, 0, 50, 50);
  EXPECT_TRUE(WaitFor([] { return !WindowsTitled(L"pwk-Beta.txt").empty(); }, 10000));
  // Whatever else the choice started shows its window by now too.
  EXPECT_TRUE(WaitProcessesShowWindows(L"notepad.exe", 10000));
  for (const wchar_t* other : {L"pwk-Alpha.txt", L"pwk-Gamma.txt", L"pwk-Aardvark.txt"})
    EXPECT_TRUE(WindowsTitled(other).empty()) << ui::ToUtf8(other);
  EXPECT_TRUE(CloseWindowsTitled(L"pwk-"));
  EXPECT_EQ(Form()->MenuItemLinks->Count(), 4);
  EXPECT_TRUE(errors_.Messages().empty());
}

}  // namespace

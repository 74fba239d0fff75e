// Child folders that hang when they are looked into (tests/support/hangfs.py
// serves them, as an offline share would): their parent's submenu shows at
// once, the child as a folder item with its arrow, and the child's own
// opening reads it on a worker ("Reading...") while the menu goes on. Also:
// a fill looks into none of its plain child folders, and the folders whose
// desktop.ini the system reads (read-only and system ones) keep what the
// shell gives them.
#include <shlwapi.h>

#include <functional>
#include <memory>
#include <vector>

#include "menu_fixture.h"
#include "support/hung_folders.h"

using namespace menutest;
using testsupport::HungFolders;
using testsupport::SendMenuKey;
using testsupport::TempDir;
using testsupport::TimerScript;

namespace {

bool Shown(HMENU menu) {
  for (HWND p : testsupport::OpenPopupMenus())
    if (testsupport::PopupMenuHandle(p) == menu) return true;
  return false;
}

int Highlight(HMENU menu, int count) {
  for (int i = 0; i < count; ++i)
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_HILITE) return i;
  return -1;
}

std::function<bool()> Key(UINT vk) {
  return [vk] {
    SendMenuKey(vk);
    return true;
  };
}

// Steps that wait, one timer tick each, until cond() holds (then run then and
// close the menu), for at most count ticks.
void AddWaitSteps(std::vector<std::function<bool()>>& steps, int count, std::function<bool()> cond,
                  std::function<void()> then) {
  auto done = std::make_shared<bool>(false);
  for (int i = 0; i < count; ++i)
    steps.push_back([=] {
      if (*done) return true;
      if (cond() || i + 1 == count) {
        *done = true;
        then();
        EndMenu();
      }
      return true;
    });
}

// The icon the shell gives a folder by its absolute list, closed or open.
int ShellIconOf(const ui::TMenuItem* item, bool open) {
  auto* object = dynamic_cast<const TShellObjectItem*>(item);
  if (!object || !object->ItemIdList) return -2;
  return open ? GetSysOpenIconIndex(object->ItemIdList.get()) : GetSysIconIndex(object->ItemIdList.get());
}

ui::TMenuItem* ItemCaptioned(ui::TMenuItem* parent, const std::wstring& caption) {
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Item(i)->Caption() == caption) return parent->Item(i);
  return nullptr;
}

}  // namespace

class HungChild : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    host_->Options.ShowIcons = true;
  }
  void CheckOwnLooks(bool in_continuation);
  void Track() {
    E().MakeOwnerDrawn(host_->M->Items());
    SetForegroundWindow(host_->Handle());
    host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
  }
};

TEST_F(HungChild, ItsParentShowsAtOnceAndItsOwnOpeningReadsOnAWorker) {
  HungFolders fs;
  ASSERT_EQ(fs.Error(), "");
  for (const wchar_t* dir : {L"parent", L"parent\\alpha", L"parent\\hung", L"parent\\zeta"})
    ASSERT_TRUE(fs.MakeDir(dir));
  ASSERT_TRUE(fs.MakeFile(L"parent\\a.txt"));
  ASSERT_TRUE(fs.MakeFile(L"parent\\alpha\\in alpha.txt"));
  ASSERT_TRUE(fs.MakeFile(L"parent\\hung\\inner.txt"));
  ASSERT_TRUE(fs.Hang(L"parent\\hung"));
  TFolderItem* parent = AddFolder(fs.Served(L"parent"));
  ASSERT_TRUE(parent);

  std::vector<std::wstring> parent_captions;
  bool parent_shown = false;
  std::wstring hung_kind;
  bool hung_has_submenu = false;
  int hung_icon = -1, alpha_icon = -2;
  WORD hung_open_icon = 0, alpha_open_icon = 1;
  size_t looked_into[3] = {99, 99, 99};
  int highlight_before_open = -1;
  std::wstring reading_caption;
  bool reading_shown = false, reading_disabled = false;
  bool moved_while_reading = false;
  std::vector<std::wstring> hung_after;
  bool hung_shown_after = false;
  TFolderItem* hung = nullptr;

  std::vector<std::function<bool()>> steps = {
      Key(VK_DOWN),   // the parent
      Key(VK_RIGHT),  // its submenu: filled at once, the hung child among its folders
      [&] {
        parent_captions = Captions(parent);
        parent_shown = Shown(parent->Handle());
        hung = dynamic_cast<TFolderItem*>(ItemCaptioned(parent, L"hung"));
        ui::TMenuItem* alpha = ItemCaptioned(parent, L"alpha");
        if (hung && alpha) {
          hung_kind = KindName(hung);
          hung_has_submenu = hung->Count() == 1 && hung->Handle() != nullptr;
          hung_icon = IconOf(hung);
          hung_open_icon = OpenIconOf(hung);
          alpha_icon = IconOf(alpha);
          alpha_open_icon = OpenIconOf(alpha);
        }
        looked_into[0] = fs.LooksInside(L"parent\\alpha");
        looked_into[1] = fs.LooksInside(L"parent\\hung");
        looked_into[2] = fs.LooksInside(L"parent\\zeta");
        SendMenuKey(VK_DOWN);  // from alpha to hung
        return true;
      },
      [&] {
        highlight_before_open = Highlight(parent->Handle(), parent->Count());
        SendMenuKey(VK_RIGHT);  // the hung child's own submenu
        return true;
      },
      [&] {
        if (hung && hung->Count() == 1) {
          reading_caption = hung->Item(0)->Caption();
          reading_disabled = !hung->Item(0)->Enabled();
        }
        reading_shown = hung && Shown(hung->Handle());
        SendMenuKey(VK_LEFT);  // back into the parent, while the child still hangs
        return true;
      },
      [&] {
        SendMenuKey(VK_UP);  // the highlight moves to alpha
        return true;
      },
      [&] {
        moved_while_reading = Highlight(parent->Handle(), parent->Count()) == 0;
        SendMenuKey(VK_DOWN);
        return true;
      },
      Key(VK_RIGHT),  // the hung child again: still "Reading..."
      [&] {
        fs.Release(L"parent\\hung");
        return true;
      },
  };
  AddWaitSteps(
      steps, 60, [&] { return hung && hung->Count() == 1 && hung->Item(0)->Caption() == L"inner.txt"; },
      [&] {
        hung_after = hung ? Captions(hung) : std::vector<std::wstring>{};
        hung_shown_after = hung && Shown(hung->Handle());
      });
  TimerScript script(std::move(steps));
  Track();

  EXPECT_EQ(parent_captions, (std::vector<std::wstring>{L"alpha", L"hung", L"zeta", L"a.txt"}))
      << "the parent shows at once, not \"Reading...\"";
  EXPECT_TRUE(parent_shown);
  ASSERT_TRUE(hung);
  EXPECT_EQ(hung_kind, L"folder");
  EXPECT_TRUE(hung_has_submenu) << "the hung child has its arrow";
  EXPECT_EQ(hung_icon, alpha_icon) << "the plain folder icon";
  EXPECT_EQ(hung_open_icon, alpha_open_icon);
  EXPECT_EQ(looked_into[0], 0u) << "the parent's fill looked into alpha";
  EXPECT_EQ(looked_into[1], 0u) << "the parent's fill looked into the hung child";
  EXPECT_EQ(looked_into[2], 0u) << "the parent's fill looked into zeta";
  EXPECT_EQ(highlight_before_open, 1);
  EXPECT_EQ(reading_caption, L"Reading...");
  EXPECT_TRUE(reading_disabled);
  EXPECT_TRUE(reading_shown) << "the hung child's submenu is on screen while it is read";
  EXPECT_TRUE(moved_while_reading) << "the menu answers keys while the child hangs";
  EXPECT_EQ(hung_after, (std::vector<std::wstring>{L"inner.txt"})) << "once released, the child shows its entries";
  EXPECT_TRUE(hung_shown_after);
}

// What a read-only or system folder with a desktop.ini shows is what the shell
// gives it; a folder of neither kind is a plain folder whatever it holds
// (Windows reads no desktop.ini there), and a read-only folder without one
// is plain too. The children are completed by the parent read's worker or
// from the listing alone, in the first fill and in a continuation alike.
TEST_F(HungChild, FoldersWhoseDesktopIniTheSystemReadsKeepTheirOwnLooks) {
  for (bool in_continuation : {false, true}) {
    SCOPED_TRACE(in_continuation ? "in a continuation" : "in the first fill");
    TearDown();
    SetUp();
    CheckOwnLooks(in_continuation);
  }
}

void HungChild::CheckOwnLooks(bool in_continuation) {
  struct Case {
    const wchar_t* name;
    DWORD attributes;
    bool ini;
    bool own_icon;  // the shell's icon for it; otherwise the plain folders'
  };
  const Case cases[] = {
      {L"read-only with ini", FILE_ATTRIBUTE_READONLY, true, true},
      {L"system with ini", FILE_ATTRIBUTE_SYSTEM, true, true},
      {L"read-only without", FILE_ATTRIBUTE_READONLY, false, false},
      {L"plain with ini", 0, true, false},
      {L"plain", 0, false, false},
  };
  TempDir dir;
  // Folders that sort first fill the first portion, the cases go on in the
  // continuation.
  if (in_continuation) {
    E().Painter().MaxItems = 10;
    for (int i = 0; i < 6; ++i) dir.MakeDir(Numbered(L"a", i));
  }
  for (const Case& c : cases) {
    const std::wstring path = dir.MakeDir(c.name);
    if (c.ini) {
      const std::wstring ini = path + L"\\desktop.ini";
      ASSERT_TRUE(WritePrivateProfileStringW(L".ShellClassInfo", L"IconFile", L"C:\\windows\\system32\\shell32.dll",
                                             ini.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"12", ini.c_str()));
      WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
    }
    // Wine keeps no read-only attribute a directory is given: it shows one
    // whose permissions let nobody write.
    if (c.attributes & FILE_ATTRIBUTE_READONLY)
      ASSERT_TRUE(testsupport::RunUnixProgram(L"/bin/chmod a-w \"" + testsupport::UnixPathOf(path) + L"\"", [&] {
        return (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
      }));
    else if (c.attributes)
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
  }
  ResetFileTypeIconCache();
  TFolderItem* parent = AddFolder(dir.Path());
  ASSERT_TRUE(parent);
  E().FillFolderMenu(parent);
  ui::TMenuItem* shown = parent;
  if (in_continuation) {
    ASSERT_EQ(parent->Count(), 7);
    shown = parent->Item(6);
    ASSERT_EQ(KindName(shown), L"ThereIsMoreItem");
    E().FillFolderMenu(shown);
  }
  ui::TMenuItem* plain = ItemCaptioned(shown, L"plain");
  ASSERT_TRUE(plain);
  const int plain_icon = ShellIconOf(plain, false);
  const WORD plain_open = static_cast<WORD>(ShellIconOf(plain, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.name));
    // The name the shell gives the child in its folder.
    UniquePidl child = ParseAbsolute(dir / c.name);
    ASSERT_TRUE(child);
    const ITEMIDLIST* last = ILFindLastID(child.get());
    STRRET ret{};
    ASSERT_EQ(parent->ShellFolder->GetDisplayNameOf(last, SHGDN_INFOLDER, &ret), S_OK);
    const std::wstring name = StrRetToString(ret, last);
    ui::TMenuItem* item = ItemCaptioned(shown, name);
    ASSERT_TRUE(item) << "no item named " << ui::ToUtf8(name);
    EXPECT_EQ(KindName(item), L"folder");
    if (c.own_icon) {
      EXPECT_EQ(IconOf(item), ShellIconOf(item, false));
      EXPECT_EQ(OpenIconOf(item), static_cast<WORD>(ShellIconOf(item, true)));
      EXPECT_NE(IconOf(item), plain_icon) << "the fixture's desktop.ini gives an icon of its own";
    } else {
      EXPECT_EQ(IconOf(item), plain_icon);
      EXPECT_EQ(OpenIconOf(item), plain_open);
    }
  }
  for (const Case& c : cases) {
    SetFileAttributesW((dir / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (c.attributes & FILE_ATTRIBUTE_READONLY)
      testsupport::RunUnixProgram(L"/bin/chmod u+w \"" + testsupport::UnixPathOf(dir / c.name) + L"\"", [&] {
        return (GetFileAttributesW((dir / c.name).c_str()) & FILE_ATTRIBUTE_READONLY) == 0;
      });
  }
}

// A read-only child folder (whose desktop.ini the system would read) that
// hangs: the worker's answer never comes, so after the fill's wait the item
// shows as a plain folder under its file name, in the first fill and in a
// continuation alike, and the question went to the child from the worker.
TEST_F(HungChild, AHungFolderWithALookOfItsOwnShowsAsAPlainFolderAfterTheWait) {
  for (bool in_continuation : {false, true}) {
    SCOPED_TRACE(in_continuation ? "in a continuation" : "in the first fill");
    TearDown();
    SetUp();
    HungFolders fs;
    ASSERT_EQ(fs.Error(), "");
    ASSERT_TRUE(fs.MakeDir(L"parent"));
    if (in_continuation) {
      E().Painter().MaxItems = 10;
      for (int i = 0; i < 6; ++i) ASSERT_TRUE(fs.MakeDir(L"parent\\" + Numbered(L"a", i)));
    }
    ASSERT_TRUE(fs.MakeDir(L"parent\\plain"));
    ASSERT_TRUE(fs.MakeDir(L"parent\\read-only"));
    ASSERT_TRUE(fs.MakeFile(L"parent\\read-only\\inner.txt"));
    const std::wstring read_only = fs.Served(L"parent\\read-only");
    ASSERT_TRUE(testsupport::RunUnixProgram(
        L"/bin/chmod a-w \"" + testsupport::UnixPathOf(fs.Backing(L"parent\\read-only")) + L"\"",
        [&] { return (GetFileAttributesW(read_only.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }));
    ASSERT_TRUE(fs.Hang(L"parent\\read-only"));
    TFolderItem* parent = AddFolder(fs.Served(L"parent"));
    ASSERT_TRUE(parent);
    E().FillFolderMenu(parent);
    ui::TMenuItem* shown = parent;
    if (in_continuation) {
      ASSERT_EQ(parent->Count(), 7);
      shown = parent->Item(6);
      E().FillFolderMenu(shown);
    }
    EXPECT_EQ(Captions(shown), (std::vector<std::wstring>{L"plain", L"read-only"}));
    ui::TMenuItem* hung = ItemCaptioned(shown, L"read-only");
    ui::TMenuItem* plain = ItemCaptioned(shown, L"plain");
    ASSERT_TRUE(hung && plain);
    EXPECT_EQ(KindName(hung), L"folder");
    EXPECT_EQ(hung->Count(), 1) << "its arrow";
    EXPECT_EQ(IconOf(hung), IconOf(plain));
    EXPECT_EQ(OpenIconOf(hung), OpenIconOf(plain));
    EXPECT_TRUE(testsupport::WaitFor([&] { return fs.LooksInside(L"parent\\read-only") > 0; }, 5000))
        << "the worker asked the child";
    fs.Release(L"parent\\read-only");
    testsupport::RunUnixProgram(
        L"/bin/chmod u+w \"" + testsupport::UnixPathOf(fs.Backing(L"parent\\read-only")) + L"\"",
        [&] { return (GetFileAttributesW(read_only.c_str()) & FILE_ATTRIBUTE_READONLY) == 0; });
  }
}

// Folders slow to read: the tray menu tracked for real, driven by keys, with
// a reader that blocks until the test lets it go (or fails), in place of the
// real walk the engine runs on a worker.
#include <atomic>
#include <chrono>
#include <memory>

#include "menu_fixture.h"
#include "ui/Errors.h"

using namespace menutest;
using testsupport::PumpMessages;
using testsupport::SendMenuKey;
using testsupport::TimerScript;
using testsupport::WaitFor;

namespace {

// What a blocking reader shares with the test, owned by both: a worker that
// outlives the test's objects still finds it.
struct Gate {
  Gate() : Release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ui::UniqueKernelHandle Release;
  std::atomic<int> Calls{0};
  std::atomic<int> Returned{0};
  HRESULT Result = S_OK;  // S_OK: the real walk once released
  std::wstring Path;      // the one folder held back; others are read at once
};

TFolderReadFn BlockingReader(const std::shared_ptr<Gate>& gate) {
  return [gate](const ITEMIDLIST* absolute, DWORD flags, bool with_files, NameOrder order, TFolderChildren& out) {
    wchar_t path[MAX_PATH]{};
    SHGetPathFromIDListW(absolute, path);
    if (_wcsicmp(path, gate->Path.c_str()) != 0) return ReadFolderChildren(absolute, flags, with_files, order, out);
    ++gate->Calls;
    WaitForSingleObject(gate->Release.get(), 60000);
    HRESULT hr = SUCCEEDED(gate->Result) ? ReadFolderChildren(absolute, flags, with_files, order, out) : gate->Result;
    ++gate->Returned;
    return hr;
  };
}

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool Highlighted(HMENU menu, int index) { return (GetMenuState(menu, index, MF_BYPOSITION) & MF_HILITE) != 0; }

bool Shown(HMENU menu) {
  for (HWND p : testsupport::OpenPopupMenus())
    if (testsupport::PopupMenuHandle(p) == menu) return true;
  return false;
}

int PopupHeight(HMENU menu) {
  for (HWND p : testsupport::OpenPopupMenus()) {
    if (testsupport::PopupMenuHandle(p) != menu) continue;
    RECT r{};
    GetWindowRect(p, &r);
    return r.bottom - r.top;
  }
  return 0;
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

}  // namespace

class FolderRead : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    gate_ = std::make_shared<Gate>();
    gate_->Path = slow_dir_.Path();
    E().FolderReads.Read = BlockingReader(gate_);
    slow_dir_.MakeFile(L"a.txt");
    slow_dir_.MakeFile(L"b.txt");
    slow_dir_.MakeFile(L"c.txt");
    other_dir_.MakeFile(L"other.txt");
    slow_ = AddFolder(slow_dir_.Path());
    slow_->SetCaption(L"Slow");
    other_ = AddFolder(other_dir_.Path());
    other_->SetCaption(L"Other");
    E().MakeOwnerDrawn(host_->M->Items());
  }
  void TearDown() override {
    SetEvent(gate_->Release.get());
    MenuEngineTest::TearDown();
  }
  void Track(TimerScript&) {
    SetForegroundWindow(host_->Handle());
    host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
  }
  // Waits, handling messages, until every worker has let its read go.
  bool ReadsFreed() {
    return WaitFor([] { return TFolderReads::Live() == 0; }, 10000);
  }

  std::shared_ptr<Gate> gate_;
  testsupport::TempDir slow_dir_, other_dir_;
  TSpecialMenuItem* slow_ = nullptr;
  TSpecialMenuItem* other_ = nullptr;
};

TEST_F(FolderRead, SlowFolderKeepsTheMenuAnsweringThenShowsItsItemsInPlace) {
  HMENU root = host_->M->Handle();
  std::wstring reading_caption;
  bool reading_disabled = false, reading_shown = false;
  int reading_height = 0;
  double key_sent = 0, key_seen = 0;
  bool root_moved = false, other_opened = false, reopened = false;
  std::vector<std::wstring> shown;
  bool submenu_shown_after = false;
  int height_after = 0;
  std::vector<std::function<bool()>> steps = {
      [&] {
        SendMenuKey(VK_DOWN);
        return true;
      },  // Slow
      [&] {
        SendMenuKey(VK_RIGHT);
        return true;
      },  // its submenu: the read outlasts the wait
      [&] {
        if (slow_->Count() == 1) {
          reading_caption = slow_->Item(0)->Caption();
          reading_disabled = !slow_->Item(0)->Enabled();
        }
        reading_shown = Shown(slow_->Handle());
        reading_height = PopupHeight(slow_->Handle());
        SendMenuKey(VK_LEFT);  // back to the root
        return true;
      },
      [&] {
        key_sent = NowMs();
        SendMenuKey(VK_DOWN);  // the highlight goes to Other
        return true;
      },
      [&] {
        key_seen = NowMs();
        root_moved = Highlighted(root, 1);
        SendMenuKey(VK_RIGHT);  // another submenu opens meanwhile
        return true;
      },
      [&] {
        other_opened = Shown(other_->Handle()) && other_->Count() == 1 && other_->Item(0)->Caption() == L"other.txt";
        SendMenuKey(VK_LEFT);
        return true;
      },
      [&] {
        SendMenuKey(VK_UP);
        return true;
      },
      [&] {
        SendMenuKey(VK_RIGHT);  // Slow again: still reading, no second read
        return true;
      },
      [&] {
        reopened = Shown(slow_->Handle()) && slow_->Item(0)->Caption() == L"Reading...";
        SetEvent(gate_->Release.get());
        return true;
      },
  };
  AddWaitSteps(
      steps, 40, [&] { return slow_->Count() == 3 && Shown(slow_->Handle()); },
      [&] {
        shown = Captions(slow_);
        submenu_shown_after = Shown(slow_->Handle());
        height_after = PopupHeight(slow_->Handle());
      });
  TimerScript script(std::move(steps));
  Track(script);

  EXPECT_EQ(reading_caption, L"Reading...");
  EXPECT_TRUE(reading_disabled);
  EXPECT_TRUE(reading_shown);
  EXPECT_TRUE(root_moved) << "the root's highlight moved while the read went on";
  // One timer tick apart (150 ms): a menu loop held by the read would be late.
  EXPECT_LT(key_seen - key_sent, 300.0);
  EXPECT_TRUE(other_opened);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}))
      << "the open submenu shows its items without a key of the user";
  EXPECT_TRUE(submenu_shown_after);
  EXPECT_GT(height_after, reading_height) << "shown again at its new size";
  EXPECT_EQ(gate_->Calls.load(), 1) << "one read for the folder";
  EXPECT_FALSE(E().FolderReads.Has(slow_->Command()));
  EXPECT_TRUE(ReadsFreed());
}

TEST_F(FolderRead, FailedOrAbandonedReadShowsNotAvailableWithTheSystemsText) {
  struct Case {
    const char* name;
    HRESULT result;  // of the reader once released
    bool release;    // false: never released, abandoned at the limit
    DWORD code;      // whose system text the hint is
  };
  const Case cases[] = {
      {"failed at once", HRESULT_FROM_WIN32(ERROR_BAD_NETPATH), true, ERROR_BAD_NETPATH},
      {"failed after the wait", HRESULT_FROM_WIN32(ERROR_BAD_NETPATH), true, ERROR_BAD_NETPATH},
      {"abandoned", S_OK, false, ERROR_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gate_->Result = c.result;
    const bool at_once = &c == &cases[0];
    if (at_once) SetEvent(gate_->Release.get());
    if (!c.release) E().FolderReads.LimitMs = 600;
    std::wstring caption, hint, name;
    bool disabled = false, shown_after = false;
    std::vector<std::function<bool()>> steps = {
        [&] {
          SendMenuKey(VK_DOWN);
          return true;
        },
        [&] {
          SendMenuKey(VK_RIGHT);
          return true;
        },
        [&] {
          if (c.release) SetEvent(gate_->Release.get());
          return true;
        },
    };
    AddWaitSteps(
        steps, 40, [&] { return slow_->Count() == 1 && slow_->Item(0)->Caption() == L"Not available"; },
        [&] {
          caption = slow_->Item(0)->Caption();
          hint = slow_->Item(0)->Hint;
          name = slow_->Item(0)->Name;
          disabled = !slow_->Item(0)->Enabled();
          shown_after = Shown(slow_->Handle());
        });
    TimerScript script(std::move(steps));
    Track(script);
    EXPECT_EQ(caption, L"Not available");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(slow_->Item(0)->Tag, -100) << "no icon";
    EXPECT_TRUE(shown_after);
    EXPECT_FALSE(hint.empty());
    EXPECT_EQ(hint, ui::SysErrorMessage(c.code));
    EXPECT_EQ(hint.find(L"0x"), std::wstring::npos) << "the system's words, not the code";
    EXPECT_EQ(gate_->Calls.load(), 1);
    SetEvent(gate_->Release.get());
    EXPECT_TRUE(ReadsFreed());
  }
}

TEST_F(FolderRead, ClosingTheMenuDuringAReadDropsTheResult) {
  const size_t items_before = ui::TMenuItem::LiveItems();
  bool reading = false;
  TimerScript script({
      [&] {
        SendMenuKey(VK_DOWN);
        return true;
      },
      [&] {
        SendMenuKey(VK_RIGHT);
        return true;
      },
      [&] {
        reading = slow_->Count() == 1 && slow_->Item(0)->Caption() == L"Reading...";
        EndMenu();
        return true;
      },
  });
  Track(script);
  ASSERT_TRUE(reading);
  EXPECT_EQ(TFolderReads::Live(), 1);
  const long gui_before = ui::LiveGuiObjects();  // after the paints, which keep their font

  SetEvent(gate_->Release.get());
  EXPECT_TRUE(WaitFor([&] { return gate_->Returned.load() == 1 && !E().FolderReads.Has(slow_->Command()); }));
  EXPECT_TRUE(ReadsFreed());
  ASSERT_EQ(slow_->Count(), 1);
  EXPECT_EQ(slow_->Item(0)->Caption(), L"") << "back to a folder never opened";
  EXPECT_EQ(ui::TMenuItem::LiveItems(), items_before);
  EXPECT_EQ(ui::LiveGuiObjects(), gui_before);

  // The next opening reads anew and shows the folder.
  E().FillFolderMenu(slow_);
  EXPECT_EQ(gate_->Calls.load(), 2);
  EXPECT_EQ(Captions(slow_), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
}

TEST_F(FolderRead, DestroyedItemForgetsItsRead) {
  E().FillFolderMenu(slow_);
  ASSERT_EQ(slow_->Item(0)->Caption(), L"Reading...");
  const UINT command = slow_->Command();
  host_->M->Items()->Delete(slow_->MenuIndex());
  EXPECT_FALSE(E().FolderReads.Has(command));
  // A new item may take the identifier: it meets no read of the old one.
  auto fresh = FolderItemFor(other_dir_.Path());
  SetEvent(gate_->Release.get());
  EXPECT_TRUE(ReadsFreed());
  E().FillFolderMenu(fresh.get());
  EXPECT_EQ(Captions(fresh.get()), (std::vector<std::wstring>{L"other.txt"}));
}

TEST_F(FolderRead, EngineGoesPromptlyWithAReadStillBlocked) {
  testsupport::ErrorCapture errors;
  E().FillFolderMenu(slow_);
  ASSERT_EQ(slow_->Item(0)->Caption(), L"Reading...");
  const double start = NowMs();
  host_.reset();
  EXPECT_LT(NowMs() - start, 200.0) << "the engine does not wait for the worker";
  EXPECT_EQ(TFolderReads::Live(), 1) << "the worker still holds its read";

  SetEvent(gate_->Release.get());
  EXPECT_TRUE(ReadsFreed());
  EXPECT_EQ(gate_->Returned.load(), 1);
  PumpMessages(200);  // a hand-over that came now would reach a gone engine
  EXPECT_TRUE(errors.Messages().empty());
  host_ = std::make_unique<TestMenuHost>();  // for TearDown
}

TEST_F(FolderRead, FastFolderFillsWithinTheOpening) {
  SetEvent(gate_->Release.get());
  E().FillFolderMenu(slow_);
  EXPECT_EQ(Captions(slow_), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
  EXPECT_FALSE(E().FolderReads.Has(slow_->Command()));
  EXPECT_TRUE(ReadsFreed());
}

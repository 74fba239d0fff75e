// Folders slow to read: the tray menu tracked for real, driven by keys, with
// a reader that blocks until the test lets it go (or fails), in place of the
// real walk the engine runs on a worker.
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "menu_fixture.h"
#include "support/slow_folder.h"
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
  return [gate](const TFolderReadRequest& request, TFolderReadResult& out) {
    wchar_t path[MAX_PATH]{};
    SHGetPathFromIDListW(request.Absolute, path);
    if (_wcsicmp(path, gate->Path.c_str()) != 0) return ReadFolderChildren(request, out);
    ++gate->Calls;
    WaitForSingleObject(gate->Release.get(), 60000);
    HRESULT hr = SUCCEEDED(gate->Result) ? ReadFolderChildren(request, out) : gate->Result;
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

// A step that presses a key in the menu.
std::function<bool()> Key(UINT vk) {
  return [vk] {
    SendMenuKey(vk);
    return true;
  };
}

// One step per key, each pressed on a tick of its own.
void AddKeySteps(std::vector<std::function<bool()>>& steps, std::initializer_list<UINT> keys) {
  for (UINT vk : keys) steps.push_back(Key(vk));
}

// Wait steps (40 ticks at most) until item's submenu is on screen with count
// items, then what it shows: the captions, whether it is on screen, its
// height.
void AddWaitForItems(std::vector<std::function<bool()>>& steps, ui::TMenuItem* item, int count,
                     std::vector<std::wstring>& captions, bool& shown, int& height) {
  AddWaitSteps(
      steps, 40, [=] { return item->Count() == count && Shown(item->Handle()); },
      [=, &captions, &shown, &height] {
        captions = Captions(item);
        shown = Shown(item->Handle());
        height = PopupHeight(item->Handle());
      });
}

}  // namespace

class FolderRead : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    gate_ = std::make_shared<Gate>();
    gate_->Path = slow_dir_.Path();
    E().FolderReads().Read = BlockingReader(gate_);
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
  TShellObjectItem* slow_ = nullptr;
  TShellObjectItem* other_ = nullptr;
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
      Key(VK_DOWN),  // Slow
      Key(VK_RIGHT),  // its submenu: the read outlasts the wait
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
      Key(VK_UP),
      Key(VK_RIGHT),  // Slow again: still reading, no second read
      [&] {
        reopened = Shown(slow_->Handle()) && slow_->Item(0)->Caption() == L"Reading...";
        SetEvent(gate_->Release.get());
        return true;
      },
  };
  AddWaitForItems(steps, slow_, 3, shown, submenu_shown_after, height_after);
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
  EXPECT_FALSE(E().FolderReads().Has(slow_->Command()));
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
    if (!c.release) E().FolderReads().LimitMs = 600;
    std::wstring caption, hint, name;
    bool disabled = false, shown_after = false;
    std::vector<std::function<bool()>> steps = {
        Key(VK_DOWN),
        Key(VK_RIGHT),
        [&] {
          if (c.release) SetEvent(gate_->Release.get());
          return true;
        },
    };
    AddWaitSteps(
        steps, 40, [&] { return slow_->Count() == 1 && slow_->Item(0)->Caption() == L"Not available"; },
        [&] {
          caption = slow_->Item(0)->Caption();
          hint = GroupOf(slow_->Item(0));
          name = KindName(slow_->Item(0));
          disabled = !slow_->Item(0)->Enabled();
          shown_after = Shown(slow_->Handle());
        });
    TimerScript script(std::move(steps));
    Track(script);
    EXPECT_EQ(caption, L"Not available");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(IconOf(slow_->Item(0)), -100) << "no icon";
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
      Key(VK_DOWN),
      Key(VK_RIGHT),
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
  EXPECT_TRUE(WaitFor([&] { return gate_->Returned.load() == 1 && !E().FolderReads().Has(slow_->Command()); }));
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
  EXPECT_FALSE(E().FolderReads().Has(command));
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
  // What the worker posted before it let its read go has been handled: a
  // hand-over of the read would have reached the gone engine by now.
  EXPECT_TRUE(testsupport::WaitPostedHandled());
  EXPECT_TRUE(errors.Messages().empty());
  host_ = std::make_unique<TestMenuHost>();  // for TearDown
}

TEST_F(FolderRead, FastFolderFillsWithinTheOpening) {
  SetEvent(gate_->Release.get());
  E().FillFolderMenu(slow_);
  EXPECT_EQ(Captions(slow_), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
  EXPECT_FALSE(E().FolderReads().Has(slow_->Command()));
  EXPECT_TRUE(ReadsFreed());
}

// The worker makes its object of a folder the item has bound from the item's
// description; an item without a folder of its own (a top-level folder,
// bound only when used) gets the object the worker described, and both fill
// as a bind would.
TEST_F(FolderRead, WorkersFolderComesFromTheItemsAndATopLevelItemGetsTheWorkers) {
  SetEvent(gate_->Release.get());
  struct Seen {
    bool described = false;  // the read came with the item's description
    bool handed = false;     // the worker handed back one of its own
  };
  auto seen = std::make_shared<Seen>();
  E().FolderReads().Read = [seen](const TFolderReadRequest& request, TFolderReadResult& out) {
    seen->described = request.Binding && *request.Binding;
    const HRESULT hr = ReadFolderChildren(request, out);
    seen->handed = static_cast<bool>(out.Binding);
    return hr;
  };

  E().FillFolderMenu(slow_);
  EXPECT_TRUE(seen->described);
  EXPECT_FALSE(seen->handed) << "made from the description: nothing to hand back";
  EXPECT_EQ(Captions(slow_), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));

  *seen = Seen{};
  other_->ShellFolder = nullptr;  // as the root build leaves a top-level folder
  E().FillFolderMenu(other_);
  EXPECT_FALSE(seen->described);
  EXPECT_TRUE(seen->handed);
  ASSERT_TRUE(other_->ShellFolder);
  EXPECT_TRUE(TFolderBinding::Of(other_->ShellFolder.Get(), other_->ItemIdList.get()))
      << "the shell's file system folder of the item's own list";
  EXPECT_EQ(Captions(other_), (std::vector<std::wstring>{L"other.txt"}));
  ASSERT_EQ(other_->Count(), 1);
  E().FillFolderMenu(other_);  // the file's item works through that folder
  auto* file = dynamic_cast<TShellObjectItem*>(other_->Item(0));
  ASSERT_TRUE(file && file->RelativeIdList);
  SFGAOF attrs = SFGAO_FILESYSTEM;
  const ITEMIDLIST* relative = file->RelativeIdList.get();
  EXPECT_HRESULT_SUCCEEDED(other_->ShellFolder->GetAttributesOf(1, &relative, &attrs));
  EXPECT_TRUE(attrs & SFGAO_FILESYSTEM);
  EXPECT_TRUE(ReadsFreed());
}

// While a fill waits for its read, the user-interface thread makes the walk's
// sort keys (a real folder walked by the worker, its names slowed so that
// batches wait for the taking), the items come in the locale's order, and the
// fill still stops waiting at WaitMs.
TEST_F(FolderRead, TheWaitingFillMakesSortKeysYetStopsWaitingInTime) {
  SetEvent(gate_->Release.get());
  testsupport::TempDir dir(L"pw read keys");
  std::vector<std::wstring> names;
  for (const wchar_t* stem :
       {L"b", L"A", L"\u00e9t\u00e9", L"ete", L"co-op", L"coop", L"file10", L"file2", L"Zed", L"x"})
    for (const wchar_t* type : {L".txt", L".dat"}) {
      names.push_back(std::wstring(stem) + type);
      dir.MakeFile(names.back());
    }
  SortNames(names, NameOrder::Locale);
  struct Seen {
    std::atomic<DWORD> ms{2};
    std::atomic<size_t> helped{0};
  };
  auto seen = std::make_shared<Seen>();
  E().FolderReads().KeyBatch = 2;
  E().FolderReads().Read = [seen](const TFolderReadRequest& request, TFolderReadResult& out) {
    ui::ComPtr<IShellFolder> desktop, folder;
    HRESULT hr = SHGetDesktopFolder(desktop.GetAddressOf());
    if (SUCCEEDED(hr)) hr = desktop->BindToObject(request.Absolute, nullptr, IID_PPV_ARGS(folder.GetAddressOf()));
    if (FAILED(hr)) return hr;
    TWalkAid aid;
    aid.KeyHelp = request.KeyHelp;
    hr = out.Children.Walk(testsupport::SlowedFolder(folder, seen->ms).Get(), request.Absolute, request.ExtraFlags,
                           request.WithFiles, request.Order, aid);
    seen->helped = request.KeyHelp ? request.KeyHelp->Helped() : 0;
    return hr;
  };

  TShellObjectItem* item = AddFolder(dir.Path());
  E().FillFolderMenu(item);
  EXPECT_GT(seen->helped.load(), 0u) << "keys made while the fill waited";
  EXPECT_EQ(Captions(item), names);

  // A read far longer than the wait: "Reading..." at WaitMs, however many
  // batches are still coming; with no menu open its result goes, and the
  // next opening reads the same items.
  seen->ms = 20;
  E().FolderReads().WaitMs = 30;
  TShellObjectItem* slow = AddFolder(dir.Path());
  E().FillFolderMenu(slow);
  ASSERT_EQ(slow->Count(), 1);
  EXPECT_EQ(slow->Item(0)->Caption(), L"Reading...");
  ASSERT_TRUE(WaitFor([&] { return !E().FolderReads().Has(slow->Command()); }, 20000));
  seen->ms = 0;
  E().FolderReads().WaitMs = 5000;
  E().FillFolderMenu(slow);
  EXPECT_EQ(Captions(slow), names);
  EXPECT_TRUE(ReadsFreed());
}

// Reads run on workers kept for the next read: one after another on the same
// thread, meanwhile on another while one is blocked; once left idle for
// WorkerIdleMs every worker ends.
TEST_F(FolderRead, AWorkerTakesTheNextReadAndEndsWhenLeftIdle) {
  const DWORD saved_idle = TFolderReads::WorkerIdleMs.load();
  TFolderReads::WorkerIdleMs = 3000;
  struct Seen {
    std::mutex Lock;
    std::vector<DWORD> Ids;
    std::vector<ui::UniqueKernelHandle> Threads;  // opened while they run
  };
  auto seen = std::make_shared<Seen>();
  E().FolderReads().Read = [seen, read = BlockingReader(gate_)](const TFolderReadRequest& request,
                                                              TFolderReadResult& out) {
    {
      std::lock_guard<std::mutex> lock(seen->Lock);
      seen->Ids.push_back(GetCurrentThreadId());
      seen->Threads.emplace_back(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
    }
    return read(request, out);
  };
  auto ids = [&] {
    std::lock_guard<std::mutex> lock(seen->Lock);
    return seen->Ids;
  };

  E().FillFolderMenu(other_);
  TShellObjectItem* again = AddFolder(other_dir_.Path());
  E().FillFolderMenu(again);
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_EQ(ids()[1], ids()[0]) << "the second read on the first one's worker";
  EXPECT_EQ(Captions(again), (std::vector<std::wstring>{L"other.txt"}));

  E().FillFolderMenu(slow_);
  ASSERT_EQ(slow_->Item(0)->Caption(), L"Reading...");
  TShellObjectItem* meanwhile = AddFolder(other_dir_.Path());
  E().FillFolderMenu(meanwhile);
  ASSERT_EQ(ids().size(), 4u);
  EXPECT_NE(ids()[3], ids()[2]) << "not on the worker blocked in the slow read";
  EXPECT_EQ(Captions(meanwhile), (std::vector<std::wstring>{L"other.txt"}));

  SetEvent(gate_->Release.get());
  ASSERT_TRUE(ReadsFreed());
  std::vector<HANDLE> threads;
  for (auto& t : seen->Threads) {
    ASSERT_TRUE(t);
    threads.push_back(t.get());
  }
  EXPECT_EQ(WaitForSingleObject(threads[3], 0), WAIT_TIMEOUT) << "a worker that has just read waits for the next";
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 15000), WAIT_OBJECT_0)
      << "every worker ends once idle";
  TFolderReads::WorkerIdleMs = saved_idle;
}

// A folder gone after its item bound it reads as it did when the worker bound
// it again: the same status and the same (empty) walk.
TEST(FolderReadOfAGoneFolder, ReadsAsABindWould) {
  testsupport::TempDir dir(L"pw read gone");
  const std::wstring gone = dir.MakeDir(L"Gone");
  dir.MakeFile(L"Gone\\a.txt");
  auto item = FolderItemFor(gone);
  ASSERT_TRUE(item->ShellFolder);
  const TFolderBinding binding = TFolderBinding::Of(item->ShellFolder.Get(), item->ItemIdList.get());
  ASSERT_TRUE(binding);
  ASSERT_TRUE(DeleteFileW((gone + L"\\a.txt").c_str()));
  ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
  TFolderReadRequest request;
  request.Absolute = item->ItemIdList.get();
  TFolderReadResult bound, made;
  const HRESULT by_bind = ReadFolderChildren(request, bound);
  request.Binding = &binding;
  const HRESULT by_description = ReadFolderChildren(request, made);
  EXPECT_EQ(by_description, by_bind);
  EXPECT_EQ(made.Children.FolderCount() + made.Children.FileCount(), 0u);
  EXPECT_EQ(bound.Children.FolderCount() + bound.Children.FileCount(), 0u);
}

namespace {

// Drops the next `count` arrow keys the engine posts into the open menu (its
// keys carry no repeat count), as another popup taking them would.
int keys_to_drop = 0;
int keys_dropped = 0;
LRESULT CALLBACK DropEngineKeys(int code, WPARAM wp, LPARAM lp) {
  const MSG* msg = reinterpret_cast<const MSG*>(lp);
  if (code == MSGF_MENU && msg && msg->message == WM_KEYDOWN && msg->lParam == 0 && msg->wParam == VK_LEFT &&
      keys_to_drop > 0) {
    --keys_to_drop;
    ++keys_dropped;
    return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

RECT ItemRect(HMENU menu, int index) {
  RECT r{};
  GetMenuItemRect(nullptr, menu, index, &r);
  return r;
}

}  // namespace

// The ended read shows in the open submenu wherever the pointer rests and
// whatever the menu loop made of the keys: a lost reopening is tried again.
TEST_F(FolderRead, EndedReadShowsInTheOpenSubmenuWhereverThePointerIsEvenIfTheKeysGetLost) {
  const struct {
    const char* name;
    bool pointer_over_submenu;
    int lost_keys;
  } cases[] = {
      {"pointer away", false, 0},
      {"pointer over the submenu", true, 0},
      {"reopening lost once", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetCursorPos(1000, 700);
    keys_to_drop = c.lost_keys;
    keys_dropped = 0;
    ui::UniqueWindowsHook hook(SetWindowsHookExW(WH_MSGFILTER, &DropEngineKeys, nullptr, GetCurrentThreadId()));
    bool reading = false;
    int reading_height = 0, height_after = 0;
    std::vector<std::wstring> shown;
    bool shown_after = false;
    std::vector<std::function<bool()>> steps = {
        Key(VK_DOWN),
        Key(VK_RIGHT),
        [&] {
          reading = Shown(slow_->Handle()) && slow_->Item(0)->Caption() == L"Reading...";
          reading_height = PopupHeight(slow_->Handle());
          if (c.pointer_over_submenu) {
            RECT r = ItemRect(slow_->Handle(), 0);
            SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          }
          return true;
        },
        [&] {
          SetEvent(gate_->Release.get());
          return true;
        },
    };
    AddWaitForItems(steps, slow_, 3, shown, shown_after, height_after);
    TimerScript script(std::move(steps));
    Track(script);
    SetCursorPos(1000, 700);
    EXPECT_TRUE(reading);
    EXPECT_EQ(keys_dropped, c.lost_keys);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
    EXPECT_TRUE(shown_after);
    EXPECT_GT(height_after, reading_height) << "shown again at its new size";
    EXPECT_EQ(gate_->Calls.load(), 1);
    EXPECT_FALSE(E().FolderReads().Has(slow_->Command()));
    EXPECT_TRUE(ReadsFreed());
  }
}

// A read that ends while the user is in another submenu leaves that one
// alone; the folder's next opening shows the result without a second read.
TEST_F(FolderRead, ReadEndingWhileTheUserIsElsewhereWaitsForTheNextOpening) {
  bool other_stayed = false, slow_waits = false;
  std::vector<std::wstring> shown;
  std::vector<std::function<bool()>> steps;
  AddKeySteps(steps, {VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RIGHT});  // Slow reads, then into Other
  steps.push_back([&] {
    SetEvent(gate_->Release.get());
    return true;
  });
  // Once the read has ended, a tick more for a reopening that must not come,
  // then look and go back to Slow.
  auto ended_at = std::make_shared<int>(-1);
  for (int i = 0; i < 20; ++i)
    steps.push_back([&, ended_at, i] {
      if (*ended_at < 0 && E().FolderReads().Finished(slow_->Command())) *ended_at = i;
      if (*ended_at < 0 || i != *ended_at + 2) return true;
      other_stayed = Shown(other_->Handle()) && !Shown(slow_->Handle());
      slow_waits = E().FolderReads().Has(slow_->Command()) && slow_->Item(0)->Caption() == L"Reading...";
      SendMenuKey(VK_LEFT);
      return true;
    });
  AddKeySteps(steps, {VK_UP, VK_RIGHT});
  AddWaitSteps(
      steps, 20, [&] { return slow_->Count() == 3 && Shown(slow_->Handle()); }, [&] { shown = Captions(slow_); });
  TimerScript script(std::move(steps));
  Track(script);
  EXPECT_TRUE(other_stayed) << "the submenu the user is in stays open";
  EXPECT_TRUE(slow_waits);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
  EXPECT_EQ(gate_->Calls.load(), 1) << "no second read";
  EXPECT_TRUE(ReadsFreed());
}

// A read that ended while the user was elsewhere belongs to that opening of
// the tray menu: once it has closed, the next opening reads the folder as it
// is by then, not the listing of the last one.
TEST_F(FolderRead, AResultLeftByTheLastOpeningIsDroppedAtTheNext) {
  std::vector<std::function<bool()>> steps;
  AddKeySteps(steps, {VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RIGHT});  // Slow reads, then into Other
  steps.push_back([&] {
    SetEvent(gate_->Release.get());  // stays set: later reads pass at once
    return true;
  });
  AddWaitSteps(
      steps, 20, [&] { return E().FolderReads().Finished(slow_->Command()); }, [] {});
  TimerScript script(std::move(steps));
  Track(script);
  ASSERT_TRUE(E().FolderReads().Finished(slow_->Command())) << "ended, not taken, when the menu closed";

  slow_dir_.MakeFile(L"d.txt");
  std::vector<std::wstring> shown;
  std::vector<std::function<bool()>> again;
  AddKeySteps(again, {VK_DOWN, VK_RIGHT});
  AddWaitSteps(
      again, 20, [&] { return Shown(slow_->Handle()) && slow_->Item(0)->Caption() != L"Reading..."; },
      [&] { shown = Captions(slow_); });
  TimerScript second(std::move(again));
  Track(second);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt", L"d.txt"}));
  EXPECT_EQ(gate_->Calls.load(), 2) << "read again";
  EXPECT_TRUE(ReadsFreed());
}

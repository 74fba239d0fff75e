// Folder submenus show their folder as it is at each opening, and as it
// changes while they are on screen: the tray menu tracked for real, driven by
// keys, on fixture folders changed between and during its openings, with the
// engine's reads counted through its reader.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "menu_fixture.h"

using namespace menutest;
using testsupport::SendMenuKey;
using testsupport::TempDir;

namespace {

using Strings = std::vector<std::wstring>;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool Shown(HMENU menu) {
  for (HWND p : testsupport::OpenPopupMenus())
    if (testsupport::PopupMenuHandle(p) == menu) return true;
  return false;
}

// The caption of the highlighted entry of menu's item, or empty.
std::wstring HighlightedCaption(ui::TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i)
    if (GetMenuState(item->Handle(), i, MF_BYPOSITION) & MF_HILITE) return item->Item(i)->Caption();
  return {};
}

bool Contains(const Strings& captions, const std::wstring& caption) {
  return std::find(captions.begin(), captions.end(), caption) != captions.end();
}

// Phases run inside the menu loop, on a timer of this thread: on each tick
// the current phase's condition is asked, and once it holds its action runs
// and the next phase begins. A phase that waits longer than its ticks ends
// the script (TimedOut) and closes the menu; the last phase's action closes
// the menu too.
class PhaseScript {
 public:
  struct Phase {
    std::function<bool()> ready;
    std::function<void()> action;
    int ticks = 100;
  };
  explicit PhaseScript(std::vector<Phase> phases) : phases_(std::move(phases)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, kTickMs, &PhaseScript::OnTimer);
  }
  ~PhaseScript() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  PhaseScript(const PhaseScript&) = delete;
  PhaseScript& operator=(const PhaseScript&) = delete;
  bool TimedOut() const { return timed_out_; }
  // How many phases ran their action.
  size_t Reached() const { return next_; }

 private:
  static constexpr UINT kTickMs = 100;
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    PhaseScript* self = current_;
    if (!self || self->next_ >= self->phases_.size()) return;
    Phase& phase = self->phases_[self->next_];
    if (!phase.ready || phase.ready()) {
      ++self->next_;
      self->waited_ = 0;
      if (phase.action) phase.action();
      if (self->next_ == self->phases_.size()) EndMenu();
    } else if (++self->waited_ > phase.ticks) {
      self->timed_out_ = true;
      self->next_ = self->phases_.size();
      EndMenu();
    }
  }
  static inline PhaseScript* current_ = nullptr;
  std::vector<Phase> phases_;
  size_t next_ = 0;
  int waited_ = 0;
  bool timed_out_ = false;
  UINT_PTR timer_ = 0;
};

// A phase that presses a key in the menu.
PhaseScript::Phase Key(UINT vk) {
  return {nullptr, [vk] { SendMenuKey(vk); }};
}

// Whether item's submenu is on screen filled: not its blank placeholder, not
// "Reading...".
bool FilledOnScreen(ui::TMenuItem* item) {
  if (!Shown(item->Handle()) || Unfilled(item)) return false;
  return !(item->Count() == 1 && item->Item(0)->Caption() == menutext::Reading);
}

}  // namespace

class FreshFolder : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    reads_ = std::make_shared<std::atomic<int>>(0);
    auto reads = reads_;
    E().FolderReads().Read = [reads](const TFolderReadRequest& request, TFolderReadResult& out) {
      ++*reads;
      return ReadFolderChildren(request, out);
    };
  }
  // Tracks the tray menu while the script runs; false when a phase waited
  // in vain.
  // With as_tray_menu the engine tracks it as the tray menu (its context
  // menus then keep it open).
  bool Track(std::vector<PhaseScript::Phase> phases, bool as_tray_menu = false) {
    PhaseScript script(std::move(phases));
    SetForegroundWindow(host_->Handle());
    if (as_tray_menu)
      E().TrackTrayMenu(40, 40);
    else
      host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
    return !script.TimedOut();
  }
  // Opens the tray menu, goes down to the first item and into its submenu,
  // waits for it to be filled on screen and gives back its captions.
  Strings OpenFirst(ui::TMenuItem* item) {
    Strings captions;
    EXPECT_TRUE(Track(
        {Key(VK_DOWN), Key(VK_RIGHT), {[=] { return FilledOnScreen(item); }, [&] { captions = Captions(item); }}}));
    return captions;
  }
  int Reads() const { return reads_->load(); }

  std::shared_ptr<std::atomic<int>> reads_;
};

// Made, deleted and renamed between two openings: the second shows the
// folder as it is, read once more; unchanged, it is not read again and keeps
// its items.
TEST_F(FreshFolder, SecondOpeningShowsTheFolderAsItIsNow) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> change;
    Strings expected;
  };
  const Case cases[] = {
      {"deleted", [](TempDir& d) { DeleteFileW((d / L"beta.txt").c_str()); }, {L"alpha.txt"}},
      {"made", [](TempDir& d) { d.MakeFile(L"gamma new.txt"); }, {L"alpha.txt", L"beta.txt", L"gamma new.txt"}},
      {"renamed",
       [](TempDir& d) { MoveFileW((d / L"beta.txt").c_str(), (d / L"delta.txt").c_str()); },
       {L"alpha.txt", L"delta.txt"}},
      {"deleted and made",
       [](TempDir& d) {
         DeleteFileW((d / L"beta.txt").c_str());
         d.MakeFile(L"gamma new.txt");
       },
       {L"alpha.txt", L"gamma new.txt"}},
      {"a subfolder made", [](TempDir& d) { d.MakeDir(L"sub"); }, {L"sub", L"alpha.txt", L"beta.txt"}},
      {"unchanged", [](TempDir&) {}, {L"alpha.txt", L"beta.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TempDir dir;
    dir.MakeFile(L"alpha.txt");
    dir.MakeFile(L"beta.txt");
    TFolderItem* f = AddFolder(dir.Path());
    E().MakeOwnerDrawn(host_->M->Items());
    ASSERT_EQ(OpenFirst(f), (Strings{L"alpha.txt", L"beta.txt"}));
    ASSERT_EQ(Reads(), 1);
    ui::TMenuItem* first_item = f->Item(0);

    c.change(dir);
    const bool changed = std::string(c.name) != "unchanged";
    EXPECT_EQ(OpenFirst(f), c.expected);
    EXPECT_EQ(Reads(), changed ? 2 : 1) << "read again only when changed";
    if (!changed) EXPECT_EQ(f->Item(0), first_item) << "the same items";
    EXPECT_FALSE(E().FolderReads().Has(f->Command()));
  }
}

// A folder that cannot tell whether it changed (Control Panel has no
// file-system path) is read again at the next opening of the tray menu, but
// not when its submenu is reopened within one opening; a file-system folder
// that did not change is read at neither.
TEST_F(FreshFolder, FolderThatCannotTellIsReadAgainAtTheNextOpening) {
  struct Case {
    const char* name;
    bool virtual_folder;
    int reads_after_reopening;  // the submenu closed and opened again in the same opening
    int reads_after_next_opening;
  };
  const Case cases[] = {
      {"Control Panel", true, 1, 2},
      {"unchanged file-system folder", false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TempDir dir;
    dir.MakeFile(L"one.txt");
    TFolderItem* f = nullptr;
    if (c.virtual_folder) {
      ITEMIDLIST* controls = nullptr;
      ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, &controls), S_OK);
      auto item = std::make_unique<TFolderItem>(L"Control Panel");
      item->ItemIdList = MakeShared(UniquePidl(controls));
      item->Add(PlaceholderItem());
      ui::TMenuItem* root = host_->M->Items();
      f = static_cast<TFolderItem*>(root->Insert(host_->Separator->MenuIndex(), std::move(item)));
    } else {
      f = AddFolder(dir.Path());
    }
    E().MakeOwnerDrawn(host_->M->Items());

    int reads_reopened = -1;
    ASSERT_TRUE(Track({
        Key(VK_DOWN),
        Key(VK_RIGHT),
        {[=] { return FilledOnScreen(f); }, [] { SendMenuKey(VK_LEFT); }},
        {[=] { return !Shown(f->Handle()); }, [] { SendMenuKey(VK_RIGHT); }},
        {[=] { return FilledOnScreen(f); }, [&] { reads_reopened = Reads(); }},
    }));
    const Strings first = Captions(f);
    EXPECT_EQ(reads_reopened, c.reads_after_reopening);

    const Strings second = OpenFirst(f);
    EXPECT_EQ(Reads(), c.reads_after_next_opening);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(second.empty());
  }
}

// A continuation of a folder changed since its walk never shows an entry that
// has gone, whether or not it was opened before the change.
TEST_F(FreshFolder, ContinuationOfAChangedFolderShowsNoDeletedEntry) {
  for (const bool opened_before : {false, true}) {
    SCOPED_TRACE(opened_before ? "continuation opened before" : "continuation not opened before");
    TearDown();
    SetUp();
    TempDir dir;
    for (int i = 1; i <= 40; ++i) dir.MakeFile(Numbered(L"file", i, L".txt"));
    TFolderItem* f = AddFolder(dir.Path());
    E().InitMenuPopup(host_->M->Handle());  // an opening of the tray menu
    E().FillFolderMenu(f);
    auto* more = dynamic_cast<TContinuationItem*>(f->Item(f->Count() - 1));
    ASSERT_NE(more, nullptr);
    if (opened_before) {
      E().FillFolderMenu(more);
      ASSERT_TRUE(Contains(Captions(more), L"file035.txt"));
    }

    ASSERT_TRUE(DeleteFileW((dir / L"file035.txt").c_str()));
    E().InitMenuPopup(host_->M->Handle());  // the next opening
    E().FillFolderMenu(f);
    more = dynamic_cast<TContinuationItem*>(f->Item(f->Count() - 1));
    ASSERT_NE(more, nullptr);
    E().FillFolderMenu(more);
    const Strings shown = Captions(more);
    EXPECT_FALSE(Contains(shown, L"file035.txt"));
    EXPECT_TRUE(Contains(shown, L"file034.txt"));
    EXPECT_TRUE(Contains(shown, L"file036.txt"));
    EXPECT_TRUE(Contains(shown, L"file040.txt"));
    EXPECT_EQ(Reads(), 2);
  }
}

// While a folder's submenu is on screen, a file made or deleted there shows
// in it without a key of the user, and the entry that was highlighted is
// highlighted again.
TEST_F(FreshFolder, ChangeWhileOnScreenShowsInPlaceKeepingTheHighlight) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> change;
    Strings expected;
  };
  const Case cases[] = {
      {"made before the highlight",
       [](TempDir& d) { d.MakeFile(L"aaa.txt"); },
       {L"aaa.txt", L"alpha.txt", L"beta.txt", L"gamma.txt"}},
      {"deleted after the highlight",
       [](TempDir& d) { DeleteFileW((d / L"gamma.txt").c_str()); },
       {L"alpha.txt", L"beta.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TempDir dir;
    for (const wchar_t* name : {L"alpha.txt", L"beta.txt", L"gamma.txt"}) dir.MakeFile(name);
    TFolderItem* f = AddFolder(dir.Path());
    E().MakeOwnerDrawn(host_->M->Items());

    std::wstring highlighted_before, highlighted_after;
    Strings shown;
    bool on_screen = false;
    const bool done = Track({
        Key(VK_DOWN),
        Key(VK_RIGHT),
        {[=] { return FilledOnScreen(f) && HighlightedCaption(f) == L"alpha.txt"; }, [] { SendMenuKey(VK_DOWN); }},
        {[=] { return HighlightedCaption(f) == L"beta.txt"; },
         [&] {
           highlighted_before = HighlightedCaption(f);
           c.change(dir);
         }},
        {[&] { return FilledOnScreen(f) && Captions(f) == c.expected && HighlightedCaption(f) == L"beta.txt"; },
         [&] {
           shown = Captions(f);
           on_screen = FilledOnScreen(f);
           highlighted_after = HighlightedCaption(f);
         }},
    });
    EXPECT_TRUE(done) << "shown: " << shown.size() << " highlighted: " << ui::ToUtf8(HighlightedCaption(f));

    EXPECT_EQ(highlighted_before, L"beta.txt");
    EXPECT_EQ(shown, c.expected) << "the change shows while the submenu is open";
    EXPECT_TRUE(on_screen);
    EXPECT_EQ(highlighted_after, L"beta.txt") << "the same entry highlighted";
    EXPECT_GE(E().Filler().Refreshes(), 1);
    EXPECT_EQ(Reads(), 2) << "the refill is a read of its own";
  }
}

// Thousands of files made and deleted while the submenu is open cost at most
// one refresh per coalescing period, and the submenu ends up showing the
// folder as it is.
TEST_F(FreshFolder, StormOfChangesGivesFewRefreshes) {
  TempDir dir;
  dir.MakeFile(L"alpha.txt");
  TFolderItem* f = AddFolder(dir.Path());
  E().MakeOwnerDrawn(host_->M->Items());
  const std::wstring path = dir.Path();
  std::thread storm;
  double started = 0, seen = 0;
  std::atomic<bool> storm_done{false};
  Strings shown;
  const bool done = Track({
      Key(VK_DOWN),
      Key(VK_RIGHT),
      {[=] { return FilledOnScreen(f); },
       [&] {
         started = NowMs();
         storm = std::thread([path, &storm_done] {
           for (int i = 0; i < 2000; ++i) {
             const std::wstring name = path + L"\\storm" + std::to_wstring(i) + L".tmp";
             HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
             DeleteFileW(name.c_str());
           }
           HANDLE h =
               CreateFileW((path + L"\\omega.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
           if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
           storm_done = true;
         });
       }},
      {[&] {
         return storm_done && FilledOnScreen(f) && Captions(f) == Strings{L"alpha.txt", L"omega.txt"};
       },
       [&] {
         seen = NowMs();
         shown = Captions(f);
       },
       600},
  });
  if (storm.joinable()) storm.join();
  EXPECT_TRUE(done);

  EXPECT_EQ(shown, (Strings{L"alpha.txt", L"omega.txt"})) << "the submenu ends as the folder is";
  const int refreshes = E().Filler().Refreshes();
  const int bound = static_cast<int>((seen - started) / TOpenFolderWatches::kPeriodMs) + 2;
  EXPECT_GE(refreshes, 1);
  EXPECT_LE(refreshes, bound) << "over " << (seen - started) << " ms";
}

// The watches follow the submenus on screen: one for an open folder submenu,
// none once the tray menu has closed.
TEST_F(FreshFolder, WatchesOnlyTheFoldersOnScreen) {
  TempDir dir, other;
  dir.MakeFile(L"alpha.txt");
  other.MakeFile(L"other.txt");
  TFolderItem* f = AddFolder(dir.Path());
  TFolderItem* g = AddFolder(other.Path());
  E().MakeOwnerDrawn(host_->M->Items());
  bool watched_open = false, other_unwatched = false, dropped_after_close = false;
  const bool done = Track({
      Key(VK_DOWN),
      Key(VK_RIGHT),
      {[=] { return FilledOnScreen(f); },
       [&] {
         watched_open = E().Filler().Watches().Watching(f->Command());
         other_unwatched = !E().Filler().Watches().Watching(g->Command());
         SendMenuKey(VK_LEFT);
       }},
      {[&] { return !Shown(f->Handle()) && !E().Filler().Watches().Watching(f->Command()); },
       [&] { dropped_after_close = true; }},
  });
  EXPECT_TRUE(done);
  EXPECT_TRUE(watched_open);
  EXPECT_TRUE(other_unwatched) << "a folder never opened is not watched";
  EXPECT_TRUE(dropped_after_close) << "the watch goes when its submenu closes";
}

// A change seen while an item's context menu is open over the submenu waits
// for it to close: nothing under the context menu changes. (Under Wine the
// tray menu's loop ends with the context menu's, so what follows is the next
// opening, which shows the folder as it is.)
TEST_F(FreshFolder, ChangeWaitsForAnItemsContextMenuToClose) {
  TempDir dir;
  dir.MakeFile(L"alpha.txt");
  dir.MakeFile(L"beta.txt");
  TFolderItem* f = AddFolder(dir.Path());
  E().MakeOwnerDrawn(host_->M->Items());
  TOpenFolderWatches& watches = E().Filler().Watches();
  int ticks_at_change = 0, refreshes_during = -1;
  bool changed_during = false, context_menu_shown = false;
  Strings during;
  const bool done = Track(
      {
          Key(VK_DOWN),
          Key(VK_RIGHT),
          {[=] { return FilledOnScreen(f) && E().SelectedMenuItem() == f->Item(0); },
           // Returns once the context menu has closed; the phases after it
           // run inside its loop meanwhile.
           [&] { SendMessageW(host_->Handle(), WM_RBUTTONDOWN, 0, 0); }},
          {[] { return testsupport::OpenPopupMenus().size() == 3; },
           [&] {
             context_menu_shown = true;
             dir.MakeFile(L"gamma.txt");
           }},
          {[&] { return watches.Changed(f->Command()); }, [&] { ticks_at_change = watches.Ticks(); }},
          // Two ticks of the watches with the change seen.
          {[&] { return watches.Ticks() >= ticks_at_change + 2; },
           [&] {
             during = Captions(f);
             refreshes_during = E().Filler().Refreshes();
             changed_during = watches.Changed(f->Command());
             SendMenuKey(VK_ESCAPE);
           }},
      },
      true);
  EXPECT_TRUE(done);
  EXPECT_TRUE(context_menu_shown);
  EXPECT_EQ(during, (Strings{L"alpha.txt", L"beta.txt"})) << "nothing changes under the context menu";
  EXPECT_EQ(refreshes_during, 0);
  EXPECT_TRUE(changed_during) << "the change waits";
  EXPECT_EQ(OpenFirst(f), (Strings{L"alpha.txt", L"beta.txt", L"gamma.txt"}));
}

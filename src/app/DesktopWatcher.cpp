#include "app/DesktopWatcher.h"

#include <shlobj.h>

#include "menu/TrayMenu.h"
#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Handles.h"

namespace {

struct ShellNotifyTraits {
  using Type = ULONG;
  static constexpr bool Counted = false;
  // SHChangeNotifyRegister returns 0 on failure, so a failed registration reads as none.
  static ULONG Invalid() { return 0; }
  static void Close(ULONG id) { SHChangeNotifyDeregister(id); }
};
using UniqueShellNotify = ui::UniqueHandle<ShellNotifyTraits>;

struct ShellNotifyLockTraits {
  using Type = HANDLE;
  static constexpr bool Counted = false;
  static HANDLE Invalid() { return nullptr; }
  // Unlocking frees the notification's memory, so the lists from SHChangeNotification_Lock are
  // valid only while this handle lives.
  static void Close(HANDLE h) { SHChangeNotification_Unlock(h); }
};
using UniqueShellNotifyLock = ui::UniqueHandle<ShellNotifyLockTraits>;

// Items and drives coming, going or being renamed; changes to a file's contents or attributes are
// not asked for.
constexpr LONG kEvents = SHCNE_CREATE | SHCNE_DELETE | SHCNE_MKDIR | SHCNE_RMDIR | SHCNE_RENAMEITEM |
                         SHCNE_RENAMEFOLDER | SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED | SHCNE_MEDIAINSERTED |
                         SHCNE_MEDIAREMOVED | SHCNE_UPDATEDIR;
// Events about drives change My Computer's part of the top level whatever
// their lists say.
constexpr LONG kDriveEvents = SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED | SHCNE_MEDIAINSERTED | SHCNE_MEDIAREMOVED;

std::wstring FolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  std::wstring s = path;
  while (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return s;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool IsEmptyList(const ITEMIDLIST* p) { return p->mkid.cb == 0; }

// Call only on a list that is not empty: the terminator's size is 0, so the step would stay where
// it is.
const ITEMIDLIST* NextItem(const ITEMIDLIST* p) {
  return reinterpret_cast<const ITEMIDLIST*>(reinterpret_cast<const BYTE*>(p) + p->mkid.cb);
}

// The change a notification message carries (SHCNRF_NewDelivery): wParam is
// its shared memory, lParam the sender's process; locked for reading (the
// lock, once gone, frees the memory). pidls and event are the change's.
UniqueShellNotifyLock LockNotification(WPARAM wp, LPARAM lp, PIDLIST_ABSOLUTE*& pidls, LONG& event) {
  return UniqueShellNotifyLock(
      SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wp), static_cast<DWORD>(lp), &pidls, &event));
}

}  // namespace

// What the window's message handler and a rebuild waiting for the menu to
// close reach: they hold a copy, so one that comes after the watcher is gone
// finds owner null.
struct TDesktopWatcher::Shared {
  TDesktopWatcher* owner = nullptr;
  UniqueShellNotify registration;
  UniquePidl drives;  // My Computer
};

TDesktopWatcher::TDesktopWatcher(ui::TForm& form, TTrayMenu& menu)
    : form_(form), menu_(menu), shared_(std::make_shared<Shared>()), coalesce_timer_(nullptr, kCoalesceMs) {
  shared_->owner = this;
  coalesce_timer_.OnTimer = [this](ui::TTimer*) { CoalesceTick(); };
  form_.SetMessageHandler(kNotifyMessage, [shared = shared_](ui::TMessage& m) {
    if (shared->owner) {
      shared->owner->Notified(m.WParam, m.LParam);
      return;
    }
    // Gone: the notification's memory is still freed.
    PIDLIST_ABSOLUTE* pidls = nullptr;
    LONG event = 0;
    UniqueShellNotifyLock lock = LockNotification(m.WParam, m.LParam, pidls, event);
  });
}

// Stop comes first because it needs the shared state; with owner null, a message or rebuild still
// under way no longer reaches this object.
TDesktopWatcher::~TDesktopWatcher() {
  Stop();
  shared_->owner = nullptr;
}

void TDesktopWatcher::Start() {
  // Makes Start repeatable: the old registration and folder watchers go before new ones are made.
  Stop();
  desktop_dirs_.clear();
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY}) {
    std::wstring dir = FolderPath(csidl);
    bool known = false;
    // Both identifiers can resolve to one directory, which then gets a single watcher.
    for (const auto& d : desktop_dirs_) known = known || SamePath(d, dir);
    if (!dir.empty() && !known) desktop_dirs_.push_back(dir);
  }

  // The Desktop recursively: a shell that reports a new desktop folder by
  // its file-system list reports it as a grandchild of My Computer, which
  // only a recursive registration hears. TouchesTopLevel keeps the rest out.
  UniquePidl desktop;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop.put());
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, shared_->drives.put());
  std::vector<SHChangeNotifyEntry> entries;
  // The entries borrow these lists, which must stay alive until the registration call returns.
  if (desktop) entries.push_back({desktop.get(), TRUE});
  if (shared_->drives) entries.push_back({shared_->drives.get(), FALSE});
  // SHCNRF_NewDelivery makes each message carry a handle and a process ID, which is why the
  // handler has to lock it to reach the lists.
  if (!entries.empty())
    shared_->registration.reset(
        SHChangeNotifyRegister(form_.Handle(), SHCNRF_ShellLevel | SHCNRF_InterruptLevel | SHCNRF_NewDelivery, kEvents,
                               kNotifyMessage, static_cast<int>(entries.size()), entries.data()));

  // An event that both sources report costs nothing extra, since Changed folds them together.
  for (const auto& dir : desktop_dirs_) {
    auto watcher = std::make_unique<ui::TFolderWatcher>(ui::TFolderWatch{
        [dir] { return dir; }, ui::TNotifyFilter{ui::TFileChangeKind::DirName, ui::TFileChangeKind::FileName}, false,
        false, kRetryIntervalMs});
    watcher->OnChange = [this] { Changed(); };
    watcher->Start();
    folder_watchers_.push_back(std::move(watcher));
  }
}

// Also drops a change still waiting on the timer. A rebuild already handed to the menu is not
// withdrawn and runs if the watcher still exists.
void TDesktopWatcher::Stop() {
  shared_->registration.reset();
  for (auto& watcher : folder_watchers_) watcher->Stop();
  folder_watchers_.clear();
  coalesce_timer_.SetEnabled(false);
}

bool TDesktopWatcher::Registered() const { return static_cast<bool>(shared_->registration); }

std::vector<std::wstring> TDesktopWatcher::WatchedFolders() const {
  std::vector<std::wstring> dirs;
  for (const auto& watcher : folder_watchers_)
    if (watcher->Current()) dirs.push_back(watcher->Current()->Directory());
  return dirs;
}

void TDesktopWatcher::Notified(WPARAM wp, LPARAM lp) {
  PIDLIST_ABSOLUTE* pidls = nullptr;
  LONG event = 0;
  UniqueShellNotifyLock lock = LockNotification(wp, lp, pidls, event);
  if (!lock || !shared_->registration) return;
  bool touches = (event & kDriveEvents) != 0;
  for (int i = 0; i < 2 && !touches && pidls; ++i)
    if (pidls[i]) touches = TouchesTopLevel(pidls[i]);
  if (touches) Changed();
}

// The Desktop or My Computer themselves, their direct children, and the
// items of the Desktop's file-system folders (and those folders).
bool TDesktopWatcher::TouchesTopLevel(const ITEMIDLIST* pidl) const {
  // An empty list is the Desktop itself and a single item its direct child. The order matters, as
  // NextItem needs a list that is not empty.
  if (IsEmptyList(pidl) || IsEmptyList(NextItem(pidl))) return true;
  // TRUE limits this to immediate children: drive C: counts, a folder inside it does not.
  if (const ITEMIDLIST* drives = shared_->drives.get())
    if (ILIsEqual(drives, pidl) || ILIsParent(drives, pidl, TRUE)) return true;
  wchar_t path[MAX_PATH] = {};
  // An item without a file-system path cannot lie in the Desktop directories.
  if (!SHGetPathFromIDListW(pidl, path)) return false;
  std::wstring item = path;
  size_t slash = item.find_last_of(L'\\');
  // With D:\\Desk watched, D:\\Desk\\a.txt has a matching parent, but D:\\Desk\\sub\\b.txt has
  // D:\\Desk\\sub and is left out.
  std::wstring parent = slash == std::wstring::npos ? std::wstring() : item.substr(0, slash);
  for (const auto& dir : desktop_dirs_)
    if (SamePath(item, dir) || SamePath(parent, dir)) return true;
  return false;
}

// A running timer is not restarted, so a steady stream of events cannot keep putting the rebuild
// off.
void TDesktopWatcher::Changed() {
  if (!coalesce_timer_.Enabled()) coalesce_timer_.SetEnabled(true);
}

void TDesktopWatcher::CoalesceTick() {
  coalesce_timer_.SetEnabled(false);
  if (rebuild_pending_) return;  // already waiting for the tray menu to close
  // Set before the hand-over, so that a callback run at once would still leave it cleared.
  rebuild_pending_ = true;
  menu_.DeferUntilMenuClosed([shared = shared_] {
    if (shared->owner) shared->owner->RebuildNow();
  });
}

void TDesktopWatcher::RebuildNow() {
  // Cleared before building, so a change during the build can ask for another and an exception
  // cannot block later ones.
  rebuild_pending_ = false;
  ++rebuilds_;
  try {
    menu_.BuildRootMenu();
  } catch (const std::exception& e) {
    ui::Application().HandleException(e);
  }
}

// Folder reads on worker threads (menu/FolderReader.h explains the hand-over
// and the lifetimes).
#include "menu/FolderReader.h"

#include <process.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>

#include "shell/ShellRoutines.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Errors.h"
#include "ui/Menu.h"

namespace {

const wchar_t kReaderClass[] = L"PathwickFolderReader";
const UINT kReadEnded = WM_APP + 0x72;
// A read's limit timer has its id; its recheck timer the id with this bit.
const UINT_PTR kRecheckBit = UINT_PTR(1) << 30;

std::atomic<long> live_reads{0};

bool IsEmptyList(const ITEMIDLIST* list) { return !list || list->mkid.cb == 0; }

}  // namespace

// What a worker and the user-interface thread share. The worker writes the
// result once, under the lock, and only while the read is not abandoned; the
// user-interface thread reads it only once done is signalled.
struct TFolderRead {
  explicit TFolderRead(size_t key_batch) : KeyHelp(key_batch) { ++live_reads; }
  ~TFolderRead() { --live_reads; }
  TFolderRead(const TFolderRead&) = delete;
  TFolderRead& operator=(const TFolderRead&) = delete;

  UINT_PTR Id = 0;
  UniquePidl Absolute;
  TFolderBinding Binding;
  DWORD ExtraFlags = 0;
  bool WithFiles = true;
  NameOrder Order = NameOrder::Locale;
  size_t ShownFolders = 0;
  std::shared_ptr<TShownFolderAnswers> Answers;  // set for answers alone (AnswerFolders)
  TFolderReadFn Read;
  TSortKeyHelp KeyHelp;
  HWND Window = nullptr;
  ui::UniqueKernelHandle Done;  // manual reset

  std::mutex Lock;
  bool Abandoned = false;
  HRESULT Status = E_PENDING;
  TFolderReadResult Result;

  // User-interface thread only.
  bool TimedOut = false;
};

namespace {

// The worker's object of the folder a request names: made from the caller's
// description, else bound from the desktop (out_binding then describes it);
// path is the folder's file-system path, or empty.
HRESULT MakeRequestFolder(const TFolderReadRequest& request, ui::ComPtr<IShellFolder>& folder, std::wstring& name,
                          TFolderBinding& out_binding, wchar_t (&path)[MAX_PATH]) {
  const ITEMIDLIST* absolute = request.Absolute;
  // A folder that hangs stops this worker in a lookup that holds up no
  // other thread, before its bind or its listing could (see ProbeFolder).
  if (IsEmptyList(absolute) || !SHGetPathFromIDListW(absolute, path)) path[0] = 0;
  if (path[0]) ProbeFolder(path);
  // A described object that cannot be made here is bound as any other.
  if (request.Binding && *request.Binding && SUCCEEDED(request.Binding->Make(absolute, folder, &name))) return S_OK;
  ui::ComPtr<IShellFolder> desktop;
  HRESULT hr = SHGetDesktopFolder(desktop.GetAddressOf());
  if (FAILED(hr) || !desktop) return FAILED(hr) ? hr : E_FAIL;
  if (IsEmptyList(absolute)) {
    folder = desktop;
  } else {
    hr = desktop->BindToObject(absolute, nullptr, IID_PPV_ARGS(folder.GetAddressOf()));
    if (FAILED(hr) || !folder) return FAILED(hr) ? hr : E_FAIL;
  }
  out_binding = TFolderBinding::Of(folder.Get(), absolute);
  return S_OK;
}

}  // namespace

HRESULT ReadFolderChildren(const TFolderReadRequest& request, TFolderReadResult& out) {
  const ITEMIDLIST* absolute = request.Absolute;
  ui::ComPtr<IShellFolder> folder;
  TWalkAid aid;
  aid.KeyHelp = request.KeyHelp;
  wchar_t path[MAX_PATH] = {};
  if (HRESULT made = MakeRequestFolder(request, folder, aid.FolderName, out.Binding, path); FAILED(made)) return made;
  const HRESULT hr =
      out.Children.Walk(folder.Get(), absolute, request.ExtraFlags, request.WithFiles, request.Order, aid);
  if (FAILED(hr) || !request.Answers || request.ShownFolders == 0) return hr;
  // What the shown child folders need of the shell, for the answers after
  // the hand-over; the listing alone tells which of them are plain.
  std::vector<std::pair<size_t, const ITEMIDLIST*>> asked;
  const size_t shown = std::min(request.ShownFolders, out.Children.FolderCount());
  UniquePidl learn_from, learn_from_child;
  bool plain_shown = false;
  for (size_t i = 0; i < shown; ++i) {
    const TFolderChild& child = out.Children.Folder(i);
    ShellObjectPtr object = out.Children.MakeObject(folder.Get(), child);
    if (!IsPlainListedFolder(folder.Get(), absolute, *object)) {
      asked.emplace_back(i, out.Children.IdList(child));
    } else if (!plain_shown) {
      plain_shown = true;
      learn_from_child = ConcatItemIdLists(absolute, out.Children.IdList(child));
    }
  }
  if (plain_shown && !PlainFolderIconsKnown()) {
    // The plain folders' icons, from the folder read when it is one itself
    // (it has been listed: asking it costs no child a look inside).
    const DWORD attrs = path[0] ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) && !PathIsRootW(path))
      learn_from = ConcatItemIdLists(nullptr, absolute);
    else
      learn_from = std::move(learn_from_child);
  }
  request.Answers->Ask(folder, absolute, std::move(asked), std::move(learn_from));
  return hr;
}

TShownFolderAnswers::~TShownFolderAnswers() = default;

void TShownFolderAnswers::Ask(const ui::ComPtr<IShellFolder>& folder, const ITEMIDLIST* folder_list,
                              std::vector<std::pair<size_t, const ITEMIDLIST*>> children, UniquePidl learn_from) {
  std::lock_guard<std::mutex> lock(lock_);
  if (children.empty() && !learn_from) return;
  folder_ = folder;
  folder_list_ = ConcatItemIdLists(nullptr, folder_list);
  for (const auto& [place, list] : children) {
    places_.push_back(place);
    lists_.push_back(ConcatItemIdLists(nullptr, list));
  }
  answers_.resize(places_.size());
  learn_from_ = std::move(learn_from);
  learning_ = static_cast<bool>(learn_from_);
}

bool TShownFolderAnswers::HasWork() {
  std::lock_guard<std::mutex> lock(lock_);
  return folder_ && !ended_;
}

void TShownFolderAnswers::AnswerAll() {
  ui::ComPtr<IShellFolder> folder;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (ended_) return;
    folder = std::move(folder_);
  }
  // The icons first: every plain folder shown waits for them.
  if (folder && learn_from_) LearnPlainFolderIcons(learn_from_.get());
  {
    std::lock_guard<std::mutex> lock(lock_);
    learning_ = false;
  }
  changed_.notify_all();
  for (size_t i = 0; folder && i < lists_.size(); ++i) {
    auto answer = std::make_unique<TShownFolderAnswer>();
    if (lists_[i]) AnswerShownFolder(folder.Get(), folder_list_.get(), lists_[i].get(), *answer);
    {
      std::lock_guard<std::mutex> lock(lock_);
      answers_[i] = std::move(answer);
      answered_ = i + 1;
    }
    changed_.notify_all();
  }
  folder.Reset();
  {
    std::lock_guard<std::mutex> lock(lock_);
    ended_ = true;
  }
  changed_.notify_all();
}

namespace {

// Waits on changed under lock until done() or the tick count reaches deadline.
template <typename Done>
void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, ULONGLONG deadline, Done done) {
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    changed.wait_for(lock, std::chrono::milliseconds(deadline - now));
  }
}

}  // namespace

const TShownFolderAnswer* TShownFolderAnswers::Wait(size_t place, ULONGLONG deadline) {
  std::unique_lock<std::mutex> lock(lock_);
  const auto it = std::find(places_.begin(), places_.end(), place);
  if (it == places_.end()) return nullptr;
  const size_t index = static_cast<size_t>(it - places_.begin());
  WaitUntil(changed_, lock, deadline, [&] { return answered_ > index || ended_; });
  return answers_[index].get();
}

bool TShownFolderAnswers::WaitPlainIcons(ULONGLONG deadline) {
  {
    std::unique_lock<std::mutex> lock(lock_);
    WaitUntil(changed_, lock, deadline, [&] { return !learning_ || ended_; });
  }
  return PlainFolderIconsKnown();
}

namespace {

// A worker, one thread: it runs a read, then waits up to WorkerIdleMs for the
// next one before it ends.
struct TWorker {
  ui::UniqueKernelHandle Wake;        // auto reset: Next has been set
  std::shared_ptr<TFolderRead> Next;  // under the pool's lock
};

// The workers waiting for a read. Never destroyed: a worker may still wait
// while the process runs its exit, after every static object has gone.
struct TWorkerPool {
  std::mutex Lock;
  std::vector<std::shared_ptr<TWorker>> Idle;
};

TWorkerPool& Pool() {
  static auto* pool = new TWorkerPool;
  return *pool;
}

// Runs one read and hands its end over, unless it has been abandoned. The
// worker is back among the idle ones before the hand-over, so that a read
// started as soon as this one has ended finds it; false when it could not be
// put back (no memory), and it is to end.
bool RunRead(const std::shared_ptr<TWorker>& worker, TFolderRead& read) {
  HRESULT status = E_UNEXPECTED;
  TFolderReadResult result;
  std::shared_ptr<TShownFolderAnswers> answers;
  try {
    answers = read.Answers;
    if (!answers && read.ShownFolders > 0) answers = std::make_shared<TShownFolderAnswers>();
    result.Answers = answers;
    TFolderReadRequest request;
    request.Absolute = read.Absolute.get();
    request.Binding = read.Binding ? &read.Binding : nullptr;
    request.ExtraFlags = read.ExtraFlags;
    request.WithFiles = read.WithFiles;
    request.Order = read.Order;
    request.KeyHelp = &read.KeyHelp;
    request.ShownFolders = read.ShownFolders;
    request.Answers = answers.get();
    status = read.Read ? read.Read(request, result) : E_FAIL;
  } catch (...) {
    // Nobody to tell on this thread: the read fails with this code.
    status = E_UNEXPECTED;
  }
  // A worker still to answer for child folders (any of which may hang) is
  // not idle until it has.
  const bool answering = answers && answers->HasWork();
  auto back_to_idle = [&worker] {
    try {
      std::lock_guard<std::mutex> lock(Pool().Lock);
      Pool().Idle.push_back(worker);
    } catch (...) {
      return false;
    }
    return true;
  };
  bool idle = answering || back_to_idle();
  bool abandoned = true;
  {
    std::lock_guard<std::mutex> lock(read.Lock);
    if (!read.Abandoned) {
      abandoned = false;
      read.Status = status;
      read.Result = std::move(result);
      SetEvent(read.Done.get());
      PostMessageW(read.Window, kReadEnded, read.Id, 0);
    }
  }
  if (!answering) return idle;
  try {
    if (!abandoned) answers->AnswerAll();
  } catch (...) {
    // What is left unanswered shows as plain folders.
  }
  answers.reset();
  return back_to_idle();
}

// The next read given to worker, or none when it has waited WorkerIdleMs
// (it is then no longer among the idle ones).
std::shared_ptr<TFolderRead> NextRead(const std::shared_ptr<TWorker>& worker) {
  const ULONGLONG since = GetTickCount64();
  for (;;) {
    const ULONGLONG waited = GetTickCount64() - since;
    const DWORD idle_ms = TFolderReads::WorkerIdleMs.load();
    const DWORD left = waited < idle_ms ? static_cast<DWORD>(idle_ms - waited) : 0;
    // The worker's apartment is single-threaded: while it waits it handles
    // the messages of whatever window the shell made on its thread, whose
    // senders would otherwise wait as long.
    HANDLE wake = worker->Wake.get();
    DWORD index = 0;
    const bool woken = CoWaitForMultipleHandles(0, left, 1, &wake, &index) == S_OK;
    std::lock_guard<std::mutex> lock(Pool().Lock);
    if (worker->Next) return std::move(worker->Next);
    // A wake without a read is one left over from a read taken at the end
    // of an earlier wait: wait on for the rest of the time.
    if (woken && left > 0) continue;
    auto& idle = Pool().Idle;
    idle.erase(std::remove(idle.begin(), idle.end(), worker), idle.end());
    return nullptr;
  }
}

unsigned __stdcall WorkerThread(void* param) {
  // The worker's own share of itself, handed over by Start with its first
  // read in Next.
  std::unique_ptr<std::shared_ptr<TWorker>> holder(static_cast<std::shared_ptr<TWorker>*>(param));
  std::shared_ptr<TWorker> worker = std::move(*holder);
  holder.reset();
  ui::ComInit com;
  std::shared_ptr<TFolderRead> read;
  {
    std::lock_guard<std::mutex> lock(Pool().Lock);
    read = std::move(worker->Next);
  }
  while (read) {
    const bool idle = RunRead(worker, *read);
    read.reset();  // the worker's share of the read goes with its end
    if (!idle) break;
    read = NextRead(worker);
  }
  return 0;
}

void Abandon(TFolderRead& read) {
  std::lock_guard<std::mutex> lock(read.Lock);
  read.Abandoned = true;
}

}  // namespace

TFolderReads::TFolderReads() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TFolderReads::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kReaderClass;
    return RegisterClassW(&wc);
  }();
  (void)atom;
  window_.reset(
      CreateWindowExW(0, kReaderClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!window_) throw ui::Error(L"Cannot create the folder reader's window: " + ui::SysErrorMessage(GetLastError()));
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  observer_id_ = ui::TMenuItem::AddDestroyObserver([this](ui::TMenuItem* dying) { Forget(dying->Command()); });
}

TFolderReads::~TFolderReads() {
  ui::TMenuItem::RemoveDestroyObserver(observer_id_);
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  for (auto& [key, read] : reads_) Abandon(*read);
  reads_.clear();
}

long TFolderReads::Live() { return live_reads.load(); }

std::atomic<DWORD> TFolderReads::WorkerIdleMs{5000};

void TFolderReads::Hand(const std::shared_ptr<TFolderRead>& read) {
  std::shared_ptr<TWorker> idle;
  {
    std::lock_guard<std::mutex> lock(Pool().Lock);
    auto& workers = Pool().Idle;
    // The worker idle the shortest time: the others may end meanwhile.
    if (!workers.empty()) {
      idle = std::move(workers.back());
      workers.pop_back();
      idle->Next = read;
    }
  }
  if (idle) {
    SetEvent(idle->Wake.get());
    return;
  }
  auto worker = std::make_shared<TWorker>();
  worker->Wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!worker->Wake) throw ui::Error(L"Cannot start the folder read: " + ui::SysErrorMessage(GetLastError()));
  worker->Next = read;
  auto* share = new std::shared_ptr<TWorker>(worker);
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerThread, share, 0, nullptr));
  if (!thread) {
    DWORD error = GetLastError();
    delete share;
    throw ui::Error(L"Cannot start the folder read: " + ui::SysErrorMessage(error));
  }
  // Never waited for: the worker ends on its own, holding its share.
  ui::UniqueKernelHandle detached(thread);
}

bool TFolderReads::Finished(UINT key) const {
  auto it = reads_.find(key);
  if (it == reads_.end()) return false;
  const TFolderRead& read = *it->second;
  return read.TimedOut || WaitForSingleObject(read.Done.get(), 0) == WAIT_OBJECT_0;
}

std::vector<UINT> TFolderReads::EndedKeys() const {
  std::vector<UINT> keys;
  for (const auto& [key, read] : reads_)
    if (Finished(key)) keys.push_back(key);
  return keys;
}

bool TFolderReads::Start(UINT key, const TFolderReadRequest& request) {
  if (!Has(key)) {
    auto read = std::make_shared<TFolderRead>(KeyBatch);
    read->Id = next_id_++;
    read->Absolute = ConcatItemIdLists(nullptr, request.Absolute);
    if (request.Binding) read->Binding = *request.Binding;
    read->ExtraFlags = request.ExtraFlags;
    read->WithFiles = request.WithFiles;
    read->Order = request.Order;
    read->ShownFolders = request.ShownFolders;
    read->Read = Read;
    read->Window = window_.get();
    read->Done.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!read->Absolute || !read->Done) throw ui::Error(L"Cannot start the folder read: out of memory");
    Hand(read);
    SetTimer(window_.get(), read->Id, LimitMs, nullptr);
    reads_[key] = std::move(read);
  }
  TFolderRead& read = *reads_[key];
  if (read.TimedOut) return true;
  // While it waits, this thread makes sort keys for the walk.
  const ULONGLONG since = GetTickCount64();
  HANDLE handles[2] = {read.Done.get(), read.KeyHelp.Wake()};
  const DWORD count = handles[1] ? 2 : 1;
  for (;;) {
    DWORD left = WaitMs;
    if (WaitMs != INFINITE) {
      const ULONGLONG waited = GetTickCount64() - since;
      left = waited < WaitMs ? static_cast<DWORD>(WaitMs - waited) : 0;
    }
    if (count == 2 && left > 0 && read.KeyHelp.HelpOnce()) continue;
    const DWORD woken = WaitForMultipleObjects(count, handles, FALSE, left);
    if (woken == WAIT_OBJECT_0 + 1 && left > 0) continue;
    return woken == WAIT_OBJECT_0 || WaitForSingleObject(read.Done.get(), 0) == WAIT_OBJECT_0;
  }
}

std::shared_ptr<TShownFolderAnswers> TFolderReads::AnswerFolders(
    const ITEMIDLIST* absolute, const TFolderBinding& binding,
    const std::vector<std::pair<size_t, const ITEMIDLIST*>>& children) {
  auto answers = std::make_shared<TShownFolderAnswers>();
  if (children.empty() || !absolute) return answers;
  // The relative lists, the worker's own.
  auto lists = std::make_shared<std::vector<std::pair<size_t, UniquePidl>>>();
  for (const auto& [place, list] : children) lists->emplace_back(place, ConcatItemIdLists(nullptr, list));
  auto read = std::make_shared<TFolderRead>(KeyBatch);
  read->Id = 0;  // no read's: its hand-over finds none, and no limit is set
  read->Absolute = ConcatItemIdLists(nullptr, absolute);
  read->Binding = binding;
  read->ShownFolders = children.size();
  read->Answers = answers;
  read->Window = window_.get();
  read->Done.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!read->Absolute || !read->Done) throw ui::Error(L"Cannot start the folder read: out of memory");
  read->Read = [lists](const TFolderReadRequest& request, TFolderReadResult& out) {
    ui::ComPtr<IShellFolder> folder;
    std::wstring name;
    wchar_t path[MAX_PATH] = {};
    HRESULT hr = MakeRequestFolder(request, folder, name, out.Binding, path);
    if (FAILED(hr)) return hr;
    std::vector<std::pair<size_t, const ITEMIDLIST*>> asked;
    for (const auto& [place, list] : *lists)
      if (list) asked.emplace_back(place, list.get());
    if (request.Answers) request.Answers->Ask(folder, request.Absolute, std::move(asked), UniquePidl());
    return S_OK;
  };
  Hand(read);
  return answers;
}

HRESULT TFolderReads::Take(UINT key, TFolderReadResult& out) {
  auto it = reads_.find(key);
  if (it == reads_.end()) return E_UNEXPECTED;
  std::shared_ptr<TFolderRead> read = std::move(it->second);
  reads_.erase(it);
  KillTimers(read->Id);
  if (read->TimedOut) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  if (WaitForSingleObject(read->Done.get(), 0) != WAIT_OBJECT_0) {
    Abandon(*read);
    return E_PENDING;
  }
  out = std::move(read->Result);
  return read->Status;
}

void TFolderReads::Forget(UINT key) {
  auto it = reads_.find(key);
  if (it == reads_.end()) return;
  KillTimers(it->second->Id);
  Abandon(*it->second);
  reads_.erase(it);
}

void TFolderReads::RecheckAfter(UINT key, DWORD ms) {
  auto it = reads_.find(key);
  if (it != reads_.end()) SetTimer(window_.get(), it->second->Id | kRecheckBit, ms, nullptr);
}

void TFolderReads::KillTimers(UINT_PTR id) {
  KillTimer(window_.get(), id);
  KillTimer(window_.get(), id | kRecheckBit);
}

void TFolderReads::Recheck(UINT_PTR id) {
  KillTimer(window_.get(), id | kRecheckBit);
  for (auto& [key, read] : reads_) {
    if (read->Id != id) continue;
    const UINT waiting = key;
    if (OnRecheck) OnRecheck(waiting);
    return;
  }
}

void TFolderReads::Ended(UINT_PTR id, bool timed_out) {
  for (auto& [key, read] : reads_) {
    if (read->Id != id) continue;
    KillTimer(window_.get(), id);
    if (timed_out) {
      if (WaitForSingleObject(read->Done.get(), 0) == WAIT_OBJECT_0) return;  // its own hand-over is on its way
      Abandon(*read);
      read->TimedOut = true;
    }
    const UINT ended = key;
    if (OnFinished) OnFinished(ended);
    return;
  }
}

LRESULT CALLBACK TFolderReads::WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TFolderReads*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && (msg == kReadEnded || msg == WM_TIMER)) {
    try {
      const auto id = static_cast<UINT_PTR>(wparam);
      if (msg == WM_TIMER && (id & kRecheckBit))
        self->Recheck(id & ~kRecheckBit);
      else
        self->Ended(id, msg == WM_TIMER);
    } catch (const std::exception& e) {
      ui::Application().HandleException(e);
    } catch (...) {
      ui::Application().HandleException(ui::Error(L"Unknown error"));
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

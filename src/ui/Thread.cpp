#include "ui/Thread.h"

#include <process.h>

#include "ui/Application.h"
#include "ui/Errors.h"

namespace ui {
namespace {

const wchar_t kSyncClass[] = L"PathwickThreadSync";
const UINT kSyncMessage = WM_APP + 0x71;

// The sync window's handle as workers read it. A plain atomic with constant
// initialisation: it stays readable while the process' static objects are
// being destroyed, unlike the window object itself.
std::atomic<HWND> g_sync_hwnd{nullptr};

// The hidden window of the user-interface thread that runs the hand-overs of
// Synchronize. A message-only window: it never shows and no broadcast finds
// it. Not counted among the live GUI objects: it lives as long as the process.
class SyncWindow {
 public:
  SyncWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SyncWindow::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSyncClass;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    HWND hwnd = CreateWindowExW(0, kSyncClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw Error(L"Cannot create window: " + SysErrorMessage(GetLastError()));
    window_.reset(hwnd);
    g_sync_hwnd.store(hwnd);
  }
  ~SyncWindow() {
    // From here on a worker's hand-over finds no window and returns at once.
    g_sync_hwnd.store(nullptr);
  }
  SyncWindow(const SyncWindow&) = delete;
  SyncWindow& operator=(const SyncWindow&) = delete;

 private:
  struct WindowTraits {
    using Type = HWND;
    static constexpr bool Counted = false;
    static HWND Invalid() { return nullptr; }
    static void Close(HWND h) { DestroyWindow(h); }
  };

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kSyncMessage) return DefWindowProcW(hwnd, msg, wp, lp);
    auto* work = reinterpret_cast<const std::function<void()>*>(lp);
    try {
      (*work)();
    } catch (const std::exception& e) {
      Application().HandleException(e);
    } catch (...) {
      Application().HandleException(Error(L"Unknown error"));
    }
    return 1;
  }

  UniqueHandle<WindowTraits> window_;
};

SyncWindow& TheSyncWindow() {
  static SyncWindow window;
  return window;
}

}  // namespace

TThread::TThread() : TComponent(nullptr) {
  TheSyncWindow();  // made on the user-interface thread, before any worker needs it
  stop_event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop_event_) throw Error(L"Cannot create event: " + SysErrorMessage(GetLastError()));
}

TThread::~TThread() {
  // A free-on-terminate thread deletes itself on its own thread; an owner that
  // deletes a running thread waits for its end.
  if (started_ && thread_ && GetCurrentThreadId() != thread_id_) {
    Terminate();
    WaitForThread(thread_.get(), INFINITE);
  }
}

void TThread::Start() {
  if (started_) return;
  unsigned id = 0;
  // Suspended until the handle is stored: a quick free-on-terminate body could
  // otherwise delete the object before Start has finished with it.
  auto h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &id));
  if (!h) throw Error(L"Cannot create thread: " + SysErrorMessage(GetLastError()));
  thread_.reset(h);
  thread_id_ = id;
  started_ = true;
  ResumeThread(h);
}

void TThread::Terminate() { SetEvent(stop_event_.get()); }

UniqueKernelHandle TThread::DuplicateThreadHandle() const {
  if (!thread_) return {};
  HANDLE dup = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), thread_.get(), GetCurrentProcess(), &dup, SYNCHRONIZE, FALSE, 0))
    return {};
  return UniqueKernelHandle(dup);
}

bool TThread::WaitForThread(HANDLE thread, DWORD timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD remaining = INFINITE;
    if (timeout_ms != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      if (spent >= timeout_ms) return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
      remaining = static_cast<DWORD>(timeout_ms - spent);
    }
    DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, remaining, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // runs the sent messages
      continue;
    }
    if (r == WAIT_TIMEOUT) return false;
    return false;  // WAIT_FAILED: not a thread handle
  }
}

void TThread::DoTerminate() {
  if (!OnTerminate) return;
  Synchronize([this] {
    if (OnTerminate) OnTerminate(this);
  });
}

bool TThread::Synchronize(const std::function<void()>& work) {
  HWND hwnd = g_sync_hwnd.load();
  if (!hwnd) return false;
  return SendMessageW(hwnd, kSyncMessage, 0, reinterpret_cast<LPARAM>(&work)) != 0;
}

unsigned __stdcall TThread::ThreadProc(void* param) {
  auto* self = static_cast<TThread*>(param);
  try {
    self->Execute();
  } catch (const std::exception& e) {
    std::wstring text = ExceptionText(e);
    self->Synchronize([&text] { Application().HandleException(Error(text)); });
  } catch (...) {
    self->Synchronize([] { Application().HandleException(Error(L"Unknown error")); });
  }
  try {
    self->DoTerminate();
  } catch (...) {
    // The termination step of a derived class failed on the worker; there is
    // nobody to tell on this thread, and the object is still freed below.
  }
  if (self->FreeOnTerminate) delete self;
  return 0;
}

}  // namespace ui

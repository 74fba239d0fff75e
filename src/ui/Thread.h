#pragma once
// Worker threads of the component layer.
//
// A TThread runs Execute on a thread of its own. The object is made on the
// user-interface thread, its fields are set there, and only then does Start
// let the body run, so the body never sees a half-set object.
//
// Stopping. Terminate (any thread) raises the termination request: it sets
// Terminated() and signals StopEvent(), so a body that waits on its work and
// on the stop event together sees the request at once, without polling.
//
// Termination step. After Execute returns, DoTerminate runs on the finishing
// thread. Its default raises OnTerminate on the user-interface thread,
// synchronously: the finishing thread sends a message to a hidden window of
// the user-interface thread and waits until the handler has returned. The
// handler therefore runs whenever the user-interface thread handles sent
// messages: in its message loop, inside a modal loop (an open popup menu), or
// while it waits in WaitFor. An exception that escapes the handler goes to
// the application's error box, never back to the worker.
//
// Ownership. With FreeOnTerminate the thread deletes its object itself after
// the termination step; nobody else may delete it, and once Terminate has
// been called on such a thread the caller must not touch the object again
// (it may be gone). Without FreeOnTerminate the owner deletes the object; the
// destructor requests termination and waits for the thread to end.
//
// Process end. The hidden window goes with the process' static objects; a
// hand-over that comes after that is dropped (the worker does not wait, and
// no handler runs).

#include <windows.h>

#include <functional>

#include "ui/Component.h"
#include "ui/Handles.h"

namespace ui {

class TThread : public TComponent {
 public:
  // Must be called on the user-interface thread.
  TThread();
  ~TThread() override;

  // Starts the body; once.
  void Start();
  // The termination request; safe from any thread. Signalling the stop event
  // is all it does: a free-on-terminate thread that sees the request may free
  // its object at once, so Terminate touches nothing after the signal.
  void Terminate();
  // Read from the stop event itself, so the request is seen only once
  // Terminate has finished with the object.
  bool Terminated() const { return WaitForSingleObject(stop_event_.get(), 0) == WAIT_OBJECT_0; }
  // Signalled (manual reset) by Terminate.
  HANDLE StopEvent() const { return stop_event_.get(); }

  bool FreeOnTerminate = false;
  // Raised on the user-interface thread by the default termination step;
  // sender is the finishing thread.
  std::function<void(TComponent* sender)> OnTerminate;

  // A handle of the thread of one's own (for waiting on a free-on-terminate
  // thread, which may be gone as soon as it has been asked to stop). Null
  // before Start.
  UniqueKernelHandle DuplicateThreadHandle() const;

  // Waits until the thread of handle has ended, handling the messages sent to
  // this thread meanwhile (so a worker waiting in its termination step cannot
  // deadlock the wait). True when it ended within timeout_ms.
  static bool WaitForThread(HANDLE thread, DWORD timeout_ms);

 protected:
  // The body, on the new thread. An exception that escapes it ends the body.
  virtual void Execute() = 0;
  // Runs on the finishing thread after Execute; by default raises OnTerminate
  // through Synchronize.
  virtual void DoTerminate();
  // Runs work on the user-interface thread and waits for it. Returns false
  // when the user-interface thread no longer takes hand-overs (process end).
  // Exceptions of work go to the application's error box.
  bool Synchronize(const std::function<void()>& work);

 private:
  static unsigned __stdcall ThreadProc(void* param);

  UniqueKernelHandle stop_event_;
  UniqueKernelHandle thread_;
  DWORD thread_id_ = 0;
  bool started_ = false;
};

}  // namespace ui

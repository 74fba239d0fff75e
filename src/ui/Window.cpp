/*
 * Ties window handles to TWinControl objects and carries window messages from the system to the
 * object's virtual WndProc. Attach fills a handle-to-object map and Detach clears it;
 * StaticWndProc looks the object up there, runs its hooks, then WndProc, and turns an escaping
 * exception into an error box and the result 0. Windows of registered classes are attached during
 * WM_NCCREATE, system controls just after creation, when their procedure is swapped and kept for
 * DefaultHandler. Child notifications go from the parent's WndProc to the child's Reflect methods.
 * Bounds must be stored before a system control is created, since creation reads them.
 */
#include "ui/Window.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ui/Application.h"
#include "ui/CommonControls.h"
#include "ui/Errors.h"

namespace ui {
namespace {

// Counts up so that each system control gets an id of its own. WM_MEASUREITEM names its sender by
// id alone, so siblings sharing an id could not be told apart.
int g_next_control_id = 1000;

// The object of each attached window, by handle. Every message of every
// control looks its object up (and a WM_NOTIFY its sender's too); a window
// property would do as well, but under Wine each GetPropW is a round trip to
// the server. An entry lives from Attach to Detach, which the object's
// destructor makes at the latest, so it never outlives its object.
class TWindowObjects {
 public:
  // The lock covers the map only; the caller uses the returned pointer after it is released.
  TWinControl* Find(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(hwnd);
    return it == objects_.end() ? nullptr : it->second;
  }
  void Set(HWND hwnd, TWinControl* object) {
    std::lock_guard lock(mutex_);
    objects_[hwnd] = object;
  }
  void Remove(HWND hwnd, TWinControl* object) {
    std::lock_guard lock(mutex_);
    // Erases only an entry that still names this object, so a late call cannot drop another object
    // set since for the same handle value.
    if (auto it = objects_.find(hwnd); it != objects_.end() && it->second == object) objects_.erase(it);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, TWinControl*> objects_;
};

// Made once and never destroyed: a window may go after the statics.
TWindowObjects& WindowObjects() {
  static TWindowObjects* objects = new TWindowObjects;
  return *objects;
}

}  // namespace

void RegisterOwnClass(const wchar_t* name, UINT style, HBRUSH background, HICON icon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // The first registration of a name wins: later calls return here, and their style, background
  // and icon are ignored.
  if (GetClassInfoExW(inst, name, &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = TWinControl::StaticWndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// Owned by the control and watched weakly by the handles. Ids count up from 1 and are not taken
// from the vector's positions, so a handle still finds its entry after others are erased; 0 marks
// an empty handle.
struct TMessageHookHandle::HookTable {
  struct Entry {
    unsigned id;
    UINT msg;
    // Shared, so that a hook that removes itself while it runs lives until it returns.
    std::shared_ptr<TMessageHook> hook;
  };
  std::vector<Entry> entries;
  unsigned next_id = 1;
};

TMessageHookHandle::TMessageHookHandle(TMessageHookHandle&& other) noexcept
    : table_(std::move(other.table_)), id_(other.id_) {
  other.table_.reset();
  other.id_ = 0;
}

TMessageHookHandle& TMessageHookHandle::operator=(TMessageHookHandle&& other) noexcept {
  if (this != &other) {
    // The hook held so far must go first; overwriting table_ and id_ alone would leave it in place
    // with no handle to remove it.
    reset();
    table_ = std::move(other.table_);
    id_ = other.id_;
    other.table_.reset();
    other.id_ = 0;
  }
  return *this;
}

TMessageHookHandle::~TMessageHookHandle() { reset(); }

void TMessageHookHandle::reset() {
  // The lock fails when the control has gone or the handle is empty, and then there is nothing to
  // erase; a second reset does nothing.
  if (auto table = table_.lock()) {
    auto& entries = table->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [this](const auto& e) { return e.id == id_; }),
                  entries.end());
  }
  table_.reset();
  id_ = 0;
}

TWinControl::TWinControl(TComponent* owner) : TComponent(owner) {}

TWinControl::~TWinControl() {
  if (hwnd_) {
    // Detach clears hwnd_, so the handle is kept aside. DestroyWindow takes the child windows
    // along; their WM_NCDESTROY detaches their objects, whose destructors then find hwnd_ null and
    // destroy nothing twice.
    HWND hwnd = hwnd_;
    Detach();  // no message of the dying window may reach a half-destroyed object
    DestroyWindow(hwnd);
  }
}

TWinControl* TWinControl::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  return WindowObjects().Find(hwnd);
}

void TWinControl::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  WindowObjects().Set(hwnd, this);
}

void TWinControl::Detach() {
  if (!hwnd_) return;
  WindowObjects().Remove(hwnd_, this);
  // A system control gets its class procedure back, so later messages bypass StaticWndProc. A
  // window of our own class keeps StaticWndProc, which finds no object any more and falls back to
  // DefWindowProcW.
  if (system_proc_) {
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(system_proc_));
    system_proc_ = nullptr;
  }
  hwnd_ = nullptr;
}

TMessageHookHandle TWinControl::AddMessageHook(UINT msg, TMessageHook hook) {
  if (!hooks_) hooks_ = std::make_shared<TMessageHookHandle::HookTable>();
  unsigned id = hooks_->next_id++;
  hooks_->entries.push_back({id, msg, std::make_shared<TMessageHook>(std::move(hook))});
  return TMessageHookHandle(hooks_, id);
}

bool TWinControl::RunMessageHooks(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (!hooks_) return false;
  auto table = hooks_;  // lives on while its hooks run, even should one destroy this control
  // Ids are collected before any hook runs, because a hook may add or remove entries and so
  // invalidate iterators. A hook added during the run first sees the next message.
  std::vector<unsigned> ids;
  for (const auto& e : table->entries)
    if (e.msg == msg) ids.push_back(e.id);
  // The hooks share m, so a change one makes to it is seen by the next; WndProc still gets the
  // original wp and lp.
  TMessage m{msg, wp, lp, 0};
  for (unsigned id : ids) {
    // A hook removed by an earlier one of the same message does not run.
    auto it = std::find_if(table->entries.begin(), table->entries.end(), [id](const auto& e) { return e.id == id; });
    if (it == table->entries.end()) continue;
    std::shared_ptr<TMessageHook> hook = it->hook;
    if ((*hook)(m)) {
      result = m.Result;
      return true;
    }
  }
  return false;
}

int TWinControl::Scale(int value) {
  // The DPI is read once, at the first call, and kept for the life of the process. At 144 DPI a
  // length of 10 becomes 10 * 144 / 96 = 15 pixels.
  static int dpi = [] {
    HDC dc = GetDC(nullptr);
    int d = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return d > 0 ? d : 96;
  }();
  return MulDiv(value, dpi, 96);
}

// Takes its position and size in pixels, unlike SetBounds. Passing this as the creation parameter
// lets StaticWndProc attach the object at WM_NCCREATE, so Handle() is valid and WndProc already
// runs before CreateWindowExW returns.
void TWinControl::CreateOwnWindow(const wchar_t* class_name, DWORD style, DWORD ex_style, HWND parent_or_owner,
                                  const std::wstring& text, int x, int y, int w, int h, HMENU id_or_menu) {
  HWND hwnd = CreateWindowExW(ex_style, class_name, text.c_str(), style, x, y, w, h, parent_or_owner, id_or_menu,
                              GetModuleHandleW(nullptr), this);
  if (!hwnd) throw Error(L"Cannot create window: " + SysErrorMessage(GetLastError()));
  // For a window without WS_CHILD the handle is an owner, not a parent, so neither parent_ nor the
  // font is taken from it.
  if (parent_or_owner && (style & WS_CHILD)) {
    if (auto* parent = FromHandle(parent_or_owner)) {
      parent_ = parent;
      SendMessageW(hwnd, WM_SETFONT, SendMessageW(parent_or_owner, WM_GETFONT, 0, 0), 0);
    }
  }
}

void TWinControl::CreateSystemWindow(const wchar_t* class_name, DWORD style, DWORD ex_style, TWinControl* parent,
                                     const std::wstring& text) {
  // The manifest has the system's controls (buttons and edits too) made by
  // the common controls library.
  EnsureCommonControls();
  parent_ = parent;
  HWND hwnd = CreateWindowExW(ex_style, class_name, text.c_str(), style | WS_CHILD, Scale(left_), Scale(top_),
                              Scale(width_), Scale(height_), parent ? parent->Handle() : nullptr,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(g_next_control_id++)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw Error(L"Cannot create window: " + SysErrorMessage(GetLastError()));
  // Attached before the procedure is swapped, so that StaticWndProc finds the object from its
  // first message on. Messages sent during creation went to the class procedure alone.
  Attach(hwnd);
  system_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::StaticWndProc)));
  if (parent && parent->Handle()) SendMessageW(hwnd, WM_SETFONT, SendMessageW(parent->Handle(), WM_GETFONT, 0, 0), 0);
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* self = FromHandle(hwnd);
  // Messages that come before WM_NCCREATE have no object yet and go to DefWindowProcW below.
  if (!self && msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    self = static_cast<TWinControl*>(cs->lpCreateParams);
    if (self) self->Attach(hwnd);
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // No exception may unwind into the system code that called this procedure, so both kinds of
  // catch end the message here.
  try {
    if (!self->RunMessageHooks(msg, wp, lp, result)) result = self->WndProc(msg, wp, lp);
  } catch (const std::exception& e) {
    Application().HandleException(e);
    result = 0;
  } catch (...) {
    Application().HandleException(Error(L"Unknown error"));
    result = 0;
  }
  // Detached only after WndProc has handled the last message. Handling may have deleted the
  // object, so self is compared with the map's entry before it is used again.
  if (msg == WM_NCDESTROY && FromHandle(hwnd) == self) self->Detach();
  return result;
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
  if (system_proc_) return CallWindowProcW(system_proc_, hwnd_, msg, wp, lp);
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

bool TWinControl::ReflectChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      // lp is null for menu items and accelerators, which have no child to reflect to.
      if (lp) {
        if (auto* child = FromHandle(reinterpret_cast<HWND>(lp)); child && child->ReflectCommand(HIWORD(wp))) {
          result = 0;
          return true;
        }
      }
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (auto* child = FromHandle(header->hwndFrom)) return child->ReflectNotify(header, result);
      return false;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (dis->CtlType == ODT_MENU) return false;
      if (auto* child = FromHandle(dis->hwndItem); child && child->ReflectDrawItem(dis)) {
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (mis->CtlType == ODT_MENU) return false;
      // The structure carries no window handle, so the child is found by its control id.
      if (auto* child = FromHandle(GetDlgItem(hwnd_, static_cast<int>(mis->CtlID)));
          child && child->ReflectMeasureItem(mis)) {
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (auto* child = FromHandle(reinterpret_cast<HWND>(lp))) {
        // A null brush means the child has no colours of its own, and the default handling goes
        // on.
        if (HBRUSH brush = child->ReflectCtlColor(reinterpret_cast<HDC>(wp))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // DefWindowProcW keeps no font, so windows of our own classes remember it here; children ask for
  // it with WM_GETFONT when they are created. System controls keep their own.
  if (!system_proc_) {
    if (msg == WM_SETFONT) {
      own_font_ = reinterpret_cast<HFONT>(wp);
      return 0;
    }
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(own_font_);
  }
  LRESULT result = 0;
  if (ReflectChildMessage(msg, wp, lp, result)) return result;
  return DefaultHandler(msg, wp, lp);
}

bool TWinControl::ReflectCommand(WORD) { return false; }
bool TWinControl::ReflectNotify(NMHDR*, LRESULT&) { return false; }
bool TWinControl::ReflectDrawItem(DRAWITEMSTRUCT*) { return false; }
bool TWinControl::ReflectMeasureItem(MEASUREITEMSTRUCT*) { return false; }
HBRUSH TWinControl::ReflectCtlColor(HDC) { return nullptr; }

void TWinControl::SetBounds(int left, int top, int width, int height) {
  left_ = left, top_ = top, width_ = width, height_ = height;
  // Only child windows are moved; for a top-level window, or before creation, the values are just
  // stored.
  if (hwnd_ && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD))
    MoveWindow(hwnd_, Scale(left), Scale(top), Scale(width), Scale(height), TRUE);
}

void TWinControl::SetVisible(bool visible) {
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}
// IsWindowVisible also looks at the ancestors, so a control on a hidden tab sheet reports false
// even after SetVisible(true).
bool TWinControl::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }
void TWinControl::SetEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled);
}
bool TWinControl::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }
void TWinControl::SetText(const std::wstring& text) {
  if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
}
std::wstring TWinControl::Text() const {
  if (!hwnd_) return {};
  int n = GetWindowTextLengthW(hwnd_);
  // One character more for the terminator: for "OK" the length is 2, the buffer 3, and the resize
  // to the count copied drops the rest.
  std::wstring s(n + 1, L'\0');
  n = GetWindowTextW(hwnd_, s.data(), n + 1);
  s.resize(n);
  return s;
}

}  // namespace ui

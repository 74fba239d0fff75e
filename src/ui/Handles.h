#pragma once
// One move-only owner per Windows handle kind. Program code never calls
// DestroyMenu, DeleteObject, DestroyIcon, RegCloseKey or CloseHandle itself:
// it holds the handle in one of these and lets the owner go out of scope.
//
// GDI and USER objects made through these owners are counted
// (LiveGuiObjects), because Wine's GetGuiResources always answers 0 and the
// tests still need to see that nothing the program made is left behind.

#include <windows.h>
#include <atomic>
#include <utility>

namespace ui {

// Number of GDI and USER objects currently held by the owners below.
long LiveGuiObjects();
void CountGuiObject(long delta);

template <typename Traits>
class UniqueHandle {
 public:
  using handle_type = typename Traits::Type;

  UniqueHandle() = default;
  explicit UniqueHandle(handle_type h) : h_(h) {
    if (Traits::Counted && h_ != Traits::Invalid()) CountGuiObject(1);
  }
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(other.h_) { other.h_ = Traits::Invalid(); }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.h_;
      other.h_ = Traits::Invalid();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  handle_type get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::Invalid(); }

  // Gives the handle up without closing it; the caller now owns it.
  handle_type release() {
    handle_type h = h_;
    if (Traits::Counted && h != Traits::Invalid()) CountGuiObject(-1);
    h_ = Traits::Invalid();
    return h;
  }
  void reset(handle_type h = Traits::Invalid()) {
    if (h_ != Traits::Invalid()) {
      Traits::Close(h_);
      if (Traits::Counted) CountGuiObject(-1);
    }
    h_ = h;
    if (Traits::Counted && h_ != Traits::Invalid()) CountGuiObject(1);
  }

 private:
  handle_type h_ = Traits::Invalid();
};

namespace traits {
template <typename T, bool counted>
struct NullInvalid {
  using Type = T;
  static constexpr bool Counted = counted;
  static T Invalid() { return nullptr; }
};
struct Menu : NullInvalid<HMENU, true> { static void Close(HMENU h) { DestroyMenu(h); } };
struct Icon : NullInvalid<HICON, true> { static void Close(HICON h) { DestroyIcon(h); } };
struct Cursor : NullInvalid<HCURSOR, true> { static void Close(HCURSOR h) { DestroyCursor(h); } };
template <typename T>
struct Gdi : NullInvalid<T, true> { static void Close(T h) { DeleteObject(h); } };
struct MemDC : NullInvalid<HDC, true> { static void Close(HDC h) { DeleteDC(h); } };
struct Key : NullInvalid<HKEY, false> { static void Close(HKEY h) { RegCloseKey(h); } };
struct Kernel : NullInvalid<HANDLE, false> { static void Close(HANDLE h) { CloseHandle(h); } };
struct Window : NullInvalid<HWND, true> { static void Close(HWND h) { DestroyWindow(h); } };
struct WindowsHook : NullInvalid<HHOOK, false> { static void Close(HHOOK h) { UnhookWindowsHookEx(h); } };
struct Find {
  using Type = HANDLE;
  static constexpr bool Counted = false;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct ChangeNotification {
  using Type = HANDLE;
  static constexpr bool Counted = false;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindCloseChangeNotification(h); }
};
// What CreateFileW gives: INVALID_HANDLE_VALUE, not null, on failure.
struct File {
  using Type = HANDLE;
  static constexpr bool Counted = false;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
}  // namespace traits

using UniqueMenu = UniqueHandle<traits::Menu>;
using UniqueIcon = UniqueHandle<traits::Icon>;
using UniqueCursor = UniqueHandle<traits::Cursor>;
using UniqueBitmap = UniqueHandle<traits::Gdi<HBITMAP>>;
using UniqueFont = UniqueHandle<traits::Gdi<HFONT>>;
using UniqueBrush = UniqueHandle<traits::Gdi<HBRUSH>>;
using UniquePen = UniqueHandle<traits::Gdi<HPEN>>;
using UniqueMemDC = UniqueHandle<traits::MemDC>;
using UniqueKey = UniqueHandle<traits::Key>;
using UniqueKernelHandle = UniqueHandle<traits::Kernel>;
using UniqueWindow = UniqueHandle<traits::Window>;
using UniqueWindowsHook = UniqueHandle<traits::WindowsHook>;
using UniqueFind = UniqueHandle<traits::Find>;
using UniqueChangeNotification = UniqueHandle<traits::ChangeNotification>;
using UniqueFile = UniqueHandle<traits::File>;

// A window's device context, released with ReleaseDC.
class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects a GDI object into a DC and puts the previous one back.
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~SelectScope() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace ui

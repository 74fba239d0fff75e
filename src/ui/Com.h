#pragma once
// COM references and memory of the shell's task allocator.

#include <objbase.h>
#include <ole2.h>
#include <wrl/client.h>

namespace ui {

// Every interface reference is held in a ComPtr; out-parameters go through
// ComPtr::GetAddressOf() / ReleaseAndGetAddressOf(), never a raw operator&.
template <typename T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// COM for the current thread, for the lifetime of the object.
class ComInit {
 public:
  explicit ComInit(DWORD flags = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, flags)) {}
  ~ComInit() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

// OLE for the user-interface thread, for the lifetime of the object: COM in
// a single-threaded apartment plus the clipboard and drag and drop, which
// the shell's own commands use (its Copy and Cut put the items on the
// clipboard through OLE and do nothing without it).
class OleInit {
 public:
  OleInit() : hr_(OleInitialize(nullptr)) {}
  ~OleInit() {
    if (SUCCEEDED(hr_)) OleUninitialize();
  }
  OleInit(const OleInit&) = delete;
  OleInit& operator=(const OleInit&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

// A block of the task allocator (CoTaskMemAlloc), freed with CoTaskMemFree.
template <typename T>
class CoTaskMem {
 public:
  CoTaskMem() = default;
  explicit CoTaskMem(T* p) : p_(p) {}
  ~CoTaskMem() { CoTaskMemFree(p_); }
  CoTaskMem(CoTaskMem&& o) noexcept : p_(o.release()) {}
  CoTaskMem& operator=(CoTaskMem&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  CoTaskMem(const CoTaskMem&) = delete;
  CoTaskMem& operator=(const CoTaskMem&) = delete;
  T* get() const { return p_; }
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void reset(T* p = nullptr) {
    CoTaskMemFree(p_);
    p_ = p;
  }
  // For an out-parameter: frees what was held first.
  T** put() {
    reset();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace ui

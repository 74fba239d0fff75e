// A shell folder that hands every call to the real one, display names late.
#include "support/slow_folder.h"

#include <atomic>

namespace testsupport {
namespace {

// Wraps a shell folder in a COM object with its own reference count. The IShellFolder methods pass
// arguments and results straight through, and GetDisplayNameOf first sleeps on the calling thread.
// SlowedFolder creates the object and returns the pointer that holds its first reference. The
// wrapped folder stays referenced until the wrapper's count reaches zero and the wrapper deletes
// itself.
class TSlowedFolder final : public IShellFolder {
 public:
  TSlowedFolder(ui::ComPtr<IShellFolder> folder, DWORD ms) : folder_(std::move(folder)), ms_(ms) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // A query for another interface, such as IShellFolder2, fails instead of reaching the wrapped
    // folder, whose own pointer would bypass the delay.
    if (riid == IID_IUnknown || riid == IID_IShellFolder) {
      *out = static_cast<IShellFolder*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count goes into a local, since refs_ must not be read after delete this.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND hwnd, IBindCtx* bc, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                                             ULONG* attrs) override {
    return folder_->ParseDisplayName(hwnd, bc, name, eaten, list, attrs);
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND hwnd, SHCONTF flags, IEnumIDList** out) override {
    return folder_->EnumObjects(hwnd, flags, out);
  }
  HRESULT STDMETHODCALLTYPE BindToObject(LPCITEMIDLIST list, IBindCtx* bc, REFIID riid, void** out) override {
    // A subfolder bound here comes from the real folder and is not wrapped, so its names arrive
    // without the delay.
    return folder_->BindToObject(list, bc, riid, out);
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(LPCITEMIDLIST list, IBindCtx* bc, REFIID riid, void** out) override {
    return folder_->BindToStorage(list, bc, riid, out);
  }
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM how, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    return folder_->CompareIDs(how, a, b);
  }
  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND owner, REFIID riid, void** out) override {
    return folder_->CreateViewObject(owner, riid, out);
  }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, LPCITEMIDLIST* lists, SFGAOF* attrs) override {
    return folder_->GetAttributesOf(count, lists, attrs);
  }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* lists, REFIID riid, UINT* reserved,
                                          void** out) override {
    return folder_->GetUIObjectOf(owner, count, lists, riid, reserved, out);
  }
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(LPCITEMIDLIST list, SHGDNF flags, STRRET* name) override {
    // The delay counts per name: 20 names at 50 ms add at least about one second to a walk.
    Sleep(ms_);
    return folder_->GetDisplayNameOf(list, flags, name);
  }
  HRESULT STDMETHODCALLTYPE SetNameOf(HWND hwnd, LPCITEMIDLIST list, LPCWSTR name, SHGDNF flags,
                                      LPITEMIDLIST* out) override {
    return folder_->SetNameOf(hwnd, list, name, flags, out);
  }

 private:
  // Private, so that the object can live only on the heap and end through Release.
  ~TSlowedFolder() = default;
  ui::ComPtr<IShellFolder> folder_;
  const DWORD ms_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

ui::ComPtr<IShellFolder> SlowedFolder(const ui::ComPtr<IShellFolder>& folder, DWORD ms_per_name) {
  ui::ComPtr<IShellFolder> out;
  // The count starts at 1, and Attach hands that reference to out; an extra AddRef here would keep
  // the object alive for good.
  out.Attach(new TSlowedFolder(folder, ms_per_name));
  return out;
}

}  // namespace testsupport

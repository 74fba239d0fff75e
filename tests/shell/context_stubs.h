#pragma once
// A shell folder and a context-menu handler of the tests' own: the folder
// hands out the handler and records which lists it was asked about; the
// handler fills the menu with given texts and records the command run.

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/ShellRoutines.h"

namespace contexttest {

class StubContextMenu : public IContextMenu {
 public:
  // default_offset: the item (by offset) made the menu's default, or none.
  explicit StubContextMenu(std::vector<std::wstring> texts, int default_offset = -1)
      : texts_(std::move(texts)), default_offset_(default_offset) {}
  virtual ~StubContextMenu() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IContextMenu) {
      *out = static_cast<IContextMenu*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT) override {
    for (size_t i = 0; i < texts_.size(); ++i) {
      UINT id = first + static_cast<UINT>(i);
      if (texts_[i] == L"-")
        InsertMenuW(menu, index + static_cast<UINT>(i), MF_BYPOSITION | MF_SEPARATOR, id, nullptr);
      else
        InsertMenuW(menu, index + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, texts_[i].c_str());
    }
    if (default_offset_ >= 0) SetMenuDefaultItem(menu, first + default_offset_, FALSE);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, texts_.size());
  }
  HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    if (IS_INTRESOURCE(info->lpVerb))
      invoked.push_back(static_cast<int>(LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb))));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }

  std::vector<int> invoked;  // verb offsets run
  ULONG refs_ = 1;

 private:
  std::vector<std::wstring> texts_;
  int default_offset_;
};

class StubFolder : public IShellFolder {
 public:
  explicit StubFolder(IContextMenu* menu) : menu_(menu) {}
  virtual ~StubFolder() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IShellFolder) {
      *out = static_cast<IShellFolder*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, LPITEMIDLIST*, ULONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BindToObject(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, LPCITEMIDLIST*, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT count, LPCITEMIDLIST* lists, REFIID riid, UINT*,
                                          void** out) override {
    asked.push_back(count == 1 ? lists[0] : nullptr);
    if (riid != IID_IContextMenu || !menu_) return E_NOINTERFACE;
    return menu_->QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(LPCITEMIDLIST, SHGDNF, STRRET*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, SHGDNF, LPITEMIDLIST*) override {
    return E_NOTIMPL;
  }

  std::vector<LPCITEMIDLIST> asked;  // the lists GetUIObjectOf was called with
  ULONG refs_ = 1;

 private:
  IContextMenu* menu_;
};

// A handler with a submenu of its own, as "Open with" is: the command
// "Plain" (offset 0), then the submenu "Open with" holding the owner-drawn
// command offset 1. A key that matches nothing chooses that command. It records the flags it was filled with and every
// menu message it is handed.
class RecordingContextMenu3 : public IContextMenu3 {
 public:
  virtual ~RecordingContextMenu3() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IContextMenu || riid == IID_IContextMenu2 || riid == IID_IContextMenu3) {
      *out = static_cast<IContextMenu3*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) override {
    query_flags = flags;
    first_ = first;
    InsertMenuW(menu, index, MF_BYPOSITION | MF_STRING, first, L"Plain");
    submenu = CreatePopupMenu();  // owned by menu from here on
    AppendMenuW(submenu, MF_OWNERDRAW, first + 1, nullptr);
    InsertMenuW(menu, index + 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), L"Open with");
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 2);
  }
  HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    if (IS_INTRESOURCE(info->lpVerb))
      invoked.push_back(static_cast<int>(LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb))));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HandleMenuMsg(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT ignored = 0;
    return HandleMenuMsg2(msg, wp, lp, &ignored);
  }
  HRESULT STDMETHODCALLTYPE HandleMenuMsg2(UINT msg, WPARAM, LPARAM lp, LRESULT* result) override {
    messages.push_back(msg);
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      mis->itemWidth = 120;
      mis->itemHeight = 20;
    } else if (msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      drawn_ids.push_back(dis->itemID);
    } else if (msg == WM_MENUCHAR && result) {
      *result = MAKELRESULT(0, MNC_EXECUTE);  // chooses the submenu's item
    }
    if (result && (msg == WM_MEASUREITEM || msg == WM_DRAWITEM)) *result = TRUE;
    return S_OK;
  }

  UINT query_flags = 0;
  HMENU submenu = nullptr;
  std::vector<UINT> messages;   // in the order handed
  std::vector<UINT> drawn_ids;  // item identifiers of WM_DRAWITEM
  std::vector<int> invoked;     // verb offsets run
  ULONG refs_ = 1;

 private:
  UINT first_ = 0;
};

// A one-item relative list with the given payload byte.
inline UniquePidl OneItemList(BYTE payload) {
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(5));
  p[0] = 3, p[1] = 0, p[2] = payload, p[3] = 0, p[4] = 0;
  return UniquePidl(reinterpret_cast<ITEMIDLIST*>(p));
}

}  // namespace contexttest

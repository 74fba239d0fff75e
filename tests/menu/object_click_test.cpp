// MenuItemObjectClick runs the default command of the object's context menu,
// asked of the item's own folder with the item's relative list. The folder
// and context menu here are the test's own, so the command that ran is seen.
#include "menu_fixture.h"

using namespace menutest;

namespace {

struct Record {
  std::vector<std::vector<BYTE>> asked_for;  // the relative lists asked for
  std::vector<UINT> invoked;                  // offsets passed to InvokeCommand
};

std::vector<BYTE> Bytes(const ITEMIDLIST* list) {
  auto* p = reinterpret_cast<const BYTE*>(list);
  return list ? std::vector<BYTE>(p, p + ItemIdListSize(list)) : std::vector<BYTE>();
}

// Offers "Explore" (offset 0), "Open" (offset 1, the default) and "Delete".
class RecordingContextMenu final : public IContextMenu {
 public:
  explicit RecordingContextMenu(Record& record) : record_(record) {}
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
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT) override {
    InsertMenuW(menu, index, MF_BYPOSITION | MF_STRING, first + 0, L"Explore");
    InsertMenuW(menu, index + 1, MF_BYPOSITION | MF_STRING, first + 1, L"Open");
    InsertMenuW(menu, index + 2, MF_BYPOSITION | MF_STRING, first + 2, L"Delete");
    SetMenuDefaultItem(menu, first + 1, FALSE);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3);
  }
  HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    if (HIWORD(reinterpret_cast<ULONG_PTR>(info->lpVerb)) == 0)
      record_.invoked.push_back(LOWORD(reinterpret_cast<ULONG_PTR>(info->lpVerb)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT) override { return E_NOTIMPL; }

 private:
  Record& record_;
  ULONG refs_ = 1;
};

// Only GetUIObjectOf does anything.
class RecordingFolder final : public IShellFolder {
 public:
  explicit RecordingFolder(Record& record) : record_(record) {}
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
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE*, ULONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT count, PCUITEMID_CHILD_ARRAY children, REFIID riid, UINT*,
                                          void** out) override {
    *out = nullptr;
    if (riid != IID_IContextMenu || count != 1) return E_NOINTERFACE;
    record_.asked_for.push_back(Bytes(children[0]));
    *out = static_cast<IContextMenu*>(new RecordingContextMenu(record_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD, SHGDNF, STRRET*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD*) override {
    return E_NOTIMPL;
  }

 private:
  Record& record_;
  ULONG refs_ = 1;
};

}  // namespace

class ObjectClick : public MenuEngineTest {};

TEST_F(ObjectClick, RunsTheDefaultCommandOfTheItemsOwnFolder) {
  Record record;
  ui::ComPtr<IShellFolder> folder;
  folder.Attach(new RecordingFolder(record));
  testsupport::TempDir dir;
  dir.MakeFile(L"doc.txt");
  TSpecialMenuItem* f = AddFolder(dir.Path());
  FillFolderMenu(f);
  ASSERT_EQ(f->Count(), 1);
  auto* file = dynamic_cast<TSpecialMenuItem*>(f->Item(0));
  ASSERT_NE(file, nullptr);
  file->ShellFolder = folder;  // the shell's own default verb on a file starts nothing under Wine

  // Through the path a chosen item takes: WM_COMMAND with its identifier.
  SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(file->Command(), 0), 0);
  ASSERT_EQ(record.invoked.size(), 1u);
  EXPECT_EQ(record.invoked[0], 1u) << "the default item, \"Open\"";
  ASSERT_EQ(record.asked_for.size(), 1u);
  EXPECT_EQ(record.asked_for[0], Bytes(file->RelativeIdList.get()));
}

TEST_F(ObjectClick, ItemsWithoutAnObjectDoNothing) {
  testsupport::TempDir dir;
  TSpecialMenuItem* f = AddFolder(dir.Path());
  FillFolderMenu(f);
  ui::TMenuItem* empty = f->Item(0);
  ASSERT_EQ(empty->Caption(), L"Empty...");
  testsupport::ErrorCapture errors;
  SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(empty->Command(), 0), 0);
  form_->MenuItemObjectClick(form_->MenuItemSettings);  // not a shell object
  EXPECT_TRUE(errors.Messages().empty());
}

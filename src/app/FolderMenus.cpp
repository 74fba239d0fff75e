#include "app/FolderMenus.h"

#include <process.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <cwctype>

#include "menu/TrayMenu.h"
#include "ui/Application.h"
#include "ui/Com.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

namespace app {
namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  const size_t n = wcslen(prefix);
  return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

std::wstring Quoted(const std::wstring& folder) { return L"\"" + folder + L"\""; }

std::wstring CannotBeRead(const std::wstring& folder, HRESULT status) {
  const DWORD code = HRESULT_FACILITY(status) == FACILITY_WIN32 ? HRESULT_CODE(status) : static_cast<DWORD>(status);
  std::wstring why = ui::SysErrorMessage(code);
  while (!why.empty() && std::iswspace(why.back())) why.pop_back();
  return Quoted(folder) + L" cannot be read" + (why.empty() ? L"." : L": " + why);
}

// A known folder by its canonical name ("shell:Downloads" names
// FOLDERID_Downloads, "shell:Personal" the Documents); null for a name that
// names none.
UniquePidl KnownFolderList(const std::wstring& name) {
  ui::ComPtr<IKnownFolderManager> manager;
  if (FAILED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(manager.GetAddressOf()))))
    return {};
  ui::ComPtr<IKnownFolder> known;
  if (FAILED(manager->GetFolderByName(name.c_str(), known.GetAddressOf())) || !known) return {};
  UniquePidl list;
  if (FAILED(known->GetIDList(KF_FLAG_DEFAULT, list.put()))) return {};
  return list;
}

BOOL CALLBACK FindVisibleDialog(HWND hwnd, LPARAM lp) {
  wchar_t name[16] = {};
  if (!IsWindowVisible(hwnd) || !GetClassNameW(hwnd, name, 16) || wcscmp(name, L"#32770") != 0) return TRUE;
  *reinterpret_cast<bool*>(lp) = true;
  return FALSE;
}

BOOL CALLBACK CountVisiblePopup(HWND hwnd, LPARAM lp) {
  wchar_t name[16] = {};
  if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) && wcscmp(name, L"#32768") == 0)
    ++*reinterpret_cast<int*>(lp);
  return TRUE;
}

// The popup menu windows of this thread on screen.
int OpenPopupCount() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountVisiblePopup, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The watch key of the top level's folder (the watches take one per folder).
constexpr UINT kTopLevel = 1;

// Whether a dialog box of this thread (an error box, a shell dialog) is on
// screen: its modal loop runs under whatever this thread does now.
bool DialogOpen() {
  bool open = false;
  EnumThreadWindows(GetCurrentThreadId(), &FindVisibleDialog, reinterpret_cast<LPARAM>(&open));
  return open;
}

}  // namespace

TMenuFolder ResolveMenuFolder(const std::wstring& folder) {
  TMenuFolder result;
  const bool by_name = StartsWithNoCase(folder, L"shell:") || StartsWithNoCase(folder, L"::");
  if (!by_name) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
                           error == ERROR_INVALID_DRIVE;
      result.Refusal = missing ? Quoted(folder) + L" does not exist." : CannotBeRead(folder, HRESULT_FROM_WIN32(error));
      return result;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      result.Refusal = Quoted(folder) + L" is not a folder.";
      return result;
    }
  }
  // A known folder's name first: Wine's parser makes a list of a file of
  // that name on the desktop out of "shell:Personal".
  UniquePidl list = StartsWithNoCase(folder, L"shell:") ? KnownFolderList(folder.substr(6)) : UniquePidl();
  SFGAOF asked = SFGAO_FOLDER;
  HRESULT parsed = S_OK;
  if (!list) parsed = SHParseDisplayName(folder.c_str(), nullptr, list.put(), asked, &asked);
  if (FAILED(parsed) || !list) {
    result.Refusal = by_name ? Quoted(folder) + L" is not a folder the shell knows." : CannotBeRead(folder, parsed);
    return result;
  }
  // A folder that hangs stops this thread at a plain lookup inside it, before
  // the bind and the listing, which would hold up every other listing of the
  // process under Wine (ProbeFolder).
  if (wchar_t path[MAX_PATH] = {}; SHGetPathFromIDListW(list.get(), path)) ProbeFolder(path);
  ui::ComPtr<IShellFolder> desktop;
  ui::OleCheck(SHGetDesktopFolder(desktop.GetAddressOf()));
  ui::ComPtr<IShellFolder> shell_folder;
  HRESULT bound = S_OK;
  if (list.get()->mkid.cb == 0)
    shell_folder = desktop;
  else
    bound = desktop->BindToObject(list.get(), nullptr, IID_PPV_ARGS(shell_folder.GetAddressOf()));
  if (FAILED(bound) || !shell_folder) {
    result.Refusal = by_name && (asked & SFGAO_FOLDER) == 0 ? Quoted(folder) + L" is not a folder."
                                                            : CannotBeRead(folder, FAILED(bound) ? bound : E_FAIL);
    return result;
  }
  ui::ComPtr<IEnumIDList> entries;
  const HRESULT listed =
      shell_folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, entries.GetAddressOf());
  if (FAILED(listed)) {
    result.Refusal = CannotBeRead(folder, listed);
    return result;
  }
  result.List = MakeShared(std::move(list));
  return result;
}

// One resolve on its thread: what it was asked, and its answer, read by the
// user-interface thread once the thread has posted its end.
struct TFolderMenus::TResolve {
  std::wstring Folder;
  TMenuFolder Result;
  HWND Window = nullptr;
  UINT Message = 0;
};

namespace {

unsigned __stdcall ResolveThread(void* arg) {
  std::unique_ptr<std::shared_ptr<TFolderMenus::TResolve>> share(
      static_cast<std::shared_ptr<TFolderMenus::TResolve>*>(arg));
  TFolderMenus::TResolve& resolve = **share;
  try {
    ui::OleInit ole;
    resolve.Result = ResolveMenuFolder(resolve.Folder);
  } catch (const std::exception& e) {
    resolve.Result = TMenuFolder{};
    resolve.Result.Refusal = ui::FromUtf8(e.what());
  } catch (...) {
    resolve.Result = TMenuFolder{};
    resolve.Result.Refusal = L"\"" + resolve.Folder + L"\" cannot be read.";
  }
  if (resolve.Window) PostMessageW(resolve.Window, resolve.Message, 0, reinterpret_cast<LPARAM>(&resolve));
  return 0;
}

// Starts resolve's thread, which holds a share of it until it ends; null when
// no thread could be made (GetLastError says why).
ui::UniqueKernelHandle StartResolve(const std::shared_ptr<TFolderMenus::TResolve>& resolve) {
  auto* share = new std::shared_ptr<TFolderMenus::TResolve>(resolve);
  ui::UniqueKernelHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ResolveThread, share, 0, nullptr)));
  if (!thread) {
    const DWORD error = GetLastError();
    delete share;
    SetLastError(error);
  }
  return thread;
}

}  // namespace

TMenuFolder ResolveMenuFolderWithin(const std::wstring& folder, DWORD wait_ms) {
  auto resolve = std::make_shared<TFolderMenus::TResolve>();
  resolve->Folder = folder;
  ui::UniqueKernelHandle thread = StartResolve(resolve);
  if (!thread) return ResolveMenuFolder(folder);
  if (WaitForSingleObject(thread.get(), wait_ms) != WAIT_OBJECT_0) {
    // Left to end on its own, holding its share, or to go with the process.
    TMenuFolder refused;
    refused.Refusal = Quoted(folder) + L" does not answer.";
    return refused;
  }
  return resolve->Result;
}

TFolderMenus::TFolderMenus(TMenuPainterHost& shared, const TOptionsType& options, TTrayMenu& tray_menu,
                           std::function<void()> show_settings)
    : shared_(shared),
      tray_menu_(tray_menu),
      show_settings_(std::move(show_settings)),
      window_(std::make_unique<ui::TForm>(nullptr, L"Pathwick", 200, 100)) {
  M = new ui::TPopupMenu(window_.get());
  M->Name = L"FolderMenu";
  items_ = CreateFolderMenuItems(*M);
  items_.MenuItemSettings->OnClick = [this](ui::TMenuItem*) {
    if (show_settings_) show_settings_();
  };
  engine_ = std::make_unique<TTrayMenu>(static_cast<TTrayMenuHost&>(*this), *M, items_, options);
  dialog_wait_ = new ui::TTimer(window_.get(), 200);
  dialog_wait_->OnTimer = [this](ui::TTimer* timer) {
    timer->SetEnabled(false);
    PostShow();
  };
  show_message_ = RegisterWindowMessageW(L"Pathwick.FolderMenu.7c1e94d2");
  resolved_message_ = RegisterWindowMessageW(L"Pathwick.FolderMenu.Resolved.7c1e94d2");

  ui::TForm& w = *window_;
  w.OnDrawItem = [this](DRAWITEMSTRUCT& dis) {
    if (dis.CtlType != ODT_MENU) return false;
    engine_->DrawMenuItem(&dis);
    return true;
  };
  w.OnMeasureItem = [this](MEASUREITEMSTRUCT& mis) {
    if (mis.CtlType != ODT_MENU) return false;
    engine_->MeasureMenuItem(&mis);
    return true;
  };
  w.OnMenuCommand = [this](WORD id) {
    if (ui::TMenuItem* item = M->Items()->Find(id)) item->Click();
  };
  w.OnInitMenuPopup = [this](HMENU menu, UINT, bool) { engine_->InitMenuPopup(menu); };
  w.OnMenuChar = [this](wchar_t ch, UINT flags, HMENU menu) { return engine_->MenuChar(ch, flags, menu); };
  w.OnMenuRButtonUp = [this](HMENU menu, UINT position) { engine_->MenuRButtonUp(menu, position); };
  w.OnMouseDown = [this](ui::TComponent*, ui::TMouseButton button, ui::TShiftState, int, int) {
    if (button == ui::TMouseButton::Right) engine_->ShowSelectedItemContextMenu();
  };
  w.OnSettingChange = [this](UINT action, const wchar_t* area) { engine_->SettingChange(action, area); };
  w.OnSysColorChange = [this] { engine_->FollowColourScheme(); };
  w.SetMessageHandler(show_message_, [this](ui::TMessage&) { ShowPending(); });
  w.SetMessageHandler(resolved_message_, [this](ui::TMessage& m) { Resolved(m.LParam); });
  watches_.OnTick = [this] { WatchTick(); };

  engine_->UpdateMeasures();
  engine_->CreateOwnerDrawScratch();
  engine_->FollowColourScheme();
}

// The engine holds M and the items, which the window owns.
TFolderMenus::~TFolderMenus() {
  watches_.OnTick = nullptr;
  watches_.Clear();
  engine_.reset();
  window_.reset();
}

bool TFolderMenus::MenuOpen() const { return engine_->TrayMenuOpen(); }

void TFolderMenus::DeferUntilMenuClosed(std::function<void()> work) { engine_->DeferUntilMenuClosed(std::move(work)); }

void TFolderMenus::MenuItemObjectClick(ui::TMenuItem* sender) { TTrayMenu::RunObjectItem(window_->Handle(), sender); }

void TFolderMenus::MenuItemALinkClick(ui::TMenuItem* sender) { TTrayMenu::OpenLinkItem(window_->Handle(), sender); }

// The menu open now is closed by the posted message, which the menu's loop
// hands out: an EndMenu from here could come before that loop runs.
void TFolderMenus::Request(const std::wstring& folder) {
  pending_ = folder;
  refresh_ = false;
  if (!posted_) PostShow();
}

void TFolderMenus::PostShow() {
  posted_ = true;
  PostMessageW(window_->Handle(), show_message_, 0, 0);
}

// The message may come inside the loop of the menu a request closed, before
// that loop has seen the end: the menu comes once it has ended.
void TFolderMenus::ShowPending() {
  if (pending_.empty()) {
    posted_ = false;
    return;
  }
  for (TTrayMenu* open : {engine_.get(), &tray_menu_}) {
    if (!open->TrayMenuOpen()) continue;
    EndMenu();
    open->DeferUntilMenuClosed([this] { PostShow(); });
    return;
  }
  if (DialogOpen()) {
    dialog_wait_->SetEnabled(true);
    return;
  }
  posted_ = false;
  auto resolve = std::make_shared<TResolve>();
  resolve->Folder = std::move(pending_);
  pending_.clear();
  resolve->Window = window_->Handle();
  resolve->Message = resolved_message_;
  // Never waited for: the thread ends on its own, holding its share.
  if (!StartResolve(resolve)) {
    ui::Application().ShowError(L"Cannot show the menu of \"" + resolve->Folder + L"\": " +
                                ui::SysErrorMessage(GetLastError()));
    return;
  }
  resolving_ = std::move(resolve);
}

void TFolderMenus::Resolved(LPARAM which) {
  // Only the last resolve asked for counts (each thread posts its own once,
  // after its answer); a request since, or a menu opened meanwhile (the tray
  // menu by a click), is the later wish, and the answer goes.
  ++resolves_ended_;
  if (!resolving_ || reinterpret_cast<LPARAM>(resolving_.get()) != which) return;
  std::shared_ptr<TResolve> resolve = std::move(resolving_);
  if (!pending_.empty() || posted_ || engine_->TrayMenuOpen() || tray_menu_.TrayMenuOpen()) return;
  if (DialogOpen()) {
    pending_ = resolve->Folder;
    dialog_wait_->SetEnabled(true);
    return;
  }
  const std::wstring& folder = resolve->Folder;
  const TMenuFolder& resolved = resolve->Result;
  if (!resolved.List) {
    refresh_ = false;
    ui::Application().ShowError(resolved.Refusal);
    return;
  }
  POINT at{};
  if (refresh_)
    at = shown_at_;
  else
    GetCursorPos(&at);
  refresh_ = false;
  engine_->FollowMonitorAt(at);
  engine_->BuildFolderMenu(resolved.List);
  ++shown_;
  shown_folder_ = folder;
  shown_at_ = at;
  // Watched from before the menu shows: a change meanwhile is seen.
  if (const std::wstring path = StampablePath(resolved.List.get()); !path.empty()) watches_.Watch(kTopLevel, path);
  engine_->TrackTrayMenu(at.x, at.y);
  watches_.Drop(kTopLevel);
}

// The top level is the outermost popup: with a submenu open (the thread
// lists the innermost popup first, so there are two) or an item's context
// menu, the change waits for the next tick.
void TFolderMenus::WatchTick() {
  if (!watches_.Watching(kTopLevel) || !watches_.Changed(kTopLevel) || !engine_->TrayMenuOpen()) return;
  if (engine_->ItemMenus().ItemMenuOpen() || OpenPopupCount() != 1 || !pending_.empty()) return;
  watches_.ClearChange(kTopLevel);
  Request(shown_folder_);
  refresh_ = true;
}

}  // namespace app

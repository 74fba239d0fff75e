#include "app/SingleInstance.h"

#include <cstdlib>
#include <cwctype>

namespace app {
namespace {

// The window class of the program's forms (ui::TForm); the main form is the
// only one. More than one such window (a test's own form) is fine: only a
// main form answers the hand-over.
constexpr const wchar_t* kFormClass = L"PathwickForm";

constexpr const wchar_t* kSwitchList =
    L"Pathwick knows these switches:\n"
    L"/menu\tshows the tray menu\n"
    L"/menu <folder>\tshows that folder's menu (a full path, a shell: name or a ::{...} name)\n"
    L"/settings\tshows the settings window\n"
    L"/exit\tends Pathwick";

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

}  // namespace

CommandLine ParseArguments(const std::vector<std::wstring>& args) {
  CommandLine result;
  if (args.empty()) return result;
  const auto menu_switch = [](const std::wstring& arg) { return Lower(arg) == L"/menu" || Lower(arg) == L"-menu"; };
  if (args.size() > 2 || (args.size() == 2 && !menu_switch(args[0]))) {
    std::wstring all;
    for (const auto& a : args) all += (all.empty() ? L"" : L" ") + a;
    result.error = L"Pathwick takes one switch at a time, not \"" + all + L"\".\n\n" + kSwitchList;
    return result;
  }
  if (args.size() == 2 && menu_switch(args[0])) {
    if (!IsMenuFolderForm(args[1])) {
      result.error = L"Pathwick takes a full path, a shell: name or a ::{...} name after /menu, not \"" + args[1] +
                     L"\" (in \"" + args[0] + L" " + args[1] + L"\").\n\n" + kSwitchList;
      return result;
    }
    result.action = Action::FolderMenu;
    result.folder = args[1];
    return result;
  }
  const std::wstring& arg = args.front();
  static const struct {
    const wchar_t* name;
    Action action;
  } kSwitches[] = {{L"menu", Action::Menu}, {L"settings", Action::Settings}, {L"exit", Action::Exit}};
  if (arg.size() > 1 && (arg[0] == L'/' || arg[0] == L'-')) {
    const std::wstring name = Lower(arg.substr(1));
    for (const auto& s : kSwitches) {
      if (name == s.name) {
        result.action = s.action;
        return result;
      }
    }
  }
  result.error = L"Pathwick does not know the switch \"" + arg + L"\".\n\n" + kSwitchList;
  return result;
}

bool IsMenuFolderForm(const std::wstring& text) {
  auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
  // A drive's full path, or a share's.
  if (text.size() >= 3 && letter(text[0]) && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/')) return true;
  if (text.size() > 2 && text[0] == L'\\' && text[1] == L'\\' && text[2] != L'\\') return true;
  if (text.size() > 6 && Lower(text.substr(0, 6)) == L"shell:") return true;
  return text.size() > 2 && text[0] == L':' && text[1] == L':';
}

std::vector<std::wstring> ProcessArguments() {
  std::vector<std::wstring> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__wargv[i]);
  return args;
}

UINT HandOverMessage() {
  static const UINT message = RegisterWindowMessageW(L"Pathwick.HandOver.7c1e94d2");
  return message;
}

std::wstring InstanceLock::DefaultName() { return L"Local\\Pathwick.Instance.7c1e94d2"; }

// The instance holds the mutex for as long as it runs, so a later start can
// tell a running instance (the mutex is held) from one that has ended (the
// mutex is free, or abandoned by a crash) whether or not it answers. The
// ready event tells later starts when the instance takes hand-overs.
InstanceLock::InstanceLock(const std::wstring& name, DWORD wait_ms) {
  mutex_.reset(CreateMutexW(nullptr, TRUE, name.c_str()));
  if (!mutex_) return;  // no lock to be had: run unguarded rather than not at all
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  ready_.reset(CreateEventW(nullptr, TRUE, FALSE, (name + L".Ready").c_str()));
  if (!existed) {
    Own();
    return;
  }
  HANDLE waits[2] = {mutex_.get(), ready_.get()};
  switch (WaitForMultipleObjects(ready_ ? 2 : 1, waits, FALSE, wait_ms)) {
    case WAIT_OBJECT_0:     // it ended meanwhile
    case WAIT_ABANDONED_0:  // it died: this process takes its place
      Own();
      break;
    default:  // ready (or still starting, or stuck there): hand over
      other_running_ = true;
      break;
  }
}

InstanceLock::~InstanceLock() {
  if (owned_) ReleaseMutex(mutex_.get());
}

void InstanceLock::Own() {
  owned_ = true;
  // Left signalled by an instance that has ended, while a later start kept
  // the event open.
  if (ready_) ResetEvent(ready_.get());
}

void InstanceLock::Ready() {
  if (owned_ && ready_) SetEvent(ready_.get());
}

bool InstanceLock::TakeOver() {
  if (!mutex_) return false;
  if (!owned_) {
    DWORD r = WaitForSingleObject(mutex_.get(), 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return false;  // it still runs, and does not answer
    Own();
  }
  other_running_ = false;
  return true;
}

void InstanceLock::Leave() {
  if (!owned_) return;
  if (ready_) ResetEvent(ready_.get());
  ReleaseMutex(mutex_.get());
  owned_ = false;
}

bool InstanceLock::OtherStillReady() const { return !ready_ || WaitForSingleObject(ready_.get(), 0) == WAIT_OBJECT_0; }

bool HandOver(Action action, const InstanceLock* found, DWORD timeout_ms, const std::wstring& folder) {
  if (action == Action::Start) action = Action::Settings;
  COPYDATASTRUCT data{};
  data.dwData = kFolderMenuCopyTag;
  data.cbData = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
  data.lpData = const_cast<wchar_t*>(folder.c_str());
  const UINT message = HandOverMessage();
  for (HWND hwnd = FindWindowExW(nullptr, nullptr, kFormClass, nullptr); hwnd;
       hwnd = FindWindowExW(nullptr, hwnd, kFormClass, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId()) continue;
    // An instance that has left answers no more; its form may not even
    // take the message until it has gone.
    if (found && !found->OtherStillReady()) return false;
    // The running instance may then bring its window to the front.
    AllowSetForegroundWindow(pid);
    DWORD_PTR answer = 0;
    const bool sent = action == Action::FolderMenu
                          ? SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                                SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout_ms, &answer)
                          : SendMessageTimeoutW(hwnd, message, static_cast<WPARAM>(action), 0,
                                                SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout_ms, &answer);
    if (sent && answer == static_cast<DWORD_PTR>(kHandOverAnswer)) return true;
  }
  return false;
}

}  // namespace app

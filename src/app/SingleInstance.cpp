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
  if (args.size() > 1) {
    std::wstring all;
    for (const auto& a : args) all += (all.empty() ? L"" : L" ") + a;
    result.error = L"Pathwick takes one switch at a time, not \"" + all + L"\".\n\n" + kSwitchList;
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

InstanceLock::InstanceLock(const std::wstring& name, DWORD wait_ms) {
  mutex_.reset(CreateMutexW(nullptr, TRUE, name.c_str()));
  if (!mutex_) return;  // no lock to be had: run unguarded rather than not at all
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    owned_ = true;
    return;
  }
  switch (WaitForSingleObject(mutex_.get(), wait_ms)) {
    case WAIT_OBJECT_0:  // the other instance is ready
      owned_ = true;
      other_running_ = true;
      break;
    case WAIT_ABANDONED:  // it died while starting: this process takes its place
      owned_ = true;
      break;
    default:  // still starting, or stuck there: try the hand-over all the same
      other_running_ = true;
      break;
  }
}

InstanceLock::~InstanceLock() {
  if (owned_) ReleaseMutex(mutex_.get());
}

void InstanceLock::Ready() {
  if (!owned_) return;
  ReleaseMutex(mutex_.get());
  owned_ = false;
}

bool InstanceLock::TakeOver() {
  if (!owned_) return false;
  other_running_ = false;
  return true;
}

bool HandOver(Action action, DWORD timeout_ms) {
  if (action == Action::Start) action = Action::Settings;
  const UINT message = HandOverMessage();
  for (HWND hwnd = FindWindowExW(nullptr, nullptr, kFormClass, nullptr); hwnd;
       hwnd = FindWindowExW(nullptr, hwnd, kFormClass, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId()) continue;
    // The running instance may then bring its window to the front.
    AllowSetForegroundWindow(pid);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(hwnd, message, static_cast<WPARAM>(action), 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout_ms,
                            &answer) &&
        answer == static_cast<DWORD_PTR>(kHandOverAnswer))
      return true;
  }
  return false;
}

}  // namespace app

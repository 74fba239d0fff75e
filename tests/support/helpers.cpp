/*
 * Gives tests the means to set up files, drive menus and windows, and judge results by looking at
 * the screen. Nearly all waiting rests on WaitFor, which keeps pumping the calling thread's
 * messages, so windows of that thread stay alive while a test waits for them. Menus and modal
 * loops are driven from inside by TimerScript, whose steps run from timer messages, or from
 * outside by posted keys. Painted results are read through ScreenPixels, a one-time copy of a
 * screen area that the checks for dialogs, menus and painting count colours in. Several types
 * change something shared in the constructor and undo it in the destructor, so their scope sets
 * how long the change lasts.
 */
#include "support/helpers.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "shell/DeviceNames.h"
#include "ui/Application.h"
#include "ui/Handles.h"
#include "ui/Strings.h"

namespace testsupport {

// Sharing read, write and delete lets a file be read while another handle still has it open. A
// file that cannot be opened gives the same empty string as an empty file.
std::string ReadFileBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out(GetFileSize(h, nullptr), '\0');
  DWORD got = 0;
  ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
  CloseHandle(h);
  out.resize(got);
  return out;
}

void ClickAt(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int sx = GetSystemMetrics(SM_CXSCREEN) - 1, sy = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT in[3] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  // Absolute mouse positions run from 0 to 65535 across the primary screen, whatever its size. On
  // a screen 1024 pixels wide, a centre at x = 512 becomes 512 * 65535 / 1023 = 32799.
  in[0].mi.dx = ((r.left + r.right) / 2) * 65535 / sx;
  in[0].mi.dy = ((r.top + r.bottom) / 2) * 65535 / sy;
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // The move, press and release go in as one call, so no other input can fall between them. The
  // click lands on whatever window is on top at that point.
  SendInput(3, in, sizeof(INPUT));
}

// COM must be initialised on the calling thread, or the link object cannot be created and the
// result is false. The same object is then asked for IPersistFile, which writes the .lnk file.
bool WriteShortcut(const std::wstring& file, const std::wstring& target) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(target.c_str());
  ui::ComPtr<IPersistFile> persist;
  return SUCCEEDED(link.As(&persist)) && SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

namespace {
std::wstring Utf8ToWide(const char* s) {
  // A length of -1 makes the count include the terminating zero: "abc" gives n = 4, and the last
  // character is dropped below to leave a string of 3.
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
  if (!out.empty() && out.back() == L'\0') out.pop_back();
  return out;
}

// A Unix path of the build (from CMake) as a Windows path through Z:.
std::wstring UnixToWindows(const std::wstring& unix_path) {
  std::wstring p = L"Z:" + unix_path;
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return p;
}
}  // namespace

// Gives an empty list when the desktop folder or the parse fails. The path is copied first because
// ParseDisplayName takes a writable buffer.
UniquePidl ParseAbsolute(const std::wstring& path) {
  ui::ComPtr<IShellFolder> desktop;
  SHGetDesktopFolder(desktop.GetAddressOf());
  UniquePidl list;
  std::wstring copy = path;
  if (!desktop || FAILED(desktop->ParseDisplayName(nullptr, nullptr, copy.data(), nullptr,
                                                   reinterpret_cast<LPITEMIDLIST*>(list.put()), nullptr)))
    return {};
  return list;
}

TempDir::TempDir(const std::wstring& prefix) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  // The process id keeps parallel test runs apart and the counter keeps directories of one run
  // apart. A name left over from an earlier run only moves the counter on; another error ends the
  // loop, with path_ set though no directory was made.
  for (;;) {
    path_ = std::wstring(temp) + prefix + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++counter);
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

// Creates each level in turn, since CreateDirectoryW makes only the last part of a path. For "a\b"
// the first round takes "a", the second "b", and then start = 4 exceeds the size 3. Levels that
// exist already merely make their call fail, which is ignored.
std::wstring TempDir::MakeDir(const std::wstring& relative) {
  std::wstring full = path_;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    full += L"\\" + relative.substr(start, end - start);
    CreateDirectoryW(full.c_str(), nullptr);
    start = end + 1;
  }
  return full;
}

// The parent folder must exist already, for example through MakeDir. An existing file is replaced.
// The path is returned even if the file could not be created.
std::wstring TempDir::MakeFile(const std::wstring& relative, const std::string& content, DWORD attributes) {
  std::wstring full = path_ + L"\\" + relative;
  HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
  }
  if (attributes != FILE_ATTRIBUTE_NORMAL) SetFileAttributesW(full.c_str(), attributes);
  return full;
}

// Works with EmptyFolder by mutual recursion, as RemoveDirectoryW takes only empty directories.
// Success means that the path is gone at the end, so a path that never existed also gives true.
bool RemoveTree(const std::wstring& path) {
  EmptyFolder(path);
  RemoveDirectoryW(path.c_str());
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void EmptyFolder(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = path + L"\\" + name;
      // A file named like a device ("COM1.lnk") is reached only in the
      // verbatim form; the plain path would open the device.
      if (IsDeviceName(name) && full.size() > 2 && full[1] == L':') full = L"\\\\?\\" + full;
      // DeleteFileW refuses read-only files, so the attributes are reset first. The directory test
      // below still uses the attributes found by the enumeration.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
}

// Runs at least one round even for 0 ms. The signed difference keeps the deadline right when the
// tick count wraps: with end = 5 and now = 0xFFFFFFFB, 10 ms are left.
void PumpMessages(int ms) {
  DWORD end = GetTickCount() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (static_cast<int>(end - GetTickCount()) > 0);
}

// The condition is tested before any waiting and once more after the deadline, so a change during
// the last round still counts. It runs many times and must bear being repeated.
bool WaitFor(const std::function<bool()>& cond, int timeout_ms) {
  DWORD end = GetTickCount() + timeout_ms;
  while (!cond()) {
    if (static_cast<int>(end - GetTickCount()) <= 0) return cond();
    PumpMessages(10);
  }
  return true;
}

// The window's thread answers a message sent from another thread only when it next looks for
// messages, so an answer shows that it has come back from earlier work. The timeout holds for each
// round: 1000 ms can add up to 4 seconds.
bool WaitHandled(HWND window, int timeout_ms) {
  // A key press is two posted messages (and what they post in turn): one
  // round to reach the first, one after each.
  for (int round = 0; round < 4; ++round) {
    DWORD_PTR answer = 0;
    if (!IsWindow(window) ||
        !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, timeout_ms, &answer))
      return false;
  }
  return true;
}

bool InMenuLoop(DWORD thread_id) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread_id, &info) && (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE));
}

// Tells a painted dialog from a blank or foreign area by three signs: at least 8 colours, a
// fiftieth of the area near the button face colour, and 8 pixel rows with text colour. An area of
// 400 by 300 has 120000 pixels, so 2400 must be near the face colour.
bool ShowsDialogWindow(const RECT& area) {
  ScreenPixels p(area);
  const int all = p.Width() * p.Height();
  return all > 0 && p.Colours() >= 8 && p.CountNear(GetSysColor(COLOR_BTNFACE), 4) * 50 >= all &&
         p.RowsWith(GetSysColor(COLOR_BTNTEXT), 2, 24) >= 8;
}

std::string Described(const RECT& area) {
  ScreenPixels p(area);
  char text[200];
  // The commonest colour is printed as a COLORREF, which has blue in the high byte: pure red
  // appears as 0000FF.
  snprintf(text, sizeof text, "%dx%d, %zu colours, commonest %06lX, face %d, menu %d, highlight %d", p.Width(),
           p.Height(), p.Colours(), static_cast<unsigned long>(p.Commonest()),
           p.CountNear(GetSysColor(COLOR_BTNFACE), 4), p.CountNear(GetSysColor(COLOR_MENU), 4),
           p.CountNear(GetSysColor(COLOR_HIGHLIGHT), 8));
  return text;
}

// An empty area or a failed copy leaves pixels_ empty, though width and height keep the values of
// the area.
ScreenPixels::ScreenPixels(const RECT& area)
    : width_(std::max(0L, area.right - area.left)), height_(std::max(0L, area.bottom - area.top)) {
  if (!width_ || !height_) return;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width_;
  // A negative height makes the rows run from the top down, so pixel (x, y) is found at y * width
  // + x.
  bi.bmiHeader.biHeight = -height_;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    // CAPTUREBLT brings in layered windows that lie over the area.
    if (BitBlt(mem, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY | CAPTUREBLT)) {
      // GDI may batch its drawing, so it must be flushed before the bits are read directly.
      GdiFlush();
      const DWORD* p = static_cast<const DWORD*>(bits);
      pixels_.reserve(static_cast<size_t>(width_) * height_);
      // The top byte of a 32-bit pixel carries no colour. Left in, it could make equal colours
      // count as different.
      for (size_t i = 0; i < static_cast<size_t>(width_) * height_; ++i) pixels_.push_back(p[i] & 0xFFFFFF);
    }
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Stored pixels have red in the high byte, a COLORREF has it in the low one: 0x112233 comes back
// as 0x332211. An index beyond the copied pixels throws.
COLORREF ScreenPixels::At(int x, int y) const {
  DWORD p = pixels_.at(static_cast<size_t>(y) * width_ + x);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

size_t ScreenPixels::Colours() const { return std::set<DWORD>(pixels_.begin(), pixels_.end()).size(); }

COLORREF ScreenPixels::Commonest() const {
  std::map<DWORD, int> counts;
  for (DWORD p : pixels_) ++counts[p];
  DWORD best = 0;
  int most = -1;
  // The map runs in ascending order and only a greater count replaces the best, so a tie goes to
  // the lowest pixel value. With no pixels the result is black.
  for (const auto& [p, n] : counts)
    if (n > most) {
      best = p;
      most = n;
    }
  return RGB((best >> 16) & 0xFF, (best >> 8) & 0xFF, best & 0xFF);
}

namespace {
// Each channel must lie within the tolerance by itself, bounds included. A red of 240 matches 244
// at tolerance 4, but not 245.
bool Near(DWORD p, COLORREF c, int tolerance) {
  return std::abs(static_cast<int>((p >> 16) & 0xFF) - GetRValue(c)) <= tolerance &&
         std::abs(static_cast<int>((p >> 8) & 0xFF) - GetGValue(c)) <= tolerance &&
         std::abs(static_cast<int>(p & 0xFF) - GetBValue(c)) <= tolerance;
}
}  // namespace

int ScreenPixels::CountNear(COLORREF colour, int tolerance) const {
  int n = 0;
  for (DWORD p : pixels_) n += Near(p, colour, tolerance);
  return n;
}

// Counts pixel rows, not lines of text: one line of text adds a row for each pixel of height in
// which it has enough matching pixels.
int ScreenPixels::RowsWith(COLORREF colour, int min_pixels, int tolerance) const {
  int rows = 0;
  for (int y = 0; y < height_; ++y) {
    int n = 0;
    for (int x = 0; x < width_; ++x) n += Near(pixels_[static_cast<size_t>(y) * width_ + x], colour, tolerance);
    rows += n >= min_pixels;
  }
  return rows;
}

// Captures of different sizes cannot be compared by position, so all pixels of this one count as
// different.
int ScreenPixels::CountDiffering(const ScreenPixels& other) const {
  if (other.width_ != width_ || other.height_ != height_) return static_cast<int>(pixels_.size());
  int n = 0;
  for (size_t i = 0; i < pixels_.size(); ++i) n += pixels_[i] != other.pixels_[i];
  return n;
}

RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Takes a new copy of the screen for each test. It sees what is on the screen, so a window
// covering this one adds its colours too.
bool WaitPainted(HWND window, size_t min_colours, int timeout_ms) {
  return WaitFor([&] { return IsWindow(window) && ScreenPixels(ScreenRect(window)).Colours() >= min_colours; },
                 timeout_ms);
}

// Gives 0 unless at least a third of the examined area is near the background colour, so a popup
// not yet painted does not pass for one with text. In a popup 200 pixels wide the leftmost 50 are
// skipped.
int MenuTextRows(HWND popup, COLORREF text, COLORREF background) {
  RECT r = ScreenRect(popup);
  r.left += (r.right - r.left) / 4;  // past the icons
  ScreenPixels pixels(r);
  if (pixels.Empty() || pixels.CountNear(background, 8) < pixels.Width() * pixels.Height() / 3) return 0;
  return pixels.RowsWith(text, 2);
}

namespace {
// #32768 is the system's window class for popup menus.
BOOL CALLBACK CollectPopupMenu(HWND hwnd, LPARAM lp) {
  if (IsWindowVisible(hwnd) && ClassName(hwnd) == L"#32768") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

struct WindowsOfProcess {
  DWORD pid;
  bool visible_only;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND hwnd, LPARAM lp) {
  auto* c = reinterpret_cast<WindowsOfProcess*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == c->pid && (!c->visible_only || IsWindowVisible(hwnd))) c->found.push_back(hwnd);
  return TRUE;
}
}  // namespace

std::vector<HWND> OpenPopupMenus(DWORD thread_id) {
  std::vector<HWND> found;
  EnumThreadWindows(thread_id, CollectPopupMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

// With several menus open, the last one enumerated is taken.
HWND FindOpenPopupMenu(DWORD thread_id) {
  auto all = OpenPopupMenus(thread_id);
  return all.empty() ? nullptr : all.back();
}

HMENU PopupMenuHandle(HWND popup) { return reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)); }

// The keys are posted, so this returns before the menu has handled them; WaitHandled can wait for
// that. The release has bits 30 and 31 set, meaning that the key was down and is going up. Without
// an open menu nothing is sent.
void SendMenuKey(UINT vk) {
  HWND popup = FindOpenPopupMenu();
  if (!popup) return;
  PostMessageW(popup, WM_KEYDOWN, vk, 1);
  PostMessageW(popup, WM_KEYUP, vk, 0xC0000001);
}

namespace {
// A timer callback gets only the timer's id, so this map leads from the id back to its script.
std::map<UINT_PTR, TimerScript*>& Scripts() {
  static std::map<UINT_PTR, TimerScript*> scripts;
  return scripts;
}
}  // namespace

// A timer without a window fires through whichever message loop the thread is running, including
// the modal loop of a menu or dialog. The map keeps a plain pointer to this object, so it must
// stay at its address until destroyed, on the thread that made it.
TimerScript::TimerScript(std::vector<std::function<bool()>> steps, int delay_ms) : steps_(std::move(steps)) {
  timer_ = SetTimer(nullptr, 0, delay_ms, &TimerScript::OnTimer);
  Scripts()[timer_] = this;
}

TimerScript::~TimerScript() {
  KillTimer(nullptr, timer_);
  Scripts().erase(timer_);
}

void CALLBACK TimerScript::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Scripts().find(id);
  // KillTimer does not take back a WM_TIMER already in the queue, so a tick may arrive after its
  // script has gone.
  if (it == Scripts().end()) return;
  TimerScript* self = it->second;
  if (self->next_ >= self->steps_.size()) {
    KillTimer(nullptr, id);
    return;
  }
  // The index moves on before the step runs, because a step may enter a modal loop in which the
  // timer fires again. If step 0 opens a menu and blocks, the next tick runs step 1 inside that
  // menu's loop instead of repeating step 0.
  size_t index = self->next_++;
  // A step that returns false cancels the steps after it; the next tick then stops the timer.
  if (!self->steps_[index]()) self->next_ = self->steps_.size();
}

std::wstring SaveScreenshot(const std::wstring& name) {
  std::wstring dir = UnixToWindows(Utf8ToWide(PW_BINARY_DIR)) + L"\\..\\screenshots";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring path = dir + L"\\" + name + L".bmp";
  HDC screen = GetDC(nullptr);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // The height stays positive here because a BMP file normally stores its rows from the bottom up,
  // so the bits can be written as they are.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY | CAPTUREBLT);
  SelectObject(mem, old);
  GdiFlush();
  // Each row is padded to a multiple of 4 bytes. A width of 1366 needs 4098 bytes of colour and
  // takes 4100.
  DWORD row = ((w * 3 + 3) / 4) * 4;
  DWORD image = row * h;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + image;
  bool ok = false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD n;
    ok = WriteFile(file, &fh, sizeof fh, &n, nullptr) && WriteFile(file, &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr) &&
         WriteFile(file, bits, image, &n, nullptr);
    CloseHandle(file);
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok ? path : std::wstring();
}

// The handler holds a pointer to this object, which must therefore not move. The destructor clears
// the handler instead of restoring an earlier one, so captures must not be nested.
ErrorCapture::ErrorCapture() {
  ui::Application().OnShowException = [this](const std::wstring& text) { messages_.push_back(text); };
}
ErrorCapture::~ErrorCapture() { ui::Application().OnShowException = nullptr; }

std::wstring PathwickExe() { return UnixToWindows(Utf8ToWide(PW_BINARY_DIR)) + L"\\Pathwick.exe"; }
std::wstring SourcePath(const std::wstring& relative) {
  return UnixToWindows(Utf8ToWide(PW_SOURCE_DIR)) + L"\\" + relative;
}

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& args) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
  // into the command line, so it gets a buffer of its own.
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
  if (pi_.hProcess) WaitForInputIdle(pi_.hProcess, 10000);
}

ChildProcess::~ChildProcess() {
  if (!pi_.hProcess) return;
  if (Running()) {
    TerminateProcess(pi_.hProcess, 1);
    // Termination is only started by the call above. Waiting for it lets the process release its
    // files before the test goes on to delete them.
    WaitForSingleObject(pi_.hProcess, 5000);
  }
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
}

bool ChildProcess::Running() const {
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitExit(int timeout_ms) {
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, timeout_ms) == WAIT_OBJECT_0;
}

// A process still running reports STILL_ACTIVE (259), so wait with WaitExit first.
DWORD ChildProcess::ExitCode() const {
  DWORD code = 0;
  GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

std::vector<HWND> ChildProcess::Windows(bool visible_only) const {
  WindowsOfProcess ctx{pi_.dwProcessId, visible_only, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

HWND ChildProcess::FindWindowOfClass(const std::wstring& class_name, bool visible_only) const {
  for (HWND h : Windows(visible_only))
    if (ClassName(h) == class_name) return h;
  return nullptr;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

namespace {
struct TitledWindows {
  std::wstring part;
  std::vector<HWND> found;
};
BOOL CALLBACK CollectTitledWindow(HWND hwnd, LPARAM lp) {
  auto* c = reinterpret_cast<TitledWindows*>(lp);
  if (IsWindowVisible(hwnd) && StrStrIW(WindowText(hwnd).c_str(), c->part.c_str())) c->found.push_back(hwnd);
  return TRUE;
}
}  // namespace

std::vector<HWND> WindowsTitled(const std::wstring& part) {
  TitledWindows ctx{part, {}};
  EnumWindows(CollectTitledWindow, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// WM_CLOSE is posted, so a window that answers with a prompt does not block this thread. The wait
// searches again each time and needs every visible window with that title gone, including ones
// opened meanwhile.
bool CloseWindowsTitled(const std::wstring& part, int timeout_ms) {
  for (HWND hwnd : WindowsTitled(part)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return WaitFor([&] { return WindowsTitled(part).empty(); }, timeout_ms);
}

HiddenExtensions::HiddenExtensions(bool hide) {
  static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
  DWORD size = sizeof old_;
  // had_ tells a missing value from a stored 0, so the destructor can delete the value again
  // instead of leaving one behind.
  had_ =
      RegQueryValueExW(key_, L"HideFileExt", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
  const DWORD value = hide ? 1 : 0;
  RegSetValueExW(key_, L"HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

HiddenExtensions::~HiddenExtensions() {
  if (had_)
    RegSetValueExW(key_, L"HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
  else
    RegDeleteValueW(key_, L"HideFileExt");
  RegCloseKey(key_);
}

// The match is tested after dispatch, so the message has taken effect by the time this returns.
// Only messages taken out by this loop count; sent messages and those handled by a nested modal
// loop are not seen.
bool WaitDispatched(const std::function<bool(const MSG&)>& match, int count, int timeout_ms) {
  const DWORD end = GetTickCount() + timeout_ms;
  int seen = 0;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (match(msg) && ++seen >= count) return true;
    }
    const int left = static_cast<int>(end - GetTickCount());
    if (left <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

// Posted messages come out in the order they went in, so once the mark arrives, those posted to
// this thread before it have been taken out. Paint and timer messages are not covered, as the
// system produces them only when no posted messages wait.
bool WaitPostedHandled(int timeout_ms) {
  static const UINT mark = RegisterWindowMessageW(L"PathwickTestQueueMark");
  static WPARAM next_cookie = 0;
  // A modal loop run by a message handled here may take a mark out and drop
  // it (a thread message has no window): another is posted now and then, and
  // any mark of this call will do, each posted after the call began.
  const WPARAM first = ++next_cookie;
  PostThreadMessageW(GetCurrentThreadId(), mark, first, 0);
  DWORD end = GetTickCount() + timeout_ms, repost = GetTickCount() + 250;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!msg.hwnd && msg.message == mark) {
        // If one call posts marks 1 and 2 and ends on 1, the next call starts at 3 and skips the
        // leftover 2.
        if (msg.wParam >= first) return true;
        continue;  // an earlier call's
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    DWORD now = GetTickCount();
    if (static_cast<int>(end - now) <= 0) return false;
    if (static_cast<int>(repost - now) <= 0) {
      PostThreadMessageW(GetCurrentThreadId(), mark, ++next_cookie, 0);
      repost = now + 250;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

namespace {

struct ProcessWindow {
  DWORD pid;
  bool found;
};

BOOL CALLBACK FindVisibleWindowOf(HWND hwnd, LPARAM lp) {
  auto* ctx = reinterpret_cast<ProcessWindow*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != ctx->pid || !IsWindowVisible(hwnd)) return TRUE;
  ctx->found = true;
  // One visible window is enough, so the enumeration stops here.
  return FALSE;
}

}  // namespace

// Asks that each running process of that name has a visible window. With no such process the
// answer is also true, so start them before calling.
bool WaitProcessesShowWindows(const std::wstring& exe_name, int timeout_ms) {
  return WaitFor(
      [&] {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return false;
        bool all = true;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        // Ends at the first process without a visible window; WaitFor then tries again with a new
        // snapshot.
        for (BOOL more = Process32FirstW(snapshot, &entry); more && all; more = Process32NextW(snapshot, &entry)) {
          if (_wcsicmp(entry.szExeFile, exe_name.c_str()) != 0) continue;
          ProcessWindow ctx{entry.th32ProcessID, false};
          EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&ctx));
          all = ctx.found;
        }
        CloseHandle(snapshot);
        return all;
      },
      timeout_ms);
}

// The function looked up here is exported by Wine only. Elsewhere the lookup gives null and the
// result is an empty string.
std::wstring UnixPathOf(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unix_name ? unix_name(path.c_str()) : nullptr;
  if (!name) return {};
  std::wstring out = ui::FromUtf8(name);
  // Wine allocates the name on the process heap and leaves freeing it to the caller.
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Success is judged by the done condition alone, within 10 seconds; the program's exit code is not
// looked at. Closing the handles does not end the program.
bool RunUnixProgram(std::wstring command, const std::function<bool()>& done) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process))
    return false;
  ui::UniqueKernelHandle thread(process.hThread), handle(process.hProcess);
  return WaitFor(done, 10000);
}

// The target goes into the link as given, so it must be a Unix path. The names stand between
// double quotes and must not contain any.
bool MakeUnixLink(const std::wstring& folder, const std::wstring& link_name, const std::wstring& target) {
  const std::wstring unix_folder = UnixPathOf(folder);
  const std::wstring link = folder + L"\\" + link_name;
  return !unix_folder.empty() &&
         RunUnixProgram(L"/bin/ln -s \"" + target + L"\" \"" + unix_folder + L"/" + link_name + L"\"",
                        [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}
// rm takes away the link itself and leaves its target alone.
bool RemoveUnixLink(const std::wstring& folder, const std::wstring& link_name) {
  const std::wstring unix_folder = UnixPathOf(folder);
  const std::wstring link = folder + L"\\" + link_name;
  return !unix_folder.empty() &&
         RunUnixProgram(L"/bin/rm \"" + unix_folder + L"/" + link_name + L"\"", [&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

}  // namespace testsupport

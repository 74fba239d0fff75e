// The colour scheme: the apps theme from the registry, high contrast from
// the system, and the undocumented uxtheme entries Windows 10 and 11 use for
// their own dark menus. Those are found by ordinal and only on builds known
// to have them: an ordinal means something else on other builds.
#include "ui/Theme.h"

#include "ui/Graphics.h"
#include "ui/Registry.h"

namespace ui {

namespace {

// The system's build number; 0 when it cannot be told.
DWORD SystemBuild() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                   : nullptr;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!get || get(&info) != 0 || info.dwMajorVersion < 10) return 0;
  return info.dwBuildNumber;
}

// A system library loaded for the process's lifetime.
class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name) : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~SystemLibrary() {
    if (module_) FreeLibrary(module_);
  }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;
  template <typename Fn>
  Fn Find(const char* name_or_ordinal) const {
    return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name_or_ordinal))) : nullptr;
  }

 private:
  HMODULE module_;
};

// uxtheme's preferred app modes.
enum PreferredAppMode { AppModeDefault = 0, AppModeForceDark = 2 };

constexpr DWORD kDarkControlsBuild = 17763;  // the DarkMode_* control themes
constexpr DWORD kAppModeBuild = 18362;       // SetPreferredAppMode, FlushMenuThemes
constexpr DWORD kDarkTitleBarBuild = 18985;  // DWMWA_USE_IMMERSIVE_DARK_MODE as 20
constexpr DWORD kUseImmersiveDarkMode = 20;

HighContrastQuery high_contrast_query = nullptr;

}  // namespace

void SetHighContrastQuery(HighContrastQuery query) { high_contrast_query = query; }

bool HighContrastOn() {
  if (high_contrast_query) return high_contrast_query();
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

ColourScheme CurrentColourScheme() {
  if (HighContrastOn()) return HighContrastScheme;
  TRegistryKey key = TRegistryKey::Open(HKEY_CURRENT_USER, PersonalizeKey, KEY_QUERY_VALUE);
  if (!key) return LightScheme;
  DWORD value = 1, type = REG_NONE, size = sizeof value;
  if (RegQueryValueExW(key.get(), AppsUseLightThemeValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return LightScheme;
  return value == 0 ? DarkScheme : LightScheme;
}

MenuColours MenuColoursFor(ColourScheme scheme) {
  if (scheme == DarkScheme)
    return {RGB(43, 43, 43), RGB(65, 65, 65), RGB(255, 255, 255), RGB(255, 255, 255), RGB(128, 128, 128)};
  // Disabled captions have always been written in the plain text colour.
  COLORREF text = SysColor(COLOR_WINDOWTEXT);
  return {SysColor(COLOR_MENU), SysColor(COLOR_HIGHLIGHT), text, SysColor(COLOR_HIGHLIGHTTEXT), text};
}

PageColours PageColoursFor(ColourScheme scheme) {
  if (scheme == DarkScheme)
    return {RGB(32, 32, 32), RGB(240, 240, 240), RGB(25, 25, 25),   RGB(255, 255, 255),
            RGB(65, 65, 65), RGB(255, 255, 255), RGB(128, 128, 128)};
  return {SysColor(COLOR_BTNFACE),   SysColor(COLOR_BTNTEXT),       SysColor(COLOR_WINDOW),  SysColor(COLOR_WINDOWTEXT),
          SysColor(COLOR_HIGHLIGHT), SysColor(COLOR_HIGHLIGHTTEXT), SysColor(COLOR_GRAYTEXT)};
}

void FollowDarkControlTheme(HWND control, ColourScheme scheme, const wchar_t* dark_class) {
  static const DWORD build = SystemBuild();
  if (!control || build < kDarkControlsBuild) return;
  static const SystemLibrary uxtheme(L"uxtheme.dll");
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  static const auto set_theme = uxtheme.Find<SetWindowThemeFn>("SetWindowTheme");
  // A null class gives the control its usual theme back.
  if (set_theme) set_theme(control, scheme == DarkScheme ? dark_class : nullptr, nullptr);
}

void FollowSystemDarkMode(ColourScheme scheme, HWND window) {
  static const DWORD build = SystemBuild();
  const bool dark = scheme == DarkScheme;
  if (build >= kAppModeBuild) {
    static const SystemLibrary uxtheme(L"uxtheme.dll");
    using SetPreferredAppModeFn = int(WINAPI*)(int);
    using FlushMenuThemesFn = void(WINAPI*)();
    static const auto set_mode = uxtheme.Find<SetPreferredAppModeFn>(MAKEINTRESOURCEA(135));
    static const auto flush = uxtheme.Find<FlushMenuThemesFn>(MAKEINTRESOURCEA(136));
    if (set_mode) set_mode(dark ? AppModeForceDark : AppModeDefault);
    if (flush) flush();
  }
  if (window && build >= kDarkTitleBarBuild) {
    static const SystemLibrary dwmapi(L"dwmapi.dll");
    using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    static const auto set_attribute = dwmapi.Find<DwmSetWindowAttributeFn>("DwmSetWindowAttribute");
    BOOL on = dark;
    if (set_attribute) set_attribute(window, kUseImmersiveDarkMode, &on, sizeof on);
  }
}

}  // namespace ui

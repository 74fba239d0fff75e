// Scaffolding until the tray icon component lands.
#include "tray/KelmTrayIcon.h"

// Holds the tray icon's settings in plain fields that the header's getters read back; no setter
// here calls the shell.
std::function<BOOL(DWORD, NOTIFYICONDATAW*)> TKelmTrayIcon::ShellNotifyIcon;

TKelmTrayIcon::TKelmTrayIcon(ui::TComponent* owner) : ui::TComponent(owner) {}
TKelmTrayIcon::~TKelmTrayIcon() = default;
void TKelmTrayIcon::SetActive(bool active) { active_ = active; }
void TKelmTrayIcon::SetHint(const std::wstring& hint) { hint_ = hint; }
// Icon() returns a reference to icon_, so callers holding it see the new icon.
void TKelmTrayIcon::SetIcon(const ui::TIcon& icon) { icon_.Assign(icon.Handle()); }
void TKelmTrayIcon::SetSeparateIcon(bool separate) { separate_icon_ = separate; }
HWND TKelmTrayIcon::HiddenWindow() const { return nullptr; }

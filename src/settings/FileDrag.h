#pragma once
// TFileDrag: a drop target for files dragged from the shell, attached to a
// windowed control.
//
// Attaching adds a message hook for WM_DROPFILES to the control
// (ui::TWinControl::AddMessageHook); the window procedure is left as it is, so
// every other message reaches the control unchanged. WM_DROPFILES is handled
// here and not passed on. Destruction unregisters the window as a drop target
// while it lives and removes the hook; when the control goes first, the hook
// goes with it. The hook runs inside the control's window procedure guard, so
// an exception raised while a drop is handled goes to the application's error
// box, never out of the window procedure.
//
// Everything here runs on the user-interface thread.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/Window.h"

class TFileDrag : public ui::TComponent {
 public:
  // Attaches to owner when it is a windowed control (ui::TWinControl with a
  // window); otherwise nothing is attached and EnableDrop is false.
  explicit TFileDrag(ui::TComponent* owner);
  ~TFileDrag() override;

  // The last drop, index-aligned: full paths in the shell's order, the part
  // after the last backslash, the part of that after its first dot.
  const std::vector<std::wstring>& NameWithPath() const { return name_with_path_; }
  const std::vector<std::wstring>& NameOnly() const { return name_only_; }
  const std::vector<std::wstring>& Extension() const { return extension_; }
  int FileCount() const { return file_count_; }

  bool EnableDrop() const { return enable_drop_; }
  // Registers or unregisters the window as a drop target at once.
  void SetEnableDrop(bool enable);

  // Raised once per drop, after the lists are filled and the drop handle is
  // released, with the dropped full paths in the shell's order.
  std::function<void(const std::vector<std::wstring>& paths)> OnDrop;

  HWND WindowHandle() const { return window_handle_; }

  // Splits a path as a drop does: name after the last backslash (the whole
  // path when there is none), extension after the name's first dot.
  static void SplitDroppedPath(const std::wstring& path, std::wstring& name_only, std::wstring& extension);

 private:
  void Drop(HDROP drop);

  std::vector<std::wstring> name_with_path_;
  std::vector<std::wstring> name_only_;
  std::vector<std::wstring> extension_;
  int file_count_ = 0;
  bool enable_drop_ = true;
  HWND window_handle_ = nullptr;  // borrowed: the owner's window
  ui::TMessageHookHandle hook_;
};

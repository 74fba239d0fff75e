#include "menu/LinksMenu.h"

#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/Main.h"
#include "links/LinksFolder.h"
#include "menu/Procs.h"
#include "options/Options.h"
#include "shell/DeviceNames.h"
#include "shell/Varkel_MathRoutines.h"
#include "shell/Varkel_ShellRoutines.h"
#include "ui/application.h"
#include "ui/errors.h"
#include "ui/strings.h"

namespace {

bool g_rebuild_pending = false;

int SmallIconIndex(const std::wstring& path) {
  SHFILEINFOW sfi{};
  // The shell reads a link for its icon, which for a device name would open
  // the device: such a link shows the icon of its file type, from the name.
  UINT by_type = IsDeviceName(path) ? SHGFI_USEFILEATTRIBUTES : 0;
  SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | by_type);
  int index = Max(0, sfi.iIcon);
  return Min(ImageList_GetImageCount(MainForm->ImageList) - 1, index);
}

void RebuildLinksMenuNow() {
  g_rebuild_pending = false;
  ui::TMenuItem* links = MainForm->MenuItemLinks;
  links->Clear();
  auto placeholder = std::make_unique<ui::TMenuItem>(L"");
  placeholder->Name = L"dummy";
  links->Add(std::move(placeholder));

  std::wstring dir = GetLinksDir();
  std::vector<std::wstring> names;
  ListFiles(dir + L"\\", names, L"*.lnk", true, true, true, true);
  std::stable_sort(names.begin(), names.end(),
                   [](const std::wstring& a, const std::wstring& b) { return ui::CompareTextLocale(a, b) < 0; });

  for (const std::wstring& name : names) {
    auto item = std::make_unique<ui::TMenuItem>(name);
    item->Name = L"FileItem";
    item->OnClick = [](ui::TMenuItem* sender) { MainForm->MenuItemALinkClick(sender); };
    // ListFiles only lists "*.lnk" names, so the last four characters are the
    // extension and the caption finds the file again.
    item->SetCaption(name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring());
    ui::TMenuItem* added = links->Add(std::move(item));
    if (Options.ShowIcons) {
      int index = SmallIconIndex(dir + L"\\" + name);
      added->Tag = index;
      added->ShortCut = static_cast<WORD>(index);
    }
  }

  if (links->Count() == 1) {
    links->Item(0)->SetCaption(L"Empty...");
    links->Item(0)->Tag = -100;
  } else {
    links->Delete(0);
  }
  MakeOwnerDrawn(MainForm->M->Items());
}

}  // namespace

void BuildLinksMenu() {
  if (g_rebuild_pending) return;  // already waiting for the tray menu to close
  g_rebuild_pending = true;
  MainForm->DeferUntilMenuClosed(RebuildLinksMenuNow);
}

void TMainForm::MenuItemALinkClick(ui::TMenuItem* sender) {
  if (IsDeviceName(sender->Caption())) {
    ui::Application().HandleException(
        ui::Error(DeviceNameOpenRefusal(L"link", sender->Caption()) + L" Rename it on the Links page."));
    return;
  }
  OpenPath(LinkFilePath(sender->Caption()));
}

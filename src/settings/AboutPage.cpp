// The About page: the program's icon and name, the maker's notice and text,
// the contact labels (mail and web addresses that open through the shell),
// the short how-to and where the error log is.
#include <windows.h>
#include <shellapi.h>

#include "settings/AboutPage.h"

#include "links/LinksFolder.h"
#include "settings/AboutInfo.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

namespace about {

std::wstring ContactTarget(const std::wstring& caption) {
  // Tested before "www", so a caption holding both becomes a mail target: "www@x" gives
  // "mailto:www@x".
  if (caption.find(L'@') != std::wstring::npos) return L"mailto:" + caption;
  if (ui::AsciiLower(caption).find(L"www") != std::wstring::npos) return caption;
  return {};
}

// The opener is made on the first call and kept for the rest of the run. Callers get a reference,
// so assigning to OpenContact() changes what later clicks do. The window handle is read when a
// target is opened, not when the lambda is made.
ContactOpener& OpenContact() {
  static ContactOpener opener = [](const std::wstring& target) {
    ShellExecuteW(ui::Application().Handle(), L"open", target.c_str(), nullptr, L".", SW_SHOWNORMAL);
  };
  return opener;
}

FolderOpener& OpenFolder() {
  static FolderOpener opener = [](const std::wstring& folder) -> unsigned long {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = ui::Application().Handle();
    info.lpVerb = L"open";
    info.lpFile = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    return error ? error : ERROR_NO_ASSOCIATION;
  };
  return opener;
}

}  // namespace about

namespace {

const COLORREF kLinkColor = RGB(0, 0, 255);
const COLORREF kVisitedColor = RGB(128, 0, 128);

// A decorative picture: a stack of three folders with a path winding across
// them, in the colours of the Options page's sample menu.
void PaintDecoration(ui::TCanvas& canvas, const RECT& client) {
  const int w = client.right - client.left;
  struct Folder {
    int x, y;
    COLORREF colour;
  };
  const Folder folders[] = {{6, 6, RGB(230, 190, 60)}, {22, 30, RGB(90, 140, 200)}, {38, 54, RGB(80, 170, 90)}};
  canvas.PenColor = RGB(64, 64, 64);
  for (const Folder& f : folders) {
    canvas.BrushColor = f.colour;
    canvas.Rectangle(f.x, f.y, f.x + 14, f.y + 6);
    // Drawn after the tab and starting two pixels inside it, so the body covers the tab's bottom
    // edge and the two read as one outline.
    canvas.Rectangle(f.x, f.y + 4, f.x + 30, f.y + 24);
  }
  HDC dc = canvas.Handle();
  // Declared before the selection so that it is destroyed after it: GDI does not delete a pen that
  // is still selected into a device context.
  ui::UniquePen pen(CreatePen(PS_DOT, 1, RGB(40, 80, 160)));
  ui::SelectScope select(dc, pen.get());
  // With an opaque background the gaps between the dots would be filled in instead of showing the
  // folders.
  SetBkMode(dc, TRANSPARENT);
  // The three middle points lie on the folders' right edges, at x + 30 and y + 14: the first
  // folder at (6, 6) gives (36, 20).
  POINT path[] = {{w - 6, 4}, {36, 20}, {52, 44}, {68, 68}, {w - 6, 86}};
  Polyline(dc, path, 5);
}

}  // namespace

TAboutPage::TAboutPage(ui::TComponent* owner, ui::TTabSheet* sheet, const std::wstring& error_log)
    : TAboutPage(owner, sheet, error_log, GetLinksDir()) {}

TAboutPage::TAboutPage(ui::TComponent* owner, ui::TTabSheet* sheet, const std::wstring& error_log,
                       const std::wstring& links_dir)
    : ui::TComponent(owner), links_dir_(links_dir) {
  ui::TTabSheet* page = sheet;
  ImageAppIcon = new ui::TImage(this, page, 8, 8, 32, 32);
  ImageAppIcon->Name = L"ImageAppIcon";

  auto* title = new ui::TLabel(this, page, about::Title, 48, 10);
  title->Name = L"LabelTitle";
  title->Font().SetBold(true);
  title->FontChanged();
  auto* notice = new ui::TLabel(this, page, about::Notice, 48, 27);
  notice->Name = L"LabelNotice";

  auto* maker = new ui::TMemo(this, page, about::MakerText, 262, 6, 181, 44);
  maker->Name = L"MemoMaker";

  new ui::TBevel(this, page, 8, 56, 435, 2);

  auto contact = [this, page](const wchar_t* name, const wchar_t* address, int top) {
    auto* label = new ui::TLabel(this, page, address, 8, top);
    label->Name = name;
    label->Font().Color = kLinkColor;
    label->Font().SetBold(true);
    label->Font().SetUnderline(true);
    label->FontChanged();
    label->SetHandCursor(true);
    label->OnClick = [this](ui::TComponent* s) { LabelEmailClick(s); };
    return label;
  };
  new ui::TLabel(this, page, L"Comments and feedback are very much appreciated and can be send to:", 8, 64);
  contact(L"LabelEmail", about::ProgramMail, 79);
  new ui::TLabel(this, page, about::MakerMailIntro, 8, 98);
  contact(L"LabelMakerEmail", about::MakerMail, 113);
  new ui::TLabel(this, page, L"Or visit our homepage (where you can find more software!):", 8, 132);
  contact(L"LabelHomepage", about::Homepage, 147);

  auto* picture = new ui::TImage(this, page, 368, 64, 76, 96);
  picture->Name = L"ImageDecoration";
  picture->OnPaint = PaintDecoration;

  new ui::TBevel(this, page, 8, 168, 435, 2);

  auto* heading = new ui::TLabel(this, page, L"How to use Pathwick:", 8, 176);
  heading->Name = L"LabelHowTo";
  heading->Font().SetUnderline(true);
  heading->FontChanged();
  const wchar_t* lines[] = {
      L"* Click a menu item to open it (the default shell action will be executed).",
      L"* Right-click a menu item to show its context menu.",
      L"* Drop files on the list view (on the 'Links' tab) to create shortcuts. ",
      L"* Play around with Pathwick to see all its functions.",
  };
  int top = 192;
  for (const wchar_t* line : lines) {
    new ui::TLabel(this, page, line, 16, top);
    top += 15;
  }

  // A long path is shortened in its middle so its line stays on the page.
  auto path_ellipsis = [](ui::TLabel* label) {
    SetWindowLongPtrW(label->Handle(), GWL_STYLE, GetWindowLongPtrW(label->Handle(), GWL_STYLE) | SS_PATHELLIPSIS);
  };
  // The links folder in use, opened in the shell's window on a click.
  auto* folder_caption = new ui::TLabel(this, page, L"Links folder:", 8, top + 4);
  folder_caption->Name = L"LabelLinksFolderCaption";
  auto* folder = new ui::TLabel(this, page, links_dir_, 76, top + 4, 367, 14);
  folder->Name = L"LabelLinksFolder";
  folder->Font().Color = kLinkColor;
  folder->Font().SetUnderline(true);
  folder->FontChanged();
  folder->SetHandCursor(true);
  folder->OnClick = [this](ui::TComponent* s) { LabelLinksFolderClick(s); };
  path_ellipsis(folder);

  // Where reported errors are written.
  auto* log = new ui::TLabel(this, page, L"Error log: " + error_log, 8, top + 20, 435, 14);
  log->Name = L"LabelErrorLog";
  path_ellipsis(log);
}

void TAboutPage::LabelLinksFolderClick(ui::TComponent*) {
  if (!about::OpenFolder()) return;
  if (unsigned long error = about::OpenFolder()(links_dir_); error != ERROR_SUCCESS)
    ui::Application().HandleException(
        ui::Error(L"The links folder " + links_dir_ + L" could not be opened: " + ui::SysErrorMessage(error)));
}

void TAboutPage::LabelEmailClick(ui::TComponent* sender) {
  auto* label = dynamic_cast<ui::TLabel*>(sender);
  if (!label) return;
  std::wstring target = about::ContactTarget(label->Caption());
  // A caption that opens nothing also keeps its colour.
  if (target.empty()) return;
  // The opener can be replaced, and calling an empty std::function would throw.
  if (about::OpenContact()) about::OpenContact()(target);
  // The colour records the click, not a successful opening.
  label->Font().Color = kVisitedColor;
  label->FontChanged();
}

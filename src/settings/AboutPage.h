#pragma once
// TAboutPage: the About page of the settings window, its controls (owned by
// the page, on the given tab sheet), the contact labels' click and the links
// folder's. See
// AboutPage.cpp; the texts are in AboutInfo.h.

#include <string>

#include "ui/Component.h"

namespace ui {
class TImage;
class TTabSheet;
}  // namespace ui

class TAboutPage : public ui::TComponent {
 public:
  // error_log is where the program writes the errors it reports (empty when
  // it writes none); the page shows it.
  // links_dir is the links folder the page shows and opens; the first form
  // shows the program's own (GetLinksDir).
  TAboutPage(ui::TComponent* owner, ui::TTabSheet* sheet, const std::wstring& error_log);
  TAboutPage(ui::TComponent* owner, ui::TTabSheet* sheet, const std::wstring& error_log, const std::wstring& links_dir);

  void LabelEmailClick(ui::TComponent* sender);
  // Opens the links folder; the error box says why when it cannot.
  void LabelLinksFolderClick(ui::TComponent* sender);

  // The program's icon; the owner gives it its picture at start-up.
  ui::TImage* ImageAppIcon = nullptr;

 private:
  std::wstring links_dir_;
};

#pragma once
// TAboutPage: the About page of the settings window, its controls (owned by
// the page, on the given tab sheet) and the contact labels' click. See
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
  TAboutPage(ui::TComponent* owner, ui::TTabSheet* sheet, const std::wstring& error_log);

  void LabelEmailClick(ui::TComponent* sender);

  // The program's icon; the owner gives it its picture at start-up.
  ui::TImage* ImageAppIcon = nullptr;
};

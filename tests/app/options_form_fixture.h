/*
 * Pairs each Options page check box with the option it edits, so a test can compare the page with
 * the loaded options in one loop. The helpers other than Click reach their controls through form_,
 * so tests call Start() first. Click goes through the button's window procedure, so the page's own
 * handlers run as they would for a user. The pointers returned belong to the form of that moment:
 * ask again after a restart.
 */
#pragma once
// The Options page on the real main form after start-up, as the tests of
// tests/app see it: the boxes with their fields, clicks, the root menu.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/OptionsPage.h"
#include "settings/options_support.h"

namespace optionstest {

class OptionsPage : public FormTest {
 protected:
  struct Box {
    ui::TCheckBox* box;
    // A pointer to member, so Options.*field reads this box's option from whichever TOptionsType
    // is at hand.
    bool TOptionsType::*field;
    const wchar_t* name;
  };
  std::vector<Box> Boxes() const {
    TMainForm& f = *form_;
    return {
        {f.OptionsPage->CheckBoxShowIcons, &TOptionsType::ShowIcons, L"ShowIcons"},
        {f.OptionsPage->CheckBoxShowFiles, &TOptionsType::ShowFiles, L"ShowFiles"},
        {f.OptionsPage->CheckBoxShowHiddenFiles, &TOptionsType::ShowHiddenFiles, L"ShowHiddenFiles"},
        {f.OptionsPage->CheckBoxShowFloppyDrives, &TOptionsType::ShowFloppyDrives, L"ShowFloppyDrives"},
        {f.OptionsPage->CheckBoxShowOtherObjectsThanDrives, &TOptionsType::ShowOtherObjectsThanDrives,
         L"ShowOtherObjectsThanDrives"},
        {f.OptionsPage->CheckBoxShowRecycleBin, &TOptionsType::ShowRecycleBin, L"ShowRecycleBin"},
        {f.OptionsPage->CheckBoxShowNetworkNeighborhood, &TOptionsType::ShowNetworkNeighborhood, L"ShowNetworkNeighborhood"},
        {f.OptionsPage->CheckBoxShowControlPanel, &TOptionsType::ShowControlPanel, L"ShowControlPanel"},
        {f.OptionsPage->CheckBoxShowPrinters, &TOptionsType::ShowPrinters, L"ShowPrinters"},
        {f.OptionsPage->CheckBoxShowRemainingObjects, &TOptionsType::ShowRemainingObjects, L"ShowRemainingObjects"},
    };
  }
  // The controls that CheckBoxShowOtherObjectsThanDrives enables and disables. The label is no
  // check box, hence the base type.
  std::vector<ui::TWinControl*> FiveAndLabel() const {
    TMainForm& f = *form_;
    return {f.OptionsPage->CheckBoxShowRecycleBin, f.OptionsPage->CheckBoxShowNetworkNeighborhood, f.OptionsPage->CheckBoxShowControlPanel,
            f.OptionsPage->CheckBoxShowPrinters,   f.OptionsPage->CheckBoxShowRemainingObjects,    f.OptionsPage->LabelIfApplicable};
  }
  // The user clicks a box (the button's own click, as the mouse does).
  static void Click(ui::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }
  bool ApplyEnabled() const { return form_->OptionsPage->ButtonApply->Enabled(); }
  // Top-level captions in menu order, without entering submenus. They are copies, so a list taken
  // before Apply can be compared after the menu is rebuilt.
  std::vector<std::wstring> RootCaptions() const {
    std::vector<std::wstring> captions;
    ui::TMenuItem* root = form_->M->Items();
    for (int i = 0; i < root->Count(); ++i) captions.push_back(root->Item(i)->Caption());
    return captions;
  }
};

}  // namespace optionstest

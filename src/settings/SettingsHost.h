#pragma once
// TSettingsHost: what the settings pages need of the window around them. The
// program's main form implements it; a test builds a page on a small host of
// its own instead of the whole program.
//
// No page calls its host from its constructor: the pages are built inside the
// host's own constructor, before the image lists exist.

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "options/Options.h"
#include "ui/Graphics.h"

class TSettingsHost {
 public:
  // The options record the pages show and Apply writes: the host's own (in
  // the program, the one the main form loads, owns and saves). The pages
  // read it through here only.
  virtual TOptionsType& ProgramOptions() = 0;
  // The owner of the Links page's view menu and of the link context menus.
  virtual HWND OwnerWindow() = 0;
  // The system's small and large icon lists (shared, never destroyed; may be
  // null before the host has them).
  virtual HIMAGELIST SmallImages() = 0;
  virtual HIMAGELIST LargeImages() = 0;
  // The canvas the tray menu's text is measured with; Apply sets its face.
  virtual ui::TCanvas& MeasuringCanvas() = 0;
  // Apply has just given the measuring canvas a new face: the menu's measures
  // follow it.
  virtual void MeasuringFontChanged() = 0;
  // Apply asks for the hot key that opens the tray menu (a hot key control's
  // word, 0 for none), before the options are stored. False, with refusal
  // saying why for the user, leaves the hot key in force as it was.
  virtual bool SetMenuHotKey(WORD hot_key, std::wstring& refusal) = 0;
  // The hot key in force now (a hot key control's word, 0 for none): the
  // stored one, unless the system refused it at start-up or on Apply.
  virtual WORD MenuHotKeyInForce() = 0;
  // Apply has stored the options: the tray menu is built again from them.
  virtual void OptionsApplied() = 0;

 protected:
  ~TSettingsHost() = default;
};

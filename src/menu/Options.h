#pragma once
// The options record and its registry store (HKEY_CURRENT_USER
// \Software\Varkel\Pathwick, twelve REG_SZ values named after the fields).

#include <cstdint>
#include <string>

struct TOptionsType {
  bool ShowIcons = true;
  bool ShowFiles = true;
  bool ShowHiddenFiles = true;
  bool ShowFloppyDrives = true;
  bool ShowOtherObjectsThanDrives = true;
  bool ShowRecycleBin = true;
  bool ShowNetworkNeighborhood = true;
  bool ShowControlPanel = true;
  bool ShowPrinters = true;
  bool ShowRemainingObjects = true;
  std::wstring FontName = L"MS Sans Serif";
  uint8_t ViewStyle = 3;
};

// The one options record; holds the defaults until LoadOptions.
extern TOptionsType Options;

// Reads the twelve values into Options; raises ui::Error("Invalid data type
// for '<name>'") for a value of another registry type.
void LoadOptions();
// Writes all twelve values; raises "Failed to create key Pathwick" or
// "Failed to set data for '<name>'".
void SaveOptions();

#pragma once
// The options record and its registry store.
//
// Stored format: HKEY_CURRENT_USER, key "\Software\Varkel" (created when the
// store is opened, for reading too), subkey "Pathwick", REG_SZ values named
// after the fields: the booleans as "1"/"0", ViewStyle and MenuHotKey as
// decimal text, FontName as the face name itself.

#include <windows.h>

#include <cstdint>
#include <string>

#include "shell/FolderWalk.h"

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
  // The hot key that opens the tray menu; 0 for none.
  uint16_t MenuHotKey = 0;
  // Names with numbers sort by the numbers' values ("file2" before "file10"),
  // as Explorer lists them, in the folder submenus, the Links submenu and the
  // Links page; off, the locale's order.
  bool SortLikeExplorer = false;
  // The Desktop's files and shortcuts join the top level of the tray menu,
  // right after its folders; off, only folders and drives are listed there.
  bool ShowDesktopFiles = false;
};

// The order names are listed in, by SortLikeExplorer: the shell's logical
// order (numbers by value) when on, the locale's otherwise; case never counts.
NameOrder ListingOrder(const TOptionsType& options);

// Reads the fifteen values into the record given, in field order, each field
// assigned right after its value is read. Absent values (or an absent subkey) give the
// defaults; integers are decimal, "0x"/"0X" hex (text longer than two
// characters) or "$" hex, and text that does not parse gives the default.
// A value of a type other than REG_SZ or REG_EXPAND_SZ reads as absent (its
// field gets the default) and, once all fifteen are read, LoadOptions raises
// one ui::Error whose text begins "Invalid data type for '<name>'" with the
// first such value and, when there are more, names the others on a line of
// its own. The record is complete either way. SortLikeExplorer and
// ShowDesktopFiles read as the other booleans do: an integer, any but 0 on.
void LoadOptions(TOptionsType& into);
// MenuHotKey takes plain decimal digits only, of a word with a key in its low
// byte and no bits but HOTKEYF_* in its high byte; anything else is none.
// Writes all fifteen values, every time. Raises "Failed to create key
// Pathwick" when the subkey cannot be created or opened for writing, and
// "Failed to set data for '<name>'" when a value cannot be written; values
// written before the failure stay written.
void SaveOptions(const TOptionsType& options);
// What the user is told when SaveOptions failed at the program's end: the
// failure, that the options were not saved, and where the log with the
// details is (no place when log_path is empty), e.g. "Failed to create key
// Pathwick\n\nThe options were not saved. Details are in C:\...\Pathwick.log."
std::wstring OptionsNotSavedText(const std::wstring& failure, const std::wstring& log_path);

// The settings window's client size in 96-DPI pixels, kept in the store's
// subkey as the value "SettingsWindowSize" (REG_SZ "<width>x<height>"),
// beside the fifteen values of the record and apart from them. Load gives
// {0, 0} when none is stored or it does not read as two positive sizes.
// Save raises as SaveOptions does.
SIZE LoadSettingsWindowSize();
void SaveSettingsWindowSize(SIZE size);
inline constexpr wchar_t SettingsWindowSizeValue[] = L"SettingsWindowSize";

// Where the store lives. The program never changes it; tests point it at keys
// of their own to provoke failures of creating and writing.
struct TOptionsStoreLocation {
  HKEY Root = HKEY_CURRENT_USER;
  std::wstring Key = L"\\Software\\Varkel";
  std::wstring Section = L"Pathwick";
  // The access asked for the subkey when writing a value.
  REGSAM SectionWriteAccess = KEY_SET_VALUE;
};
TOptionsStoreLocation& OptionsStoreLocation();

// Starting at sign-in: the value "Pathwick" in the user's Run key, holding the
// quoted path of this executable. Any value of that name counts as on.
struct TRunKeyLocation {
  HKEY Root = HKEY_CURRENT_USER;
  std::wstring Key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::wstring Value = L"Pathwick";
};
TRunKeyLocation& RunKeyLocation();
bool StartsAtSignIn();
// Writes or removes the value. Raises "Failed to set data for 'Pathwick'" or
// "Failed to delete 'Pathwick'" with the system's reason when the key takes no
// change. Removing a value that is not there is no error.
void SetStartAtSignIn(bool on);
// The text the Run value holds: this executable's path in quotes.
std::wstring StartAtSignInCommand();

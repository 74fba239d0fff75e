#pragma once
// Temporary: a copy of the main form's options record for the parts of the
// menu engine that still read options from a program-wide variable instead
// of taking a record. The main form copies its record in after each load and
// Apply (TMainForm's SyncLegacyOptions). Nothing else reads or writes it, and
// it goes as soon as the engine takes the record it is given.

#include "options/Options.h"

inline TOptionsType Options;

/*
 * Defines the shared options record, which starts with its in-class defaults.
 */
#include "options/Options.h"

TOptionsType Options;

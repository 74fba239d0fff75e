/*
 * Gives the shared options record its storage; member initialisers supply its starting values.
 */
#include "menu/Options.h"

TOptionsType Options;

/*
 * Compares two signed 32-bit values and returns the larger or smaller.
 */
#pragma once
// Small integer helpers.

#include <cstdint>

inline int32_t Max(int32_t a, int32_t b) { return b <= a ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return b >= a ? a : b; }

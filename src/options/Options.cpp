/*
 * Turns the SortLikeExplorer flag into the order that names are listed in.
 */
#include "options/Options.h"

NameOrder ListingOrder(const TOptionsType& options) {
  return options.SortLikeExplorer ? NameOrder::Logical : NameOrder::Locale;
}

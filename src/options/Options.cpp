#include "options/Options.h"

TOptionsType Options;

NameOrder ListingOrder(const TOptionsType& options) {
  return options.SortLikeExplorer ? NameOrder::Logical : NameOrder::Locale;
}

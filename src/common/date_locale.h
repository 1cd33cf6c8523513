#pragma once

#include "common/date_format.h"

#include <string>
#include <string_view>

namespace pictavo {

/// The user's names and formats from the C library under LC_TIME (nl_langinfo), read without
/// touching the process-wide locale.
///
/// The C library describes dates and times in strftime notation, so its D_FMT and T_FMT are
/// translated into FormatDateTime's notation (translateStrftimeFormat). It has no long date and
/// no short time: the long date is made from the order of day, month and year in D_FMT ("dddd,
/// mmmm d, yyyy", "dddd, d mmmm yyyy" or "dddd, yyyy mmmm d"); the short time is the long time
/// without its seconds. The separators are the single punctuation marks between the first two
/// fields of D_FMT and T_FMT ("/" and ":" when there is none).
DateTimeLocale systemDateTimeLocale();

/// Builds the locale from raw C-library values; what systemDateTimeLocale() does after reading them.
/// dateFormat and timeFormat are D_FMT and T_FMT; timeFormat12 is T_FMT_AMPM (what "%r" means).
DateTimeLocale dateTimeLocaleFromStrftime(const DateTimeLocale& names, std::string_view dateFormat,
                                          std::string_view timeFormat, std::string_view timeFormat12);

/// A strftime format in FormatDateTime notation: fields become specifiers (%d dd, %e d, %m mm,
/// %Y yyyy, %b mmm, %A dddd, %H hh, %I with %p hh ... ampm, %M nn, %S ss ...), a literal equal to
/// a separator becomes "/" or ":", every other literal text is quoted. Time zones and other
/// fields without a counterpart are left out.
std::string translateStrftimeFormat(std::string_view format, std::string_view dateSeparator,
                                    std::string_view timeSeparator, std::string_view timeFormat12 = "%I:%M:%S %p");

}  // namespace pictavo

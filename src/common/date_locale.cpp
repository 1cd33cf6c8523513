/*
 * Turns the C library's LC_TIME data into a DateTimeLocale. systemDateTimeLocale reads the names
 * and the D_FMT, T_FMT and T_FMT_AMPM strings with nl_langinfo_l. dateTimeLocaleFromStrftime then
 * expands composite conversions such as %D, takes the separators from the expanded formats, and
 * translates the formats with translateStrftimeFormat. Every step after expansion walks a format
 * through scan, which hands literal runs and fields to two callbacks in turn.
 */
#include "common/date_locale.h"

#include <algorithm>
#include <cctype>
#include <langinfo.h>
#include <locale.h>

namespace pictavo {

namespace {

// Replaces the composite conversions by their parts, so that later steps see only fields.
std::string expandComposites(std::string_view format, std::string_view timeFormat12, int depth = 0) {
    std::string result;
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone '%' at the very end of the format is copied as plain text.
        if (format[i] != '%' || i + 1 >= format.size()) {
            result += format[i];
            continue;
        }
        size_t j = i + 1;
        std::string flags;
        while (j < format.size() && (format[j] == '-' || format[j] == '_' || format[j] == '0' || format[j] == '^' ||
                                     format[j] == '#' || format[j] == 'E' || format[j] == 'O'))
            flags += format[j++];
        // When the flags run to the end of the format, the '%' and those flags are dropped.
        if (j >= format.size()) break;
        std::string_view replacement;
        switch (format[j]) {
            case 'D': replacement = "%m/%d/%y"; break;
            case 'F': replacement = "%Y-%m-%d"; break;
            case 'T': replacement = "%H:%M:%S"; break;
            case 'R': replacement = "%H:%M"; break;
            case 'r': replacement = timeFormat12; break;
            default: break;
        }
        // The depth bound stops a composite that names itself or another composite from expanding
        // forever: at depth 2 the conversion is copied as written. An empty timeFormat12 leaves %r
        // unexpanded. The flags on an expanded composite are lost, so "%-D" becomes "%m/%d/%y".
        if (!replacement.empty() && depth < 2) {
            result += expandComposites(replacement, timeFormat12, depth + 1);
        } else {
            result += '%';
            result += flags;
            result += format[j];
        }
        i = j;
    }
    return result;
}

// One strftime conversion. unpadded is set by a '-' or '_' flag; the other flags are skipped.
struct Field {
    char conversion = 0;
    bool unpadded = false;
};

// Splits an expanded strftime format into literal runs and fields.
template <typename OnLiteral, typename OnField>
void scan(std::string_view format, OnLiteral onLiteral, OnField onField) {
    std::string literal;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            literal += format[i];
            continue;
        }
        size_t j = i + 1;
        Field field;
        while (j < format.size() && (format[j] == '-' || format[j] == '_' || format[j] == '0' || format[j] == '^' ||
                                     format[j] == '#' || format[j] == 'E' || format[j] == 'O')) {
            if (format[j] == '-' || format[j] == '_') field.unpadded = true;
            ++j;
        }
        // As in expandComposites, a trailing '%' followed only by flags is dropped.
        if (j >= format.size()) break;
        i = j;
        // %%, %n and %t join the current literal instead of splitting it.
        switch (format[j]) {
            case '%': literal += '%'; continue;
            case 'n': literal += '\n'; continue;
            case 't': literal += '\t'; continue;
            default: break;
        }
        // onLiteral runs before every field, even with an empty run, and once more at the end. So
        // literals and fields alternate, and separatorOf can tell which literal follows the first
        // field.
        onLiteral(literal);
        literal.clear();
        field.conversion = format[j];
        onField(field);
    }
    onLiteral(literal);
}

// Each run is cut just before the first character equal to its own quote mark, and that character
// starts the next run under the other mark. For example, a"b gives "a" then '"b'. Empty text gives
// an empty result.
std::string quoted(std::string_view text) {
    std::string result;
    // Quote runs with the quote mark they do not contain; a text with both is split.
    size_t i = 0;
    while (i < text.size()) {
        const char quote = text[i] == '"' ? '\'' : '"';
        size_t end = text.find(quote, i);
        if (end == std::string_view::npos) end = text.size();
        result += quote;
        result += text.substr(i, end - i);
        result += quote;
        i = end;
    }
    return result;
}

// The first literal between two fields, when it is one punctuation mark.
std::string separatorOf(std::string_view expandedFormat, std::string_view fallback) {
    std::string found;
    int fields = 0;
    bool done = false;
    // The literal checked is the one reported right after the first field. That is the text
    // between the first two fields, or the trailing text when there is only one field. Only a
    // single printable ASCII mark that is not a letter, digit, space or quote counts: "%d.%m.%Y"
    // gives ".", while a longer or multi-byte literal gives the fallback.
    scan(
        expandedFormat,
        [&](const std::string& literal) {
            if (done || fields != 1) return;
            done = true;
            const unsigned char ch = literal.size() == 1 ? static_cast<unsigned char>(literal[0]) : 0;
            if (ch > ' ' && ch < 0x7F && ch != '"' && ch != '\'' && !std::isalnum(ch)) found = literal;
        },
        [&](const Field&) { ++fields; });
    return found.empty() ? std::string(fallback) : found;
}

// Removes the first seconds field found, trying the spellings in the listed order, together with
// the time separator just before it: "%H:%M:%S %p" becomes "%H:%M %p". With no separator before
// the seconds, the text after them goes too, but only when no field follows: "%Hh%Mm%Ss" becomes
// "%Hh%Mm". A format without seconds comes back unchanged.
std::string withoutSeconds(std::string_view expandedFormat, std::string_view timeSeparator) {
    std::string format(expandedFormat);
    for (const char* seconds : {"%S", "%-S", "%_S", "%0S", "%OS"}) {
        const size_t at = format.find(seconds);
        if (at == std::string::npos) continue;
        size_t from = at;
        size_t to = at + std::char_traits<char>::length(seconds);
        if (from >= timeSeparator.size() && format.compare(from - timeSeparator.size(), timeSeparator.size(),
                                                           timeSeparator) == 0) {
            from -= timeSeparator.size();
        } else {
            // A unit written after the seconds ("%S\u79d2") goes with them.
            to = std::min(format.find('%', to), format.size());
            // A field follows the seconds, so only the seconds themselves are removed.
            if (to < format.size()) to = at + std::char_traits<char>::length(seconds);
        }
        format.erase(from, to - from);
        break;
    }
    return format;
}

// Records day, month and year in the order each first appears, so "%d.%m.%Y" gives "dmy". A format
// that starts with neither year nor month, or has none of them, gets the day-first long date.
std::string longDateFrom(std::string_view expandedFormat) {
    std::string order;
    scan(
        expandedFormat, [](const std::string&) {},
        [&](const Field& field) {
            char kind = 0;
            switch (field.conversion) {
                case 'd': case 'e': kind = 'd'; break;
                case 'm': case 'b': case 'h': case 'B': kind = 'm'; break;
                case 'y': case 'Y': case 'G': case 'g': kind = 'y'; break;
                default: break;
            }
            if (kind && order.find(kind) == std::string::npos) order += kind;
        });
    if (order.starts_with('y')) return "dddd, yyyy mmmm d";
    if (order.starts_with('m')) return "dddd, mmmm d, yyyy";
    return "dddd, d mmmm yyyy";
}

}  // namespace

// Expands composites itself, so raw strftime formats work too. For example, "%d.%m.%Y" with date
// separator "." gives "dd/mm/yyyy", and "%H:%M:%S %p" with ":" gives "hh:nn:ss ampm".
std::string translateStrftimeFormat(std::string_view format, std::string_view dateSeparator,
                                    std::string_view timeSeparator, std::string_view timeFormat12) {
    const std::string expanded = expandComposites(format, timeFormat12);
    std::string result;
    scan(
        expanded,
        [&](const std::string& literal) {
            // Separators become their tokens; everything between them is quoted text.
            size_t i = 0;
            std::string pending;
            auto flush = [&] {
                if (!pending.empty()) result += quoted(pending);
                pending.clear();
            };
            while (i < literal.size()) {
                std::string_view rest = std::string_view(literal).substr(i);
                // The date separator is tried first, so when both separators are equal the literal
                // always becomes "/".
                if (!dateSeparator.empty() && rest.starts_with(dateSeparator)) {
                    flush();
                    result += '/';
                    i += dateSeparator.size();
                } else if (!timeSeparator.empty() && rest.starts_with(timeSeparator)) {
                    flush();
                    result += ':';
                    i += timeSeparator.size();
                } else if (literal[i] == ' ') {
                    flush();
                    result += ' ';
                    ++i;
                } else {
                    pending += literal[i++];
                }
            }
            flush();
        },
        [&](const Field& field) {
            const bool one = field.unpadded;
            switch (field.conversion) {
                case 'd': result += one ? "d" : "dd"; break;
                case 'e': result += "d"; break;
                case 'm': result += one ? "m" : "mm"; break;
                case 'y': case 'g': result += "yy"; break;
                case 'Y': case 'G': result += "yyyy"; break;
                case 'b': case 'h': result += "mmm"; break;
                case 'B': result += "mmmm"; break;
                case 'a': result += "ddd"; break;
                case 'A': result += "dddd"; break;
                case 'H': result += one ? "h" : "hh"; break;
                case 'k': result += "h"; break;
                case 'I': result += one ? "h" : "hh"; break;
                case 'l': result += "h"; break;
                case 'M': result += one ? "n" : "nn"; break;
                case 'S': result += one ? "s" : "ss"; break;
                case 'p': case 'P': result += "ampm"; break;
                case 'x': result += "ddddd"; break;
                case 'X': result += "tt"; break;
                // Conversions with no counterpart, such as %Z, add nothing, but the literals
                // around them are kept.
                default: break;
            }
        });
    return result;
}

DateTimeLocale dateTimeLocaleFromStrftime(const DateTimeLocale& names, std::string_view dateFormat,
                                          std::string_view timeFormat, std::string_view timeFormat12) {
    DateTimeLocale locale = names;
    const std::string date = expandComposites(dateFormat, timeFormat12);
    // An empty T_FMT is read as "%H:%M:%S". An empty D_FMT yields an empty short date, the "/"
    // separator and the day-first long date.
    const std::string time = expandComposites(timeFormat.empty() ? std::string_view("%H:%M:%S") : timeFormat,
                                              timeFormat12);
    locale.dateSeparator = separatorOf(date, "/");
    locale.timeSeparator = separatorOf(time, ":");
    // The separators are found before translation because translation turns literals equal to them
    // into tokens.
    locale.shortDateFormat = translateStrftimeFormat(date, locale.dateSeparator, locale.timeSeparator, timeFormat12);
    locale.longDateFormat = longDateFrom(date);
    locale.longTimeFormat = translateStrftimeFormat(time, locale.dateSeparator, locale.timeSeparator, timeFormat12);
    locale.shortTimeFormat = translateStrftimeFormat(withoutSeconds(time, locale.timeSeparator),
                                                     locale.dateSeparator, locale.timeSeparator, timeFormat12);
    return locale;
}

DateTimeLocale systemDateTimeLocale() {
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // An unknown LC_TIME setting falls back to the C library's neutral names.
    if (!user) user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (!user) return DateTimeLocale::english();
    DateTimeLocale names;
    const nl_item shortDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    const nl_item longDays[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    const nl_item shortMonths[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4, ABMON_5, ABMON_6,
                                   ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    const nl_item longMonths[] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6,
                                  MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    // ABDAY_1 and DAY_1 are Sunday, which matches the Sunday-first arrays.
    for (int i = 0; i < 7; ++i) {
        names.shortDayNames[i] = nl_langinfo_l(shortDays[i], user);
        names.longDayNames[i] = nl_langinfo_l(longDays[i], user);
    }
    for (int i = 0; i < 12; ++i) {
        names.shortMonthNames[i] = nl_langinfo_l(shortMonths[i], user);
        names.longMonthNames[i] = nl_langinfo_l(longMonths[i], user);
    }
    names.amDesignator = nl_langinfo_l(AM_STR, user);
    names.pmDesignator = nl_langinfo_l(PM_STR, user);
    // Each nl_langinfo_l result is copied into a std::string before freelocale, because the
    // returned text belongs to the locale object.
    const std::string dateFormat = nl_langinfo_l(D_FMT, user);
    const std::string timeFormat = nl_langinfo_l(T_FMT, user);
    const std::string timeFormat12 = nl_langinfo_l(T_FMT_AMPM, user);
    freelocale(user);
    return dateTimeLocaleFromStrftime(names, dateFormat, timeFormat,
                                      timeFormat12.empty() ? std::string("%I:%M:%S %p") : timeFormat12);
}

}  // namespace pictavo

/*
 * Compiles a wildcard mask into a flat list of items and matches UTF-8 text against it one
 * character at a time. The constructor decodes the mask with decodeAt, upper-cases ASCII letters,
 * folds each run of "*" into one Star item and stores each bracket set as a slice of the shared
 * ranges_ vector. matches walks text and items together and, on a mismatch, falls back only to the
 * latest star. NamePattern keeps a second mask for the stem before a three-character extension,
 * tried only when the plain match fails.
 */
#include "common/mask_match.h"

#include "common/translate.h"
#include "common/ascii_case.h"

namespace pictavo {
namespace {

// Star parts are counted per run of "*": "*a*b" has two and "a*" one, so a Full mask with 31 runs
// throws; NamePattern syntax never checks the count.
constexpr int MaxStarParts = 30;
// Bytes that begin no valid UTF-8 sequence map above the Unicode range, one value per byte.
constexpr std::uint32_t RawByteBase = 0x110000;

/// The character starting at text[i]; len receives its length in bytes.
std::uint32_t decodeAt(std::string_view text, std::size_t i, std::size_t& len) {
    auto b0 = static_cast<unsigned char>(text[i]);
    len = 1;
    if (b0 < 0x80) return b0;
    std::size_t need;
    std::uint32_t cp, min;
    if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 2; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { need = 3; cp = b0 & 0x07; min = 0x10000; }
    else return RawByteBase + b0;
    // The continuation bytes must all lie inside the text: a lone 0xC3 as the last byte maps to
    // RawByteBase + 0xC3 with len 1.
    if (i + need >= text.size()) return RawByteBase + b0;
    for (std::size_t k = 1; k <= need; ++k) {
        auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return RawByteBase + b0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, values past the Unicode range and surrogates also fall back to the lead byte
    // alone; the bytes after it are decoded afresh on the next step.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return RawByteBase + b0;
    len = need + 1;
    return cp;
}

// Only ASCII a-z fold to upper case; every other character compares exactly.
std::uint32_t upCase(std::uint32_t ch) { return ch >= 'a' && ch <= 'z' ? ch - ('a' - 'A') : ch; }

[[noreturn]] void invalidMask(std::string_view mask, std::size_t position) {
    throw MaskError(common::fillText(common::Tr("'%s' is an invalid mask at (%d)"),
                                     {std::string(mask), std::to_string(position)}));
}

}  // namespace

Mask::Mask(std::string_view mask, Syntax syntax) {
    std::size_t i = 0;
    std::size_t position = 1;  // 1-based character position, as the error reports it
    std::size_t len = 0;
    bool skipTo = false;
    int cards = 0;

    // A pending star is written just before the next item, which is how a run of "*" becomes a
    // single Star item.
    auto write = [&](Item item, std::size_t errorPosition) {
        if (skipTo) {
            if (++cards > MaxStarParts && syntax == Syntax::Full) invalidMask(mask, errorPosition);
            items_.push_back(Item{Kind::Star});
        }
        items_.push_back(item);
        skipTo = false;
    };
    // Steps past the current character inside a set; at the end of the mask it returns 0 with len
    // 0, so the main loop's own step adds nothing and the unclosed set is caught by the check
    // after the loop.
    auto advance = [&] {
        i += len;
        ++position;
        if (i < mask.size()) return decodeAt(mask, i, len);
        len = 0;
        return std::uint32_t{0};
    };

    while (i < mask.size()) {
        std::uint32_t ch = decodeAt(mask, i, len);
        if (ch == '*') {
            skipTo = true;
        } else if (ch == '?') {
            // A "?" behind a "*" adds nothing: the star already takes any run.
            if (!skipTo) write(Item{Kind::Any}, position);
        } else if (ch == '[' && syntax == Syntax::Full) {
            Item set{Kind::Set};
            set.first = static_cast<std::uint32_t>(ranges_.size());
            ch = advance();
            // "!" negates only directly after "[".
            if (i < mask.size() && ch == '!') {
                set.negate = true;
                ch = advance();
            }
            bool haveLast = false;
            std::uint32_t last = 0;
            while (i < mask.size() && ch != ']') {
                if (ch == '-') {
                    if (!haveLast) invalidMask(mask, position);
                    ch = advance();
                    if (i >= mask.size()) break;
                    // The range starts at the last single character, which a range does not replace.
                    std::uint32_t end = upCase(ch);
                    // "[a-c]" stores (A,A) and then (A,C); a reversed range such as "z-a" adds
                    // nothing beyond its first character.
                    if (last <= end) ranges_.emplace_back(last, end);
                } else {
                    last = upCase(ch);
                    haveLast = true;
                    ranges_.emplace_back(last, last);
                }
                ch = advance();
            }
            set.count = static_cast<std::uint32_t>(ranges_.size()) - set.first;
            // An unclosed set or an empty one such as "[]" is rejected at the current position.
            if (i >= mask.size() || set.count == 0) invalidMask(mask, position);
            write(set, position);
        } else {
            Item literal{Kind::Literal};
            literal.ch = upCase(ch);
            write(literal, position);
        }
        i += len;
        ++position;
    }
    // The end of the text is the last part; a trailing "*" makes it one more star part.
    if (skipTo) {
        if (++cards > MaxStarParts && syntax == Syntax::Full) invalidMask(mask, position);
        items_.push_back(Item{Kind::Star});
    }
}

// Star items are never matched here; matches handles them itself.
bool Mask::matchesOne(const Item& item, std::uint32_t ch) const {
    switch (item.kind) {
    case Kind::Any: return true;
    case Kind::Literal: return upCase(ch) == item.ch;
    case Kind::Set: {
        std::uint32_t up = upCase(ch);
        bool in = false;
        for (std::uint32_t k = item.first; k < item.first + item.count && !in; ++k)
            in = up >= ranges_[k].first && up <= ranges_[k].second;
        return in != item.negate;
    }
    case Kind::Star: break;
    }
    return false;
}

// Tracing "a*c" on "abc": "a" matches, the star records text position 1, "b" fails against "C",
// the star takes "b", and "c" then matches, leaving no items and no text.
bool Mask::matches(std::string_view text) const {
    // Every item but "*" takes exactly one character, so retrying only the latest star is enough.
    constexpr std::size_t None = static_cast<std::size_t>(-1);
    std::size_t t = 0, p = 0, starP = None, starT = 0, len = 0;
    const std::size_t n = text.size(), m = items_.size();
    while (true) {
        if (p < m && items_[p].kind == Kind::Star) {
            starP = p++;
            starT = t;
            continue;
        }
        // Once the text is used up, only trailing stars may remain among the items.
        if (t == n) break;
        if (p < m) {
            std::uint32_t ch = decodeAt(text, t, len);
            if (matchesOne(items_[p], ch)) {
                t += len;
                ++p;
                continue;
            }
        }
        if (starP == None) return false;
        // The latest star takes one more character and matching restarts just after that star;
        // starT stays below the text length because t only grows from it.
        decodeAt(text, starT, len);
        starT += len;
        t = starT;
        p = starP + 1;
    }
    while (p < m && items_[p].kind == Kind::Star) ++p;
    return p == m;
}

// The mask is compiled in Full syntax on every call, so an invalid mask throws MaskError each
// time.
bool MatchesMask(std::string_view text, std::string_view mask) { return Mask(mask).matches(text); }

namespace {

/// The position of the "." before a three-character extension without wildcards; npos otherwise.
std::size_t shortExtensionDot(std::string_view pattern) {
    // "*.ppt" gives the dot at 1 (three characters follow); "*.jpeg" and "*.p?t" give npos.
    const std::size_t dot = pattern.rfind('.');
    if (dot == std::string_view::npos || pattern.size() - dot - 1 != 3) return std::string_view::npos;
    if (pattern.find_first_of("*?", dot) != std::string_view::npos) return std::string_view::npos;
    return dot;
}

}  // namespace

bool WidensToLongerExtension(std::string_view pattern, std::string_view name) {
    const std::size_t dot = shortExtensionDot(pattern), nameDot = name.rfind('.');
    if (dot == std::string_view::npos || nameDot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(nameDot + 1);
    // Only the first three characters of the longer extension are compared, ignoring ASCII case:
    // "page.HTML" has "HTML", whose "HTM" equals "htm" of "*.htm".
    return extension.size() > 3 && equalsIgnoringAsciiCase(extension.substr(0, 3), pattern.substr(dot + 1));
}

// stem_ exists only when the three-character rule applies; pattern_ is kept for
// WidensToLongerExtension.
NamePattern::NamePattern(std::string_view pattern) : pattern_(pattern), whole_(pattern, Mask::Syntax::NamePattern) {
    if (const std::size_t dot = shortExtensionDot(pattern); dot != std::string_view::npos)
        stem_.emplace(pattern.substr(0, dot), Mask::Syntax::NamePattern);
}

bool NamePattern::matches(std::string_view name) const {
    if (whole_.matches(name)) return true;
    // WidensToLongerExtension runs first and is false for a name without ".", so the rfind below
    // always finds one; "deck.pptx" against "*.ppt" fails whole_, widens, and "*" matches "deck".
    return stem_ && WidensToLongerExtension(pattern_, name) && stem_->matches(name.substr(0, name.rfind('.')));
}

}  // namespace pictavo

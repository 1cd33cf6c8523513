#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

/// Raised for a mask that cannot be compiled; the text is "'<mask>' is an invalid mask at (<position>)".
class MaskError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// A compiled wildcard mask: "*" any run, "?" one character, "[a-z]" / "[!abc]" sets.
/// ASCII letters compare without case; text is UTF-8, and a byte that begins no valid
/// sequence stands for itself, so names that are not UTF-8 still match byte for byte.
class Mask {
public:
    /// NamePattern is how folder enumeration reads a pattern: "[" is an ordinary character
    /// and any number of "*" is allowed, so such a mask never fails.
    enum class Syntax { Full, NamePattern };

    /// Throws MaskError for an invalid mask.
    explicit Mask(std::string_view mask, Syntax syntax = Syntax::Full);

    /// Linear in text length times mask length, however many "*" the mask holds.
    bool matches(std::string_view text) const;

private:
    enum class Kind : std::uint8_t { Star, Literal, Any, Set };
    struct Item {
        Kind kind;
        bool negate = false;
        std::uint32_t ch = 0;      // upper-cased literal, or the first range of a set
        std::uint32_t first = 0;   // a set's ranges: ranges_[first, first + count)
        std::uint32_t count = 0;
    };
    bool matchesOne(const Item& item, std::uint32_t ch) const;

    std::vector<Item> items_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_;
};

/// True when text matches mask; throws MaskError for an invalid mask.
bool MatchesMask(std::string_view text, std::string_view mask);

/// The rule of file searches that users of the original platform rely on: a pattern whose
/// extension (after its last ".") is exactly three characters without wildcards also matches a
/// longer extension that begins with them. True when name's extension is such a longer one of
/// pattern's ("*.ppt" and deck.pptx, "*.htm" and page.HTML); the part before it is not looked at.
bool WidensToLongerExtension(std::string_view pattern, std::string_view name);

/// A name pattern as folder searches read it: a Mask of NamePattern syntax, plus the longer
/// extensions of WidensToLongerExtension ("*.ppt" finds deck.ppt, deck.pptx and deck.pptm).
class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);
    bool matches(std::string_view name) const;

private:
    std::string pattern_;
    Mask whole_;
    /// The part before the three-character extension, when the rule applies.
    std::optional<Mask> stem_;
};

}  // namespace pictavo

#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pictavo::common {

/// A GNU MO catalog that cannot be used: malformed, truncated, or not declared UTF-8.
class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The translations of one GNU MO file, read by our own reader so that switching languages does
/// not depend on the process locale or on glibc's catalog cache.
class MoCatalog {
public:
    MoCatalog() = default;

    /// Parses the bytes of an MO file of either byte order. Throws CatalogError when a table or
    /// string lies outside the data, or when the header does not declare charset=UTF-8.
    static MoCatalog parse(std::string_view bytes);

    /// parse() of a file; a file that cannot be read throws std::system_error naming it.
    static MoCatalog load(const std::string& path);

    /// The translation of msgid, or nullptr when the catalog has none (or only an empty one).
    const std::string* find(std::string_view msgid) const;

    size_t size() const { return messages_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> messages_;
};

}  // namespace pictavo::common

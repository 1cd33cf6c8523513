#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pictavo::shell {

/// A private-profile INI file: "[section]" lines and "key=value" lines, names compared without
/// regard to ASCII case, CR LF line ends. Every read looks at the file; every write replaces it
/// in one step.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    /// The value, at most 2047 characters, blanks around it removed; nullopt when absent.
    std::optional<std::string> read(const std::string& section, const std::string& key) const;
    /// True when the section holds at least one key.
    bool sectionHasKeys(const std::string& section) const;

    std::string readString(const std::string& section, const std::string& key, const std::string& fallback) const;
    /// Decimal, or hexadecimal after "0x"; the fallback when the value is no number.
    int readInteger(const std::string& section, const std::string& key, int fallback) const;
    bool readBool(const std::string& section, const std::string& key, bool fallback) const;

    /// Rewrites the key in place, or appends it at the end of its section (the section at the end
    /// of the file when missing). Throws std::runtime_error "Unable to write to <path>", also when
    /// the file exists but cannot be read; the file is then left as it is. A file that is a
    /// symbolic link stays one: its target is rewritten.
    void write(const std::string& section, const std::string& key, const std::string& value);
    /// Several keys in one replacement of the file, in the given order.
    void write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

private:
    std::vector<std::string> lines() const;
    /// The lines a write starts from: none for a missing file; throws "Unable to write to <path>"
    /// for a file that exists but cannot be read.
    std::vector<std::string> linesToRewrite() const;
    std::string path_;
};

}  // namespace pictavo::shell

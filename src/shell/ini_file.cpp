/*
 * Reads and writes an INI-style file by scanning its lines anew on every call, with section and
 * key names compared ignoring ASCII case. Reads treat a missing or unreadable file as empty, so
 * every key takes its fallback. Writes start from the current lines, replace or insert only the
 * given keys, and rewrite the file atomically only when a line changed. An existing file that
 * cannot be read is never rewritten.
 */
#include "shell/ini_file.h"

#include "common/translate.h"
#include "common/ascii_case.h"
#include "common/atomic_file.h"
#include "common/strict_int.h"
#include "common/text_file.h"
#include "common/trim.h"

#include <exception>
#include <stdexcept>
#include <system_error>

namespace pictavo::shell {

namespace {

// Values longer than this are cut to this length when read.
constexpr size_t MaxValueLength = 2047;

/// The section name of a "[name]" line.
std::optional<std::string> sectionOf(const std::string& line) {
    std::string t = trimBlanks(line);
    // Blanks around the brackets are trimmed first; "[]" gives an empty name.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
    return std::nullopt;
}

/// The key of a "key=value" line.
std::optional<std::string> keyOf(const std::string& line) {
    size_t eq = line.find('=');
    // A line holding '=' that is also a section line, such as "[a=b]", is not a key.
    if (eq == std::string::npos || sectionOf(line)) return std::nullopt;
    return trimBlanks(line.substr(0, eq));
}

}  // namespace

std::vector<std::string> IniFile::lines() const {
    try {
        return readLines(path_);
    } catch (const std::exception&) {
        return {};  // a missing or unreadable store gives every key its default
    }
}

std::vector<std::string> IniFile::linesToRewrite() const {
    try {
        return readLines(path_);
    } catch (const std::system_error& e) {
        // Only a missing file is a first run; rewriting one we could not read would lose its keys.
        if (e.code() == std::errc::no_such_file_or_directory) return {};
        throw std::runtime_error(common::fillText(common::Tr("Unable to write to %s"), {path_}));
    }
}

// The first matching key after a header with the section's name wins. A header of another name
// ends the match, but a later repeat of the same section name resumes it.
std::optional<std::string> IniFile::read(const std::string& section, const std::string& key) const {
    bool inSection = false;
    for (const auto& line : lines()) {
        if (auto name = sectionOf(line)) {
            inSection = equalsIgnoringAsciiCase(*name, section);
        } else if (inSection) {
            if (auto k = keyOf(line); k && equalsIgnoringAsciiCase(*k, key)) {
                std::string value = trimBlanks(line.substr(line.find('=') + 1));
                if (value.size() > MaxValueLength) value.resize(MaxValueLength);
                return value;
            }
        }
    }
    return std::nullopt;
}

bool IniFile::sectionHasKeys(const std::string& section) const {
    bool inSection = false;
    for (const auto& line : lines()) {
        if (auto name = sectionOf(line)) inSection = equalsIgnoringAsciiCase(*name, section);
        else if (inSection && keyOf(line)) return true;
    }
    return false;
}

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& fallback) const {
    auto value = read(section, key);
    return value ? *value : fallback;
}

int IniFile::readInteger(const std::string& section, const std::string& key, int fallback) const {
    auto value = read(section, key);
    if (!value) return fallback;
    // After a "0x" prefix the rest must be wholly hexadecimal, or the fallback is used; it does
    // not fall back to decimal. "0xFFFFFFFF" is 4294967295, which passes through unsigned int to
    // give -1.
    if (value->size() > 2 && (*value)[0] == '0' && ((*value)[1] == 'x' || (*value)[1] == 'X')) {
        try {
            size_t used = 0;
            long number = std::stol(value->substr(2), &used, 16);
            if (used == value->size() - 2 && number >= INT32_MIN && number <= UINT32_MAX)
                return static_cast<int>(static_cast<unsigned int>(number));
        } catch (const std::exception&) {
        }
        return fallback;
    }
    return TryStrToInt(*value).value_or(fallback);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool fallback) const {
    // Any non-zero integer is true; text that is not an integer gives the fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::write(const std::string& section, const std::string& key, const std::string& value) {
    write(section, {{key, value}});
}

void IniFile::write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) {
    // Each key is looked up in the lines as changed by the keys before it, so a key given twice
    // ends with its last value.
    std::vector<std::string> all = linesToRewrite();
    bool changed = false;
    for (const auto& [key, value] : values) {
        std::string newLine = key + "=" + value;
        // Find the section's key, or the place after the section's last key.
        bool inSection = false, sectionSeen = false, done = false;
        size_t insertAt = all.size();
        // The scan stops at the first header after the matching section, so only the first section
        // of that name is written to.
        for (size_t i = 0; i < all.size() && !done; ++i) {
            if (auto name = sectionOf(all[i])) {
                if (inSection) break;
                inSection = equalsIgnoringAsciiCase(*name, section);
                if (inSection) {
                    sectionSeen = true;
                    insertAt = i + 1;
                }
            } else if (inSection) {
                if (auto k = keyOf(all[i]); k && equalsIgnoringAsciiCase(*k, key)) {
                    // The same text already in place leaves changed false, so the file is not
                    // rewritten for it.
                    if (all[i] != newLine) {
                        all[i] = newLine;
                        changed = true;
                    }
                    done = true;
                } else if (!trimBlanks(all[i]).empty()) {
                    // insertAt follows the section's last non-blank line. "[A]\nx=1\n\n[B]" with
                    // A/y=2 becomes "[A]\nx=1\ny=2\n\n[B]", and the blank line stays before [B].
                    insertAt = i + 1;
                }
            }
        }
        if (done) continue;
        // A missing section is added at the end of the file, with the key right after it.
        if (!sectionSeen) {
            all.push_back("[" + section + "]");
            insertAt = all.size();
        }
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
        changed = true;
    }
    // An unchanged file is not rewritten: each start applies every flag again.
    if (!changed) return;
    try {
        writeFileAtomically(path_, joinCrLf(all));
    } catch (const std::exception&) {
        throw std::runtime_error(common::fillText(common::Tr("Unable to write to %s"), {path_}));
    }
}

}  // namespace pictavo::shell

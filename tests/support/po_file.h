#pragma once

#include <map>
#include <string>
#include <vector>

namespace pictavo::test {

/// One entry of a PO or POT file, as the catalog checks need it.
struct PoEntry {
    std::string msgid;
    /// msgstr, or msgstr[0..] of a plural entry.
    std::vector<std::string> msgstr;
    bool fuzzy = false;
    bool obsolete = false;
};

/// The entries of a PO file by msgid (the header, msgid "", left out; entries with a context
/// keyed as context, "\x04", msgid). Throws std::runtime_error on a line it does not understand.
std::map<std::string, PoEntry> readPoFile(const std::string& path);

/// The format directives of a message in order: "%s", "%d", "%u", "%%", "%1" and the like.
std::vector<std::string> placeholdersOf(const std::string& text);

/// True when the text marks an access key: an "&" before a character other than a blank or "&".
bool hasAccessKey(const std::string& text);

}  // namespace pictavo::test

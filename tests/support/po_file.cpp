/*
 * Reads gettext PO catalogs line by line for the catalog checks, and scans message texts for
 * format directives and access-key markers. The reader is a small state machine. It holds a
 * pending entry, an optional context, and a target pointer naming the string that a continuation
 * line extends. finish stores the pending entry and resets all of this state. Obsolete "#~" lines
 * are read like live ones once their prefix is cut.
 */
#include "support/po_file.h"

#include "common/text_file.h"

#include <stdexcept>

namespace pictavo::test {

namespace {

/// The text of a quoted PO string, escapes resolved.
std::string unquote(const std::string& quoted, const std::string& where) {
    // Takes the text between the first and last quote on the line, so the keyword before the
    // opening quote is skipped.
    size_t open = quoted.find('"');
    size_t close = quoted.rfind('"');
    if (open == std::string::npos || close <= open) throw std::runtime_error("not a quoted string: " + where);
    std::string out;
    for (size_t i = open + 1; i < close; ++i) {
        char c = quoted[i];
        // A backslash that is the last character before the closing quote is kept as it is.
        if (c != '\\' || i + 1 >= close) {
            out += c;
            continue;
        }
        char e = quoted[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += e; break;
        }
    }
    return out;
}

}  // namespace

std::map<std::string, PoEntry> readPoFile(const std::string& path) {
    std::map<std::string, PoEntry> entries;
    PoEntry entry;
    std::string context;
    bool haveContext = false;
    bool started = false;
    std::string* target = nullptr;
    auto finish = [&] {
        // Stores nothing for an entry that never started, or for the header, which has an empty
        // msgid and no context.
        if (started && !(entry.msgid.empty() && !haveContext)) {
            std::string key = haveContext ? context + '\x04' + entry.msgid : entry.msgid;
            entries[key] = entry;
        }
        entry = PoEntry{};
        context.clear();
        haveContext = false;
        started = false;
        target = nullptr;
    };
    bool nextFuzzy = false;
    int lineNumber = 0;
    for (std::string line : splitLines(readTextFile(path))) {
        ++lineNumber;
        const std::string where = path + ":" + std::to_string(lineNumber);
        bool obsolete = line.starts_with("#~");
        if (obsolete) line = line.substr(line.size() > 2 && line[2] == ' ' ? 3 : 2);
        if (line.empty()) continue;
        if (line.starts_with("#,")) {
            // A flags line ends a pending entry unless the reader still sits on that entry's
            // msgid. A fuzzy flag then applies to the next msgid.
            if (started && target != &entry.msgid) finish();
            nextFuzzy = line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line.starts_with("#")) continue;
        if (line.starts_with("msgctxt ")) {
            finish();
            started = true;
            haveContext = true;
            context = unquote(line, where);
            target = &context;
        } else if (line.starts_with("msgid ")) {
            // A msgid right after a msgctxt belongs to the same entry, so only a msgid without a
            // context starts a new entry.
            if (!haveContext) finish();
            started = true;
            entry.msgid = unquote(line, where);
            entry.fuzzy = nextFuzzy;
            entry.obsolete = obsolete;
            nextFuzzy = false;
            target = &entry.msgid;
        } else if (line.starts_with("msgid_plural ")) {
            // Clearing the target drops the continuation lines of msgid_plural, so the plural text
            // is not kept.
            target = nullptr;
        } else if (line.starts_with("msgstr")) {
            // msgstr and msgstr[n] lines both append in file order, so index n matches msgstr[n]
            // only when the file lists them in order.
            entry.msgstr.push_back(unquote(line, where));
            target = &entry.msgstr.back();
        } else if (line.starts_with("\"")) {
            if (target) *target += unquote(line, where);
        } else {
            throw std::runtime_error("unknown line " + where + ": " + line);
        }
    }
    finish();
    return entries;
}

std::vector<std::string> placeholdersOf(const std::string& text) {
    std::vector<std::string> found;
    // Stops one character short of the end, so a trailing "%" is never taken as a directive.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        size_t end = i + 1;
        while (end < text.size() && (isdigit(static_cast<unsigned char>(text[end])) || text[end] == '$')) ++end;
        // A conversion letter counts only directly after the "%". So "%s" gives "%s" and "%%"
        // gives "%%", but "%1$s" gives "%1$", because the digits and "$" stop before the letter.
        if (end < text.size() && std::string("sdufxcl%").find(text[end]) != std::string::npos && end == i + 1) ++end;
        if (end == i + 1) continue;  // a lone "%" before a letter that is no directive
        found.push_back(text.substr(i, end - i));
        // Resumes after the directive, so the second "%" of "%%" does not start another one.
        i = end - 1;
    }
    return found;
}

bool hasAccessKey(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // "&&" is an escaped ampersand and both characters are skipped. So "Save && Exit" has no
        // key, "&Save" has one, and a trailing "&" has none.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        if (text[i + 1] != ' ') return true;
    }
    return false;
}

}  // namespace pictavo::test

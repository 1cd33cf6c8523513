/*
 * Turns the text of an exported Basic module into what the office can compile: the bytes are taken
 * as UTF-8 when valid and otherwise decoded as Windows-1252, split into lines at any line end,
 * stripped of attribute lines and scanned for public procedures. prepareBasicModule then adds
 * Option VBASupport 1 when the module lacks it and appends the dispatcher function with one Case
 * for each procedure found. The module name is the VB_Name attribute when it is a valid
 * identifier, else the file stem made into one.
 */
#include "office/basic_module_text.h"

#include "common/ascii_case.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace pictavo::office {

namespace {

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes a lead byte announces; 4 marks a byte that cannot
        // start a sequence, such as a lone continuation byte or 0xF8 and above.
        size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        // Rejects a sequence that runs past the end, e.g. a two-byte lead in the last position
        // fails because i + 1 equals the size.
        if (n == 4 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Writes at most three bytes, which covers every value fromWindows1252 passes in.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string fromWindows1252(std::string_view s) {
    // Indexed by the byte minus 0x80 for bytes 0x80 to 0x9F; every other byte is taken as its own
    // code point.
    static const std::uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                           0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
    }
    return out;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

/// "Attribute VB_Name = ..." or "Attribute Proc.VB_Description = ...": editor metadata, not Basic.
bool isAttributeLine(std::string_view line, std::string* vbName) {
    line = trimLeft(line);
    // The keyword is matched without regard to case and must be followed by a space, so a line
    // like 'AttributeX = 1' stays ordinary code.
    if (line.size() < 10 || lowerAscii(line.substr(0, 10)) != "attribute ") return false;
    std::string_view rest = trimLeft(line.substr(10));
    size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = rest.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key.empty()) return false;
    // A key with any other character, such as an inner space, means the line is not an attribute
    // and stays in the body.
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    if (vbName && lowerAscii(key) == "vb_name") {
        std::string_view value = trimLeft(rest.substr(eq + 1));
        // A quoted value is cut at its closing quote, e.g. "Tools" gives Tools; an unquoted value
        // is taken whole.
        if (!value.empty() && value.front() == '"') {
            value.remove_prefix(1);
            value = value.substr(0, value.find('"'));
        }
        *vbName = std::string(value);
    }
    return true;
}

std::string identifierFrom(std::string_view text) {
    std::string r;
    for (char c : text) r += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // A name must start with a letter, e.g. the stem '3 slides' gives Module_3_slides.
    if (r.empty() || !std::isalpha(static_cast<unsigned char>(r.front()))) r = "Module_" + r;
    return r;
}

/// The name declared by a "Sub" or "Function" line that other modules may call; else "".
std::string procedureName(std::string_view line) {
    std::string l = lowerAscii(trimLeft(line));
    std::string_view rest = l;
    auto word = [&]() {
        rest = trimLeft(rest);
        size_t end = 0;
        while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
        std::string_view w = rest.substr(0, end);
        rest.remove_prefix(end);
        return w;
    };
    std::string_view w = word();
    // Private procedures are left out, so neither the dispatcher nor runMacro can reach them.
    if (w == "private") return {};
    while (w == "public" || w == "static" || w == "friend") w = word();
    if (w != "sub" && w != "function") return {};
    // The line was lowercased for matching, which keeps its length, so offset points at the same
    // place in the original and the name keeps its case, e.g. 'Public Sub RunAll()' gives RunAll.
    size_t offset = l.size() - trimLeft(rest).size();
    std::string_view original = trimLeft(line);
    std::string name(original.substr(offset, word().size()));
    return isBasicIdentifier(name) ? name : std::string();
}

}  // namespace

bool isBasicIdentifier(std::string_view name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

BasicModuleText prepareBasicModule(std::string_view content, std::string_view fileStem) {
    // A UTF-8 byte order mark is dropped before the encoding check.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    std::string text = validUtf8(content) ? std::string(content) : fromWindows1252(content);

    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, end));
        // CR LF counts as one line end, while a lone CR or LF counts as one each, so CR CR leaves
        // an empty line between.
        size_t skip = (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
        rest.remove_prefix(end + skip);
    }

    BasicModuleText result;
    std::string vbName;
    bool hasVbaSupport = false;
    std::string body;
    for (auto line : lines) {
        // Attribute lines stay out of the body; if several carry VB_Name, the last one wins.
        if (isAttributeLine(line, &vbName)) continue;
        if (auto proc = procedureName(line); !proc.empty()) result.procedures.push_back(proc);
        if (lowerAscii(trimLeft(line)).starts_with("option vbasupport")) hasVbaSupport = true;
        body.append(line);
        body += '\n';
    }
    result.source = (hasVbaSupport ? std::string() : std::string("Option VBASupport 1\n")) + body;
    const std::string fn = BasicDispatcher;
    // The dispatcher compares lowercased names so that a call in any case reaches the procedure;
    // an unknown name or a runtime error comes back as text instead of being raised.
    result.source += "\nFunction " + fn + "(procedure As String) As String\n"
                     "    On Error GoTo Failed\n"
                     "    Select Case LCase(procedure)\n";
    for (const auto& proc : result.procedures)
        result.source += "    Case \"" + lowerAscii(proc) + "\"\n        " + proc + "\n";
    result.source += "    Case Else\n"
                     "        " + fn + " = \"Sub or Function not defined: \" & procedure\n"
                     "        Exit Function\n"
                     "    End Select\n"
                     "    " + fn + " = \"" + BasicDispatcherDone + "\"\n"
                     "    Exit Function\n"
                     "Failed:\n"
                     "    " + fn + " = \"Error \" & Err & \": \" & Error$\n"
                     "End Function\n";
    // An invalid VB_Name, including an empty one, falls back to the file stem.
    result.name = isBasicIdentifier(vbName) ? vbName : identifierFrom(fileStem);
    return result;
}

}  // namespace pictavo::office

/*
 * Converts destination rules between their stored text and a DestinationChoice, and resolves a
 * rule into the destination path of one source. The stored text keeps its markers in English;
 * DisplayDestinationRule translates them only for lists, and NeutralDestinationRule turns markers
 * read in any catalog language back into English. ResolveDestination first builds a base path from
 * the folder part, then, when there is a name pattern, replaces the file name with the expanded
 * pattern. Folders are created along the way unless the context turns that off.
 */
#include "jobs/destination_rule.h"

#include "common/translate.h"
#include "common/ascii_case.h"

#include "common/create_folders.h"
#include "common/paths.h"
#include "common/trim.h"
#include "common/version.h"

#include <exception>

namespace pictavo::jobs {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

void createFoldersQuietly(const std::string& folder) {
    try {
        createFolders(folder);
    } catch (const std::exception&) {
        // The conversion into a folder that could not be made fails and reports it.
    }
}

}  // namespace

DestinationChoice ParseDestinationRule(std::string_view rule) {
    DestinationChoice choice;
    std::string_view folderPart = rule;
    // Only the first marker splits the rule; any later marker stays inside the pattern.
    if (size_t marker = rule.find(SpecifiedFileMarker); marker != std::string_view::npos) {
        folderPart = rule.substr(0, marker);
        choice.pattern = rule.substr(marker + SpecifiedFileMarker.size());
    }
    // Only an exact match keeps sameFilePath true, with the folder left empty; a pattern after it
    // is still kept. For example, "Same File Path[Specified File]*_x" gives pattern "*_x".
    if (folderPart == SameFilePathText) return choice;
    // Anything else, even an empty folder part, means a named folder.
    choice.sameFilePath = false;
    if (folderPart.starts_with(SameFileTreeMarker)) {
        choice.sameTree = true;
        folderPart.remove_prefix(SameFileTreeMarker.size());
    }
    choice.folder = folderPart;
    return choice;
}

std::string BuildDestinationRule(const DestinationChoice& choice) {
    std::string rule;
    if (choice.sameFilePath) {
        rule = SameFilePathText;
    } else {
        rule = choice.sameTree ? std::string(SameFileTreeMarker) + choice.folder : choice.folder;
    }
    const std::string pattern = trimLeadingBlanks(choice.pattern);
    // Leaving out "*" or an empty pattern still parses back as the default "*", so a pattern of ""
    // comes back as "*".
    if (!pattern.empty() && pattern != "*") rule += std::string(SpecifiedFileMarker) + pattern;
    return rule;
}

std::string DisplayDestinationRule(const DestinationChoice& choice) {
    std::string rule;
    if (choice.sameFilePath) {
        rule = common::Tr(SameFilePathText);
    } else {
        // Only the markers are translated; the folder and pattern appear as typed.
        rule = choice.sameTree ? common::Tr(SameFileTreeMarker) + choice.folder : choice.folder;
    }
    const std::string pattern = trimLeadingBlanks(choice.pattern);
    if (!pattern.empty() && pattern != "*") rule += common::Tr(SpecifiedFileMarker) + pattern;
    return rule;
}

std::string NeutralDestinationRule(std::string_view rule) {
    const auto foreign = common::TranslationsInEveryCatalog({SpecifiedFileMarker, SameFileTreeMarker, SameFilePathText});
    std::string folder(rule);
    // The pattern follows the first specified-file marker, in whichever language it was written.
    size_t cut = folder.find(SpecifiedFileMarker);
    size_t cutLength = SpecifiedFileMarker.size();
    for (const auto& [translated, english] : foreign) {
        if (english != SpecifiedFileMarker) continue;
        // With no English marker, cut is npos, so any translated marker wins; otherwise the
        // earliest marker in any language sets the cut.
        if (size_t at = folder.find(translated); at < cut) {
            cut = at;
            cutLength = translated.size();
        }
    }
    std::string pattern;
    if (cut != std::string::npos) {
        // The pattern is kept behind the English marker so that the result parses with
        // ParseDestinationRule.
        pattern = std::string(SpecifiedFileMarker) + folder.substr(cut + cutLength);
        folder.resize(cut);
    }
    // The first matching entry wins. The same-file-path text must equal the whole folder part,
    // while the tree marker counts only at its front.
    for (const auto& [translated, english] : foreign) {
        if (english == SameFilePathText && folder == translated) {
            folder = english;
            break;
        }
        if (english == SameFileTreeMarker && folder.starts_with(translated)) {
            folder = english + folder.substr(translated.size());
            break;
        }
    }
    return folder + pattern;
}

std::string ResolveDestination(const std::string& source, const DestinationChoice& rule, const std::string& extension,
                               const std::string& root, const DestinationContext& context) {
    // A folder typed as "Same File Path" writes the same text as the radio button, so it means the same.
    const bool sameFilePath = rule.sameFilePath || rule.folder == SameFilePathText;
    std::string base;
    if (sameFilePath) {
        // The source's own folder and name are kept; only the extension changes.
        base = paths::changeExtension(source, extension);
    } else if (!rule.folder.empty()) {
        std::string name = paths::changeExtension(paths::fileName(source), extension);
        // The folder has its home prefix expanded, is made absolute from the current directory,
        // and ends with a separator so the name can follow directly.
        std::string folder = paths::withTrailingSeparator(paths::absoluteFromCurrent(paths::expandHome(rule.folder)));
        bool treeFound = true;
        if (!root.empty()) {
            // The searched folder leads every path the search found, so the sub-folder below it is
            // what follows that leading part.
            std::string rootFolder = paths::withTrailingSeparator(root);
            std::string sourceFolder = paths::folderOf(source);
            // The comparison ignores ASCII letter case. With root /in and source /In/a/b.pptx, the
            // part past the root's length, the sub-folder a, is appended under the rule's folder.
            if (lowerAscii(sourceFolder).starts_with(lowerAscii(rootFolder))) {
                folder += sourceFolder.substr(rootFolder.size());
            } else {
                context.prompt.showMessage(ProgramName, common::Tr("Error, can not get same file tree!"), MessageIcon::None);
                // A source outside the root leaves base empty, so without a pattern the result is
                // an empty path.
                treeFound = false;
            }
        }
        if (treeFound) {
            base = folder + name;
            if (context.createFolders) createFoldersQuietly(paths::folderOf(base));
        }
    }

    // A pattern that keeps the name returns the base, or an empty path when the folder part was
    // empty.
    if (rule.pattern.empty() || rule.pattern == "*") return base;
    // Expanded at the clock's current time; without an expander, the raw pattern is used.
    std::string expansion = context.expand ? context.expand(rule.pattern, context.clock.now()) : rule.pattern;
    // The directory-separator specifier becomes "/" so that the expansion can open sub-folders
    // below the base's folder.
    replaceAll(expansion, "\\", "/");
    std::string stem = paths::fileName(source);
    // Only the last extension goes: "a.b.pptx" leaves the stem "a.b".
    if (size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    replaceAll(expansion, "*", stem);
    // The expanded name replaces the base's name inside the base's folder, and the extension is
    // appended after it.
    std::string result = paths::folderOf(base) + expansion + extension;
    std::string resultFolder = paths::folderOf(result);
    // No folder at all is an error for the job to report, unlike one that cannot be made.
    if (resultFolder.empty()) createFolders(resultFolder);
    if (context.createFolders) createFoldersQuietly(resultFolder);
    return result;
}

std::string ResolveDestination(const std::string& source, std::string_view rule, const std::string& extension,
                               const std::string& root, const DestinationContext& context) {
    // Markers are matched in English only, so translated marker text would be read as part of a
    // folder name.
    return ResolveDestination(source, ParseDestinationRule(rule), extension, root, context);
}

PatternExpander patternExpander(DateTimeLocale locale) {
    // The locale is moved into the lambda, so each expander keeps its own copy.
    return [locale = std::move(locale)](std::string_view pattern, TimePoint when) {
        return FormatDateTime(pattern, DateTime::fromTimePoint(when), locale);
    };
}

}  // namespace pictavo::jobs

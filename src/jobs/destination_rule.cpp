#include "jobs/destination_rule.h"

#include "common/ascii_case.h"

#include "common/create_folders.h"
#include "common/paths.h"
#include "common/version.h"

#include <exception>

namespace pictavo::jobs {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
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

std::string ResolveDestination(const std::string& source, const std::string& rule, const std::string& extension,
                               const std::string& root, const DestinationContext& context) {
    std::string folderPart = rule;
    std::string pattern;
    if (size_t marker = rule.find(SpecifiedFileMarker); marker != std::string::npos) {
        folderPart = rule.substr(0, marker);
        pattern = rule.substr(marker + SpecifiedFileMarker.size());
    }
    if (folderPart.starts_with(SameFileTreeMarker)) folderPart.erase(0, SameFileTreeMarker.size());

    std::string base;
    if (folderPart == SameFilePathText) {
        base = paths::changeExtension(source, extension);
    } else if (!folderPart.empty()) {
        std::string name = paths::changeExtension(paths::fileName(source), extension);
        std::string folder = paths::withTrailingSeparator(paths::absoluteFromCurrent(paths::expandHome(folderPart)));
        bool treeFound = true;
        if (!root.empty()) {
            // The searched folder leads every path the search found, so the sub-folder below it is
            // what follows that leading part.
            std::string rootFolder = paths::withTrailingSeparator(root);
            std::string sourceFolder = paths::folderOf(source);
            if (lowerAscii(sourceFolder).starts_with(lowerAscii(rootFolder))) {
                folder += sourceFolder.substr(rootFolder.size());
            } else {
                context.prompt.showMessage(ProgramName, "Error, can not get same file tree!", MessageIcon::None);
                treeFound = false;
            }
        }
        if (treeFound) {
            base = folder + name;
            createFoldersQuietly(paths::folderOf(base));
        }
    }

    if (pattern.empty()) return base;
    std::string expansion = context.expand ? context.expand(pattern, context.clock.now()) : pattern;
    replaceAll(expansion, "\\", "/");
    std::string stem = paths::fileName(source);
    if (size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    replaceAll(expansion, "*", stem);
    std::string result = paths::folderOf(base) + expansion + extension;
    std::string resultFolder = paths::folderOf(result);
    // No folder at all is an error for the job to report, unlike one that cannot be made.
    if (resultFolder.empty()) createFolders(resultFolder);
    createFoldersQuietly(resultFolder);
    return result;
}

std::string BuildDestinationRule(const DestinationChoice& choice) {
    std::string rule;
    if (choice.sameFilePath) {
        rule = SameFilePathText;
    } else {
        rule = choice.sameTree ? std::string(SameFileTreeMarker) + choice.folder : choice.folder;
    }
    size_t start = 0;
    while (start < choice.pattern.size() && static_cast<unsigned char>(choice.pattern[start]) <= ' ') ++start;
    std::string pattern = choice.pattern.substr(start);
    if (!pattern.empty() && pattern != "*") rule += std::string(SpecifiedFileMarker) + pattern;
    return rule;
}

PatternExpander patternExpander(DateTimeLocale locale) {
    return [locale = std::move(locale)](std::string_view pattern, TimePoint when) {
        return FormatDateTime(pattern, DateTime::fromTimePoint(when), locale);
    };
}

}  // namespace pictavo::jobs

#pragma once

#include "common/ui_host.h"
#include "common/date_locale.h"
#include "common/clock.h"
#include "common/translate.h"

#include <functional>
#include <string>
#include <string_view>

namespace pictavo::jobs {

// Rules keep these markers in English wherever they are stored; only lists show them translated.
inline constexpr std::string_view SameFilePathText = N_("Same File Path");
inline constexpr std::string_view SameFileTreeMarker = N_("[With Same File Tree]");
inline constexpr std::string_view SpecifiedFileMarker = N_("[Specified File]");

/// Expands the date and time specifiers of a name pattern; "*" and "\" are left as they are.
using PatternExpander = std::function<std::string(std::string_view pattern, TimePoint when)>;

/// What resolving a rule needs from around it.
struct DestinationContext {
    const Clock& clock;
    PatternExpander expand;
    UserPrompt& prompt;
    /// Off: only works the path out, as for showing where pictures would go.
    bool createFolders = true;
};

/// A destination rule as its parts: the values of a destination dialog.
struct DestinationChoice {
    bool sameFilePath = true;
    std::string folder;
    /// "With Same Tree as Source File Path"; only the folder and watch dialogs offer it. It only
    /// records the tick: a folder search keeps its sub-folders with or without it.
    bool sameTree = false;
    /// The name pattern; "*" (or nothing) keeps the source's name.
    std::string pattern = "*";

    bool operator==(const DestinationChoice&) const = default;
};

/// The parts of a rule text: the folder part before the first "[Specified File]", the pattern after
/// it. "[With Same File Tree]" counts only at the front of the folder part; elsewhere it is part of
/// a folder's name.
DestinationChoice ParseDestinationRule(std::string_view rule);

/// The rule text of the parts, as the dialogs write it: the pattern loses its leading blanks and
/// control characters, and a pattern that keeps the name ("*" or nothing) is left out.
std::string BuildDestinationRule(const DestinationChoice& choice);

/// The rule text as the lists show it, its markers in the interface language; never stored or parsed.
std::string DisplayDestinationRule(const DestinationChoice& choice);

/// A rule text as read from a file: markers that an earlier version wrote in one of the shipped
/// languages become the English ones, so the rule never names a folder after translated words.
std::string NeutralDestinationRule(std::string_view rule);

/// The destination path of one source under a rule; creates the folders it names. root is the
/// folder a folder search ran in, empty for a single file. Throws std::system_error when the rule
/// leaves no folder to create (an empty folder part with a pattern that names none).
std::string ResolveDestination(const std::string& source, const DestinationChoice& rule, const std::string& extension,
                               const std::string& root, const DestinationContext& context);
/// The same for a rule text.
std::string ResolveDestination(const std::string& source, std::string_view rule, const std::string& extension,
                               const std::string& root, const DestinationContext& context);

/// The expander of name patterns under a locale's names and formats.
PatternExpander patternExpander(DateTimeLocale locale);

}  // namespace pictavo::jobs

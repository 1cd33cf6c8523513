#pragma once

#include "common/ui_host.h"
#include "common/date_locale.h"
#include "common/clock.h"

#include <functional>
#include <string>
#include <string_view>

namespace pictavo::jobs {

inline constexpr std::string_view SameFilePathText = "Same File Path";
inline constexpr std::string_view SameFileTreeMarker = "[With Same File Tree]";
inline constexpr std::string_view SpecifiedFileMarker = "[Specified File]";

/// Expands the date and time specifiers of a name pattern; "*" and "\" are left as they are.
using PatternExpander = std::function<std::string(std::string_view pattern, TimePoint when)>;

/// What resolving a rule needs from around it.
struct DestinationContext {
    const Clock& clock;
    PatternExpander expand;
    UserPrompt& prompt;
};

/// The destination path of one source under a rule; creates the folders it names. root is the
/// folder a folder search ran in, empty for a single file. Throws std::system_error when the rule
/// leaves no folder to create (an empty folder part with a pattern that names none).
std::string ResolveDestination(const std::string& source, const std::string& rule, const std::string& extension,
                               const std::string& root, const DestinationContext& context);

/// The values of a destination dialog.
struct DestinationChoice {
    bool sameFilePath = true;
    std::string folder;
    /// "With Same Tree as Source File Path"; only the folder and watch dialogs offer it.
    bool sameTree = false;
    std::string pattern = "*";
};

std::string BuildDestinationRule(const DestinationChoice& choice);

/// The expander of name patterns under a locale's names and formats.
PatternExpander patternExpander(DateTimeLocale locale);

}  // namespace pictavo::jobs

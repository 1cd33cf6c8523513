#pragma once

// The user's macro module ("plugin.bas"), imported into the open document, run through the host
// application and removed again, once before and once after the export.

#include "engine/automation.h"
#include "common/translate.h"

#include <string>
#include <vector>

namespace pictavo::engine {

inline constexpr const char* PluginModuleName = "plugin.bas";
// The original program's wording, kept: existing catalogs translate this very text.
inline constexpr const char* PluginMissingMessage = N_("%s is not existed");

/// The module file: "plugin.bas" in the first folder that holds one (each folder with its trailing
/// "/"), else the path in the first folder, which is where a user would put their own.
std::string PluginModuleFile(const std::vector<std::string>& folders);

/// Imports moduleFile into document's macro project, runs procedure through application and
/// removes the module; returns the error text, empty on success. A failing procedure leaves the
/// module in the document, which the caller then closes without saving.
std::string RunPluginMacro(const automation::ObjectPtr& application, const automation::ObjectPtr& document,
                           const std::string& procedure, const std::string& moduleFile);

}  // namespace pictavo::engine

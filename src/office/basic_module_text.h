#pragma once

// Text work on plug-in modules, kept apart from UNO so it can be tested without an office.

#include <string>
#include <string_view>

namespace pictavo::office {

struct BasicModuleText {
    /// The module name: the file's VB_Name attribute, else its file name made an identifier.
    std::string name;
    /// Basic source the office compiles in VBA mode: attribute lines removed, VBASupport on.
    std::string source;
};

/// Reads a module as the macro editor exports it (UTF-8 or Windows-1252, any line ends).
BasicModuleText prepareBasicModule(std::string_view fileContent, std::string_view fileStem);

/// A module holding one function that calls module.procedure and returns the Basic error text
/// ("" on success); the office itself does not report a failing procedure to its caller.
std::string basicRunnerModule(std::string_view functionName, std::string_view module, std::string_view procedure);

bool isBasicIdentifier(std::string_view name);

}  // namespace pictavo::office

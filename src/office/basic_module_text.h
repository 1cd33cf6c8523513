#pragma once

// Text work on plug-in modules, kept apart from UNO so it can be tested without an office.

#include <string>
#include <string_view>
#include <vector>

namespace pictavo::office {

struct BasicModuleText {
    /// The module name: the file's VB_Name attribute, else its file name made an identifier.
    std::string name;
    /// Basic source the office compiles in VBA mode: attribute lines removed, VBASupport on,
    /// and the dispatcher function appended.
    std::string source;
    /// The public procedures of the module, as written.
    std::vector<std::string> procedures;
};

/// Appended to every module: calls the procedure of the given name inside an error trap and
/// returns the Basic error text, or BasicDispatcherDone once the procedure has returned. The
/// office does not report a failing procedure to its caller, and a call from inside the module
/// cannot reach the document's own macros.
inline constexpr char BasicDispatcher[] = "PictavoDispatch";
/// What the dispatcher returns on success. A module that does not compile returns nothing at all,
/// so an empty answer is a failure, never a success.
inline constexpr char BasicDispatcherDone[] = "PictavoDispatch: done";

/// Reads a module as the macro editor exports it (UTF-8 or Windows-1252, any line ends).
BasicModuleText prepareBasicModule(std::string_view fileContent, std::string_view fileStem);

bool isBasicIdentifier(std::string_view name);

}  // namespace pictavo::office

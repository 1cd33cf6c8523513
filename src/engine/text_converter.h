#pragma once

// dBASE and Lotus 1-2-3 sources reach the presentation program as HTML made by an external
// converter program, "wordcnv.dll", which despite its name is an executable.

#include <functional>
#include <string>

namespace pictavo {
class MessagePump;
}

namespace pictavo::engine {

inline constexpr const char* ConverterProgramName = "wordcnv.dll";

/// The private temporary folder "$TMPDIR/~Pictavo/" (else /tmp), created with mode 0700 when
/// missing. Raises std::system_error when it exists as a symlink, is no folder or belongs to
/// another user.
std::string TempConverterFolder();
/// TempConverterFolder() followed by the file-name part of path.
std::string TempConverterPath(const std::string& path);

/// The converter program in a resource folder (with or without its trailing "/").
std::string ConverterProgramIn(const std::string& resourceFolder);
/// The converter program beside the running executable when it is there, else in the resource folder.
std::string LocateConverterProgram();

struct TextConverterSetup {
    /// Full path of the converter program; LocateConverterProgram() when empty.
    std::string converterProgram;
    MessagePump* pump = nullptr;
    /// Translates a user-facing text before it is filled in; identity when empty.
    std::function<std::string(const std::string&)> translate;
};

/// Turns a dBASE or Lotus source into an HTML file through the converter program, called as
/// <program> <source> <html> "LOTUS32.CNV" "html32.cnv". Returns an error text, empty on success.
std::string ConvertTextSource(const std::string& source, const std::string& html, const TextConverterSetup& setup);

}  // namespace pictavo::engine

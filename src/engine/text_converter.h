#pragma once

// dBASE and Lotus 1-2-3 sources reach the presentation program as HTML made by an external
// converter program, "wordcnv.dll", which despite its name is an executable.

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

/// The converter program in a folder (with or without its trailing "/").
std::string ConverterProgramIn(const std::string& folder);
/// The converter program beside an executable in executableFolder when it is there (a build
/// tree), else where an install puts it: <prefix>/lib/pictavo beside <prefix>/bin.
std::string LocateConverterProgram(const std::string& executableFolder);
/// LocateConverterProgram for the running executable.
std::string LocateConverterProgram();

struct TextConverterSetup {
    /// Full path of the converter program; LocateConverterProgram() when empty.
    std::string converterProgram;
    MessagePump* pump = nullptr;
};

/// Turns a dBASE or Lotus source into an HTML file through the converter program, called as
/// <program> <source> <html> "LOTUS32.CNV" "html32.cnv". Returns an error text, empty on success.
std::string ConvertTextSource(const std::string& source, const std::string& html, const TextConverterSetup& setup);

/// The text conversion as the driver calls it.
class TextConverter {
public:
    virtual ~TextConverter() = default;
    /// The path for a file of this name in the converter's temporary folder (the folder is created).
    virtual std::string temporaryPath(const std::string& path) = 0;
    /// Converts a dBASE or Lotus source to HTML; returns the error text, empty on success.
    virtual std::string convert(const std::string& source, const std::string& html) = 0;
};

/// The converter program found beside the program, in the private temporary folder.
class RealTextConverter final : public TextConverter {
public:
    explicit RealTextConverter(MessagePump* pump) : pump_(pump) {}
    std::string temporaryPath(const std::string& path) override { return TempConverterPath(path); }
    std::string convert(const std::string& source, const std::string& html) override {
        return ConvertTextSource(source, html, TextConverterSetup{{}, pump_});
    }

private:
    MessagePump* pump_;
};

}  // namespace pictavo::engine

#pragma once

#include "engine/image_output.h"

#include <exception>
#include <optional>
#include <functional>
#include <memory>
#include <string>

namespace pictavo::jobs {

/// What the jobs need of the engine: the automation host, the image settings and one conversion.
class Converter {
public:
    virtual ~Converter() = default;
    virtual void SetImageSettings(const engine::ImageSettings& settings) = 0;
    /// Every office this run starts is quit and started afresh after this many documents, which
    /// bounds its own growth; 0 never restarts one.
    virtual void SetRestartAfterDocuments(int documents) = 0;
    /// Makes sure the presentation program runs; false with the error text when it cannot.
    virtual bool EnsureHost(std::string& errorText) = 0;
    /// Starts the presentation program ahead of the first conversion, without waiting for it where
    /// the converter can; started runs once it is up or could not be started (a conversion then
    /// reports why), on whatever thread the start ran. By default it starts here and now.
    virtual void StartHost(std::function<void()> started) {
        std::string errorText;
        try {
            EnsureHost(errorText);
        } catch (const std::exception&) {
        }
        if (started) started();
    }
    /// Converts one document; the error text is empty exactly on success. May throw std::exception.
    virtual bool ConvertDocument(const std::string& source, const std::string& destination,
                                 const std::string& formatCode, const std::string& options,
                                 std::string& errorText) = 0;
    virtual void ReleaseHost() = 0;
    /// The version text of the presentation program this run already holds; none when it holds
    /// none or the program does not answer. Never attaches to or starts one.
    virtual std::optional<std::string> HostVersion() = 0;

    /// What is left of a conversion once the presentation program is done with it (the pictures in
    /// their format, the result line): true on success, else the error text says why. May throw.
    using FinishStep = std::function<bool(std::string& errorText)>;
    /// The presentation program's part of ConvertDocument; the step it returns may run on another
    /// thread while the program takes the next document. By default the whole conversion runs here.
    virtual FinishStep ExportDocument(const std::string& source, const std::string& destination,
                                      const std::string& formatCode, const std::string& options) {
        auto errorText = std::make_shared<std::string>();
        const bool success = ConvertDocument(source, destination, formatCode, options, *errorText);
        return [success, errorText](std::string& error) {
            error = *errorText;
            return success;
        };
    }
};

}  // namespace pictavo::jobs

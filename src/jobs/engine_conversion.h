/*
 * Adapts engine::ConversionEngine to the jobs' ConversionEngine interface. It forwards host start,
 * document conversion and release to the wrapped engine, and keeps the image settings that the
 * picture hook set in the constructor reads. Settings passed to SetImageSettings therefore apply
 * to the picture conversions of every later document.
 */
#pragma once

#include "engine/automation.h"
#include "engine/conversion_engine.h"
#include "engine/image_output.h"
#include "jobs/job_environment.h"

namespace pictavo::jobs {

/// The jobs' engine over the conversion driver, keeping the image settings the driver's picture
/// conversion uses.
class EngineConversion : public ConversionEngine {
public:
    EngineConversion(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt);

    void SetImageSettings(const engine::ImageSettings& settings) override { settings_ = settings; }
    // The wrapped engine takes an extra flag, passed here as false.
    bool EnsureHost(std::string& errorText) override { return engine_.EnsureHost(false, errorText); }
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override {
        return engine_.ConvertDocument(source, destination, formatCode, options, errorText);
    }
    void ReleaseHost() override { engine_.ReleaseHost(); }

    // Gives direct access to the wrapped engine, for calls the jobs' interface does not carry.
    engine::ConversionEngine& engine() { return engine_; }

private:
    engine::ImageSettings settings_;
    engine::ConversionEngine engine_;
};

}  // namespace pictavo::jobs

#pragma once

#include "engine/automation.h"
#include "engine/conversion_engine.h"
#include "jobs/job_environment.h"

namespace pictavo::jobs {

/// The jobs' engine over the conversion driver and its automation host.
class EngineConversion : public ConversionEngine {
public:
    EngineConversion(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt)
        : engine_(registry, pump, prompt) {}

    void SetImageSettings(const engine::ImageSettings& settings) override { engine_.SetImageSettings(settings); }
    bool EnsureHost(std::string& errorText) override { return engine_.EnsureHost(false, errorText); }
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override {
        return engine_.ConvertDocument(source, destination, formatCode, options, errorText);
    }
    void ReleaseHost() override { engine_.ReleaseHost(); }

    engine::ConversionEngine& engine() { return engine_; }

private:
    engine::ConversionEngine engine_;
};

}  // namespace pictavo::jobs

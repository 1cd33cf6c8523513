#pragma once

#include "engine/automation.h"
#include "engine/conversion_driver.h"
#include "jobs/converter.h"

namespace pictavo::jobs {

/// The jobs' converter over the conversion driver and its automation host.
class DriverConverter : public Converter {
public:
    DriverConverter(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt)
        : driver_(registry, pump, prompt) {}

    void SetImageSettings(const engine::ImageSettings& settings) override { driver_.SetImageSettings(settings); }
    void SetRestartAfterDocuments(int documents) override { driver_.host().SetRestartAfterDocuments(documents); }
    bool EnsureHost(std::string& errorText) override { return driver_.EnsureHost(false, errorText); }
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override {
        return driver_.ConvertDocument(source, destination, formatCode, options, errorText);
    }
    void ReleaseHost() override { driver_.ReleaseHost(); }
    std::optional<std::string> HostVersion() override { return driver_.host().RunningVersion(); }

private:
    engine::ConversionDriver driver_;
};

}  // namespace pictavo::jobs

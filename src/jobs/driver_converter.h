#pragma once

#include "engine/automation.h"
#include "engine/conversion_driver.h"
#include "jobs/conversion_pool.h"
#include "jobs/converter.h"

#include <memory>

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
    FinishStep ExportDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                              const std::string& options) override {
        return driver_.ExportDocument(source, destination, formatCode, options);
    }
    void ReleaseHost() override { driver_.ReleaseHost(); }
    std::optional<std::string> HostVersion() override { return driver_.host().RunningVersion(); }

private:
    engine::ConversionDriver driver_;
};

/// The converters of a pool: slot k drives the program its registry gives slot k (the first slot
/// the program's own office, every other an office of its own), each with its own driver, plug-in
/// macro and dialog watchdog.
class DriverConverterFactory : public ConverterFactory {
public:
    DriverConverterFactory(const automation::ServerRegistry& registry, UserPrompt& prompt)
        : registry_(registry), prompt_(prompt) {}

    std::unique_ptr<Converter> makeConverter(int slot, MessagePump& pump) override {
        return std::make_unique<SlotConverter>(registry_.forSlot(slot), pump, prompt_);
    }

private:
    /// A driver converter that owns the registry of its slot.
    struct SlotRegistry {
        automation::ServerRegistry registry;
    };
    class SlotConverter : private SlotRegistry, public DriverConverter {
    public:
        SlotConverter(automation::ServerRegistry own, MessagePump& pump, UserPrompt& prompt)
            : SlotRegistry{std::move(own)}, DriverConverter(SlotRegistry::registry, pump, prompt) {}
    };

    const automation::ServerRegistry& registry_;
    UserPrompt& prompt_;
};

}  // namespace pictavo::jobs

/*
 * Builds the wrapped conversion engine and gives it a picture-conversion hook that reads this
 * object's image settings each time it runs.
 */
#include "jobs/engine_conversion.h"

namespace pictavo::jobs {

EngineConversion::EngineConversion(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt)
    : engine_(registry, pump, prompt) {
    engine_.parts().convertExportedPictures = [this](const std::string& destination) {
        engine::ConvertExportedPictures(destination, settings_);
    };
}

}  // namespace pictavo::jobs

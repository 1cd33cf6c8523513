#pragma once

#include "common/ui_host.h"
#include "engine/conversion_request.h"
#include "jobs/converter.h"
#include "common/clock.h"
#include "jobs/conversion_log.h"
#include "jobs/conversion_pool.h"
#include "jobs/converted_pictures.h"
#include "jobs/destination_rule.h"
#include "jobs/option_state.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pictavo::jobs {

/// What the status bars and the progress bar show; the desktop shell observes it.
struct JobStatus {
    std::string manualPanel;
    std::string watchPanel;
    int progress = 0;
    int progressMax = 0;
    std::function<void()> changed;
    void notify() const {
        if (changed) changed();
    }
};

/// The collaborators of every job, owned by the program's start-up.
struct JobEnvironment {
    OptionState& options;
    /// The destination formats; options.formatIndex selects one.
    const engine::FormatTable& formats;
    ConversionLog& log;
    Converter& converter;
    MessagePump& pump;
    UserPrompt& prompt;
    const Clock& clock;
    PatternExpander expandPattern{};
    /// True while another process holds the file open.
    std::function<bool(const std::string&)> fileInUse{};
    JobStatus status{};
    /// Makes the offices of conversions that run side by side; without one, one runs at a time.
    ConverterFactory* converterFactory = nullptr;
    /// Those offices, made when a run first converts more than one document at once.
    std::shared_ptr<ConversionPool> pool{};
    /// Moves a source that is to be deleted into the desktop's Trash; false where there is none,
    /// and the source is deleted for good. Unset: always deleted.
    std::function<bool(const std::string&)> moveToTrash{};
    /// Where the pictures of the conversions went.
    ConvertedPictures pictures{};

    DestinationContext destinationContext() { return {clock, expandPattern, prompt}; }
};

}  // namespace pictavo::jobs

#pragma once

#include "common/ui_host.h"
#include "engine/conversion_request.h"
#include "engine/image_output.h"
#include "jobs/clock.h"
#include "jobs/conversion_log.h"
#include "jobs/destination_rule.h"
#include "jobs/option_state.h"

#include <functional>
#include <string>
#include <vector>

namespace pictavo::jobs {

/// The engine as the jobs see it: the automation host, the image settings and one conversion.
class ConversionEngine {
public:
    virtual ~ConversionEngine() = default;
    virtual void SetImageSettings(const engine::ImageSettings& settings) = 0;
    /// Makes sure the presentation program runs; false with the error text when it cannot.
    virtual bool EnsureHost(std::string& errorText) = 0;
    /// Converts one document; the error text is empty exactly on success. May throw std::exception.
    virtual bool ConvertDocument(const std::string& source, const std::string& destination,
                                 const std::string& formatCode, const std::string& options,
                                 std::string& errorText) = 0;
    virtual void ReleaseHost() = 0;
};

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
    ConversionEngine& engine;
    MessagePump& pump;
    UserPrompt& prompt;
    const Clock& clock;
    PatternExpander expandPattern;
    /// True while another process holds the file open.
    std::function<bool(const std::string&)> fileInUse;
    JobStatus status;

    DestinationContext destinationContext() { return {clock, expandPattern, prompt}; }
};

}  // namespace pictavo::jobs

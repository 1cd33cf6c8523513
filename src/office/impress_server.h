#pragma once

// The presentation program behind engine::PresentationProgId: LibreOffice Impress, driven through
// UNO over a named pipe. Callers see only the automation layer; no UNO type leaks out of here.

#include "engine/automation.h"

#include <chrono>
#include <memory>
#include <string>

namespace pictavo::office {

struct OfficeSettings {
    /// The office launcher; a name without "/" is looked up in PATH.
    std::string soffice = "soffice";
    /// The pipe the office listens on (the office adds the user id to the file it creates).
    std::string pipeName;
    /// The private profile folder of the office we start; never the user's own profile.
    std::string profileDir;
    std::chrono::seconds startTimeout{60};
    /// Longest time one call may take; an office that does not answer by then is stopped.
    std::chrono::milliseconds callTimeout{std::chrono::minutes(10)};
};

/// Defaults, overridden by PICTAVO_SOFFICE, PICTAVO_OFFICE_PIPE and PICTAVO_OFFICE_PROFILE.
/// The default profile lies under $XDG_CACHE_HOME/pictavo (else ~/.cache/pictavo), one per pipe.
OfficeSettings officeSettingsFromEnvironment();

class ImpressServer : public automation::Server {
public:
    explicit ImpressServer(OfficeSettings settings);
    ~ImpressServer() override;

    /// Connects to an office already listening on the pipe.
    automation::ObjectPtr attach() override;
    /// Starts an office on the pipe with the private profile and connects to it.
    automation::ObjectPtr create() override;

    const OfficeSettings& settings() const { return settings_; }
    /// Process id of the office this server started last, or -1.
    int lastStartedProcess() const;

    struct Runtime;

private:
    OfficeSettings settings_;
    std::shared_ptr<Runtime> runtime_;
};

/// Registers the server under PresentationProgId with settings from the environment.
void registerImpressServer(automation::ServerRegistry& registry);

}  // namespace pictavo::office

#pragma once

// The presentation program behind engine::PresentationProgId: LibreOffice Impress, driven through
// UNO over a named pipe. Callers see only the automation layer; no UNO type leaks out of here.

#include "engine/automation.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace pictavo::office {

struct OfficeSettings {
    /// The office launcher; a name without "/" is looked up in PATH.
    std::string soffice = "soffice";
    /// The well-known per-user pipe: an office the user started there is attached to (and never
    /// quit by us). The office adds the user id to the file it creates.
    std::string userPipe;
    /// The pipe of the office this process starts; no other process knows it.
    std::string ownPipe;
    /// Off for the extra offices of side-by-side conversions: each must be an office of its own.
    bool attachToUsersOffice = true;
    /// Where the offices we start keep their profiles, never the user's own: one numbered folder
    /// per running process, locked for as long as its office lives.
    std::string profileRoot;
    /// How long a run waits for the office on the user's pipe while another run has a document
    /// open there, before it starts an office of its own instead.
    std::chrono::milliseconds busyWait{std::chrono::seconds(2)};
    std::chrono::seconds startTimeout{60};
    /// Longest time one call may take; an office that does not answer by then is stopped.
    std::chrono::milliseconds callTimeout{std::chrono::minutes(10)};
    /// Once the run is stopping (see ImpressServer::watchForStop), a call that has not returned
    /// this long after the stop request is abandoned and its office stopped.
    std::chrono::milliseconds stopGrace{std::chrono::seconds(10)};
    /// Where the server says why it does not use the user's office; standard error when empty.
    std::function<void(const std::string&)> notice;

    void tell(const std::string& text) const;
};

/// Defaults, overridden by PICTAVO_SOFFICE (the program), PICTAVO_OFFICE_PIPE (the user's pipe;
/// our own pipe is named after it and our process id) and PICTAVO_OFFICE_PROFILE (the profile
/// root). The default profile root is $XDG_CACHE_HOME/pictavo/office (else ~/.cache/pictavo/office).
OfficeSettings officeSettingsFromEnvironment();

class ImpressServer : public automation::Server {
public:
    explicit ImpressServer(OfficeSettings settings);
    ~ImpressServer() override;

    /// Connects to the office the user started on the well-known pipe.
    automation::ObjectPtr attach() override;
    /// The office this process started, while it lives; else starts one on our own pipe with a
    /// private profile and connects to it. It ends when this process ends.
    automation::ObjectPtr create() override;

    void watchForStop(const MessagePump& pump) override;
    void unwatchStop(const MessagePump& pump) override;

    const OfficeSettings& settings() const { return settings_; }
    /// The pipe our office listens on: settings().ownPipe, or another name when a socket that is
    /// not ours to use was found there.
    std::string ownPipe() const;
    /// Process id of the office this server started last, or -1.
    int lastStartedProcess() const;
    /// The profile folder of the offices this server starts; empty before the first start.
    std::string profileFolder() const;

    struct Runtime;

private:
    OfficeSettings settings_;
    std::shared_ptr<Runtime> runtime_;
};

/// Writes a spreadsheet source (dBASE, Lotus 1-2-3, ...) as an HTML table through the office the
/// user started on the well-known pipe; false when none answers there. Raises AutomationError
/// when that office cannot read or write it.
bool convertToHtmlInUsersOffice(const OfficeSettings& settings, const std::string& source, const std::string& html);

/// Registers the server under PresentationProgId with settings from the environment, and for
/// side-by-side conversions servers of offices of their own: slot k listens on our pipe + "-k".
void registerImpressServer(automation::ServerRegistry& registry);

}  // namespace pictavo::office

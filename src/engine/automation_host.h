#pragma once

// The one reference to the presentation program that the engine keeps for a whole run, and the
// rules for when it is attached to, started, reused, quit or only shown again.

#include "engine/automation.h"
#include "common/translate.h"

#include <optional>
#include <string>

namespace pictavo::engine {

inline constexpr const char* PresentationProgId = "PowerPoint.Application";
inline constexpr const char* HostNotInstalledMessage =
    N_("Can not load Microsoft PowerPoint, you must install Microsoft PowerPoint first, please try again!");

class AutomationHost {
public:
    explicit AutomationHost(const automation::ServerRegistry& registry);

    /// The running object of progId, else a new one; notes whether it had to be created. Raises
    /// AutomationError when neither works.
    automation::ObjectPtr GetOrCreateObject(const std::string& progId);

    /// Reuses a live host, else attaches or starts one. visible does not change the program.
    /// Whether the host is quit at the end is decided by the first start that succeeds.
    bool EnsureHost(bool visible, std::string& errorText);
    /// On failure the error text is the fixed "cannot load" text followed by the cause in parentheses.
    bool StartHost(std::string& errorText);
    /// Quits the host when this run started the first one; otherwise only shows it again.
    void ReleaseHost();

    /// The Version of the host reference; none when there is no reference or it does not answer.
    /// Only asks the program this run holds: it never attaches to or starts one.
    std::optional<std::string> RunningVersion() const;

    /// A host this run started is quit once it has opened this many documents, and the next
    /// EnsureHost starts a fresh one: the office's own memory grows with every document. 0 never
    /// restarts; a host the user started is never restarted.
    void SetRestartAfterDocuments(int documents) { restartAfter_ = documents; }
    int restartAfterDocuments() const { return restartAfter_; }
    /// Counts a document handed to the current host.
    void DocumentOpened() { ++documentsOpened_; }

    /// The host reference; empty before the first start and after a quit.
    const automation::ObjectPtr& host() const { return host_; }
    bool createdByUs() const { return createdByUs_; }
    /// True until a start has succeeded.
    bool firstStart() const { return firstStart_; }
    bool quitAtEnd() const { return quitAtEnd_; }

private:
    const automation::ServerRegistry& registry_;
    automation::ObjectPtr host_;
    bool createdByUs_ = false;
    bool firstStart_ = true;
    bool quitAtEnd_ = false;
    int restartAfter_ = 0;
    int documentsOpened_ = 0;
};

}  // namespace pictavo::engine

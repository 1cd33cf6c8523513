#include "engine/automation_host.h"

namespace pictavo::engine {

using automation::AutomationError;

AutomationHost::AutomationHost(const automation::ServerRegistry& registry) : registry_(registry) {}

automation::ObjectPtr AutomationHost::GetOrCreateObject(const std::string& progId) {
    auto obtained = automation::GetOrCreateObject(registry_, progId);
    createdByUs_ = obtained.created;
    return obtained.object;
}

bool AutomationHost::EnsureHost(bool /*visible*/, std::string& errorText) {
    errorText.clear();
    if (host_ && createdByUs_ && restartAfter_ > 0 && documentsOpened_ >= restartAfter_) {
        try {
            host_->call("Quit");
        } catch (const std::exception&) {
            // Gone already: a fresh one is started below all the same.
        }
        host_.reset();
    }
    if (host_) {
        try {
            host_->get("Version");
            return true;
        } catch (const std::exception&) {
            // Closed by the user or gone: attach or start anew below.
        }
    }
    bool ok = StartHost(errorText);
    // A failed start owns nothing, so whether to quit is decided by the first one that works.
    if (ok && firstStart_) {
        quitAtEnd_ = createdByUs_;
        firstStart_ = false;
    }
    return ok;
}

bool AutomationHost::StartHost(std::string& errorText) {
    errorText.clear();
    try {
        host_ = GetOrCreateObject(PresentationProgId);
        documentsOpened_ = 0;
        return true;
    } catch (const std::exception& e) {
        errorText = common::Tr(HostNotInstalledMessage) + " (" + e.what() + ")";
        return false;
    }
}

std::optional<std::string> AutomationHost::RunningVersion() const {
    if (!host_) return std::nullopt;
    try {
        return host_->get("Version").toText();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AutomationHost::ReleaseHost() {
    if (quitAtEnd_) {
        if (host_) {
            try {
                host_->call("Quit");
            } catch (const std::exception&) {
            }
        }
        host_.reset();
    } else if (host_) {
        try {
            host_->put("Visible", true);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace pictavo::engine

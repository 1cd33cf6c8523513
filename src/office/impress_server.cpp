#include "office/impress_server.h"

#include "engine/automation_host.h"
#include "office/office_uno.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace pictavo::office {

using automation::AutomationError;

namespace {
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string cacheFolder() {
    if (auto xdg = environment("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
    auto home = environment("HOME");
    return (home.empty() ? std::string("/tmp") : home) + "/.cache";
}
}  // namespace

OfficeSettings officeSettingsFromEnvironment() {
    OfficeSettings s;
    const std::string installed = PICTAVO_LO_PROGRAM_DIR "/soffice";
    s.soffice = std::filesystem::exists(installed) ? installed : "soffice";
    if (auto v = environment("PICTAVO_SOFFICE"); !v.empty()) s.soffice = v;
    s.pipeName = "pictavo-" + std::to_string(getuid());
    if (auto v = environment("PICTAVO_OFFICE_PIPE"); !v.empty()) s.pipeName = v;
    s.profileDir = cacheFolder() + "/pictavo/office/" + s.pipeName;
    if (auto v = environment("PICTAVO_OFFICE_PROFILE"); !v.empty()) s.profileDir = v;
    return s;
}

struct ImpressServer::Runtime {
    Reference<css::uno::XComponentContext> local;
    std::shared_ptr<std::vector<std::unique_ptr<OfficeProcess>>> orphans =
        std::make_shared<std::vector<std::unique_ptr<OfficeProcess>>>();
    int lastPid = -1;
    std::chrono::milliseconds callLimit{std::chrono::minutes(10)};

    const Reference<css::uno::XComponentContext>& uno() {
        if (!local.is()) local = bootstrapLocalUno();
        return local;
    }
    /// Offices we started and let go of may have ended since; collect them.
    void reapOrphans() {
        std::erase_if(*orphans, [](const std::unique_ptr<OfficeProcess>& p) { return p->hasEnded(); });
    }
    automation::ObjectPtr wrap(std::shared_ptr<OfficeConnection> c) {
        if (!c->orphans) c->orphans = orphans;
        c->callLimit = callLimit;
        auto session = std::make_shared<Session>();
        session->connection = std::move(c);
        return makeApplication(std::move(session));
    }
};

ImpressServer::ImpressServer(OfficeSettings settings)
    : settings_(std::move(settings)), runtime_(std::make_shared<Runtime>()) {
    runtime_->callLimit = settings_.callTimeout;
    // Writing to the pipe of an office that has just died must be an error, not the end of us.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
}

ImpressServer::~ImpressServer() = default;

int ImpressServer::lastStartedProcess() const { return runtime_->lastPid; }

automation::ObjectPtr ImpressServer::attach() {
    runtime_->reapOrphans();
    auto c = OfficeConnection::tryConnect(runtime_->uno(), settings_.pipeName);
    if (!c) throw AutomationError("No office is listening on pipe " + settings_.pipeName);
    // An office we started on this pipe and let go of is the one answering: it is ours to reap.
    if (!c->process && !runtime_->orphans->empty()) {
        c->adopt(std::move(runtime_->orphans->back()));
        runtime_->orphans->pop_back();
    }
    return runtime_->wrap(std::move(c));
}

automation::ObjectPtr ImpressServer::create() {
    runtime_->reapOrphans();
    const auto& uno = runtime_->uno();
    // An office of ours already answers on this pipe; a second one could not listen there.
    if (auto c = OfficeConnection::existing(settings_.pipeName)) return runtime_->wrap(std::move(c));

    std::error_code ec;
    std::filesystem::create_directories(settings_.profileDir, ec);
    if (ec) throw AutomationError("Cannot create the office profile folder " + settings_.profileDir + ": " + ec.message());
    std::filesystem::permissions(settings_.profileDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);

    const std::vector<std::string> argv = {
        settings_.soffice,
        "--headless",
        "--invisible",
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nolockcheck",
        "-env:UserInstallation=" + toStd(fileUrl(std::filesystem::absolute(settings_.profileDir).string())),
        "--accept=pipe,name=" + settings_.pipeName + ";urp;StarOffice.ComponentContext",
    };
    const std::string log = settings_.profileDir + "/office.log";
    auto process = OfficeProcess::start(argv, log);
    runtime_->lastPid = process->pid();

    auto deadline = std::chrono::steady_clock::now() + settings_.startTimeout;
    for (;;) {
        bool ended = process->hasEnded();
        if (auto c = OfficeConnection::tryConnect(uno, settings_.pipeName)) {
            // A launcher that ended handed over to an office already running on this profile.
            if (!ended && !c->process) c->adopt(std::move(process));
            if (process) runtime_->orphans->push_back(std::move(process));
            return runtime_->wrap(std::move(c));
        }
        if (ended)
            throw AutomationError("The office ended while starting (" + process->endText() + "); see " + log);
        if (std::chrono::steady_clock::now() >= deadline) {
            process->end(std::chrono::milliseconds(0));
            throw AutomationError("The office did not answer on pipe " + settings_.pipeName + " within " +
                                  std::to_string(settings_.startTimeout.count()) + " s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void registerImpressServer(automation::ServerRegistry& registry) {
    registry.add(engine::PresentationProgId, std::make_shared<ImpressServer>(officeSettingsFromEnvironment()));
}

}  // namespace pictavo::office

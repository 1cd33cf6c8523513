#include "office/impress_server.h"

#include "common/translate.h"
#include "common/paths.h"
#include "common/unique_fd.h"
#include "engine/automation_host.h"
#include "engine/office_program.h"
#include "office/office_uno.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    s.soffice = engine::ConfiguredOfficeProgram(PICTAVO_LO_PROGRAM_DIR "/soffice");
    s.userPipe = "pictavo-" + std::to_string(getuid());
    if (auto v = environment("PICTAVO_OFFICE_PIPE"); !v.empty()) s.userPipe = v;
    s.ownPipe = s.userPipe + "-" + std::to_string(getpid());
    s.profileRoot = cacheFolder() + "/pictavo/office";
    if (auto v = environment("PICTAVO_OFFICE_PROFILE"); !v.empty()) s.profileRoot = v;
    return s;
}

struct ImpressServer::Runtime {
    Reference<css::uno::XComponentContext> local;
    std::shared_ptr<std::vector<std::unique_ptr<OfficeProcess>>> orphans =
        std::make_shared<std::vector<std::unique_ptr<OfficeProcess>>>();
    int lastPid = -1;
    std::chrono::milliseconds callLimit{std::chrono::minutes(10)};
    /// The profile folder of our offices and the lock that keeps it ours; the office holds the
    /// lock too, so the folder stays taken until the office has really ended.
    std::string profileDir;
    UniqueFd profileLock;

    /// Takes the first numbered profile folder under root that no other process holds.
    const std::string& profile(const std::string& rootFolder) {
        if (!profileDir.empty()) return profileDir;
        namespace fs = std::filesystem;
        const std::string root = paths::withoutTrailingSeparator(rootFolder);
        std::error_code ec;
        fs::create_directories(root, ec);
        if (ec) throw AutomationError(common::fillText(common::Tr("Cannot create the office profile folder %s: %s"), {root, ec.message()}));
        for (int slot = 1; slot <= 64; ++slot) {
            const std::string folder = root + "/" + std::to_string(slot);
            UniqueFd lock(::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (!lock)
                throw AutomationError(common::fillText(common::Tr("Cannot create the office profile folder %s: %s"), {folder, std::strerror(errno)}));
            if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
            fs::create_directories(folder, ec);
            if (ec) throw AutomationError(common::fillText(common::Tr("Cannot create the office profile folder %s: %s"), {folder, ec.message()}));
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
            profileLock = std::move(lock);
            profileDir = folder;
            return profileDir;
        }
        throw AutomationError(common::fillText(common::Tr("Every office profile folder in %s is in use"), {root}));
    }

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

std::string ImpressServer::profileFolder() const { return runtime_->profileDir; }

automation::ObjectPtr ImpressServer::attach() {
    runtime_->reapOrphans();
    if (!settings_.attachToUsersOffice) throw AutomationError("This office slot starts an office of its own");
    auto c = OfficeConnection::tryConnect(runtime_->uno(), settings_.userPipe);
    if (!c) throw AutomationError(common::fillText(common::Tr("No office is listening on pipe %s"), {settings_.userPipe}));
    return runtime_->wrap(std::move(c));
}

automation::ObjectPtr ImpressServer::create() {
    runtime_->reapOrphans();
    const auto& uno = runtime_->uno();
    // An office of ours already answers on our pipe; a second one could not listen there.
    if (auto c = OfficeConnection::existing(settings_.ownPipe)) return runtime_->wrap(std::move(c));
    if (!runtime_->orphans->empty()) {
        // One we started and let go of is still ours to use and to reap.
        if (auto c = OfficeConnection::tryConnect(uno, settings_.ownPipe)) {
            if (!c->process) {
                c->adopt(std::move(runtime_->orphans->back()));
                runtime_->orphans->pop_back();
            }
            return runtime_->wrap(std::move(c));
        }
    }

    const std::string& profile = runtime_->profile(settings_.profileRoot);
    const std::vector<std::string> argv = {
        settings_.soffice,
        "--headless",
        "--invisible",
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nolockcheck",
        "-env:UserInstallation=" + toStd(fileUrl(std::filesystem::absolute(profile).string())),
        "--accept=pipe,name=" + settings_.ownPipe + ";urp;StarOffice.ComponentContext",
    };
    const std::string log = profile + "/office.log";
    auto process = OfficeProcess::start(argv, log, runtime_->profileLock.get());
    runtime_->lastPid = process->pid();

    auto deadline = std::chrono::steady_clock::now() + settings_.startTimeout;
    for (;;) {
        bool ended = process->hasEnded();
        if (auto c = OfficeConnection::tryConnect(uno, settings_.ownPipe)) {
            // A launcher that ended handed over to an office already running on this profile.
            if (!ended && !c->process) c->adopt(std::move(process));
            if (process) runtime_->orphans->push_back(std::move(process));
            return runtime_->wrap(std::move(c));
        }
        if (ended)
            throw AutomationError(common::fillText(common::Tr("The office ended while starting (%s); see %s"), {process->endText(), log}));
        if (std::chrono::steady_clock::now() >= deadline) {
            process->end(std::chrono::milliseconds(0));
            throw AutomationError(common::fillText(common::Tr("The office did not answer on pipe %s within %d s"), {settings_.ownPipe,
                                  std::to_string(settings_.startTimeout.count())}));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void registerImpressServer(automation::ServerRegistry& registry) {
    const OfficeSettings settings = officeSettingsFromEnvironment();
    registry.add(engine::PresentationProgId, std::make_shared<ImpressServer>(settings));
    registry.addSlotMaker(engine::PresentationProgId, [settings](int slot) {
        OfficeSettings own = settings;
        own.ownPipe += "-" + std::to_string(slot);
        own.attachToUsersOffice = false;
        return std::make_shared<ImpressServer>(own);
    });
}

}  // namespace pictavo::office

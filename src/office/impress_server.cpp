#include "office/impress_server.h"

#include "common/translate.h"
#include "common/paths.h"
#include "common/unique_fd.h"
#include "engine/automation_host.h"
#include "engine/office_program.h"
#include "office/office_uno.h"
#include "office/pipe_socket.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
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
    /// The pipe of our office; changes when a socket in the way is not ours to use.
    std::string pipe;
    std::shared_ptr<StopWatch> stopWatch = std::make_shared<StopWatch>();
    std::chrono::milliseconds stopGrace{std::chrono::seconds(10)};
    /// The last reason given for not using the user's office, so that it is said once.
    std::string toldReason;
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
    /// The offices whose listener we accept on our pipe: those we started and still hold.
    std::vector<int> officePids(const OfficeProcess* starting) const {
        std::vector<int> pids;
        if (starting) pids.push_back(starting->pid());
        for (const auto& p : *orphans) pids.push_back(p->pid());
        return pids;
    }
    automation::ObjectPtr wrap(std::shared_ptr<OfficeConnection> c, std::string sharedPipe = {}) {
        if (!c->orphans) c->orphans = orphans;
        c->callLimit = callLimit;
        c->stopWatch = stopWatch;
        c->stopGrace = stopGrace;
        auto session = std::make_shared<Session>();
        session->connection = std::move(c);
        session->sharedPipe = std::move(sharedPipe);
        return makeApplication(std::move(session));
    }
};

ImpressServer::ImpressServer(OfficeSettings settings)
    : settings_(std::move(settings)), runtime_(std::make_shared<Runtime>()) {
    runtime_->callLimit = settings_.callTimeout;
    runtime_->stopGrace = settings_.stopGrace;
    runtime_->pipe = settings_.ownPipe;
    // Writing to the pipe of an office that has just died must be an error, not the end of us.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
}

ImpressServer::~ImpressServer() = default;

int ImpressServer::lastStartedProcess() const { return runtime_->lastPid; }

std::string ImpressServer::profileFolder() const { return runtime_->profileDir; }

std::string ImpressServer::ownPipe() const { return runtime_->pipe; }

void ImpressServer::watchForStop(const MessagePump& pump) { runtime_->stopWatch->add(pump); }

void ImpressServer::unwatchStop(const MessagePump& pump) { runtime_->stopWatch->remove(pump); }

void OfficeSettings::tell(const std::string& text) const {
    if (notice) notice(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

automation::ObjectPtr ImpressServer::attach() {
    runtime_->reapOrphans();
    if (!settings_.attachToUsersOffice) throw AutomationError("This office slot starts an office of its own");
    // Our caller starts an office of its own instead; the user should know why theirs is passed over.
    auto passOver = [&](const std::string& why) {
        const std::string text = common::fillText(common::Tr("The office on pipe %s is not used: %s"), {settings_.userPipe, why});
        if (text != runtime_->toldReason) settings_.tell(text);
        runtime_->toldReason = text;
        return AutomationError(text);
    };
    std::shared_ptr<OfficeConnection> c;
    try {
        c = OfficeConnection::tryConnect(runtime_->uno(), settings_.userPipe);
    } catch (const PipeRefused& e) {
        throw passOver(e.what());
    }
    if (!c) throw AutomationError(common::fillText(common::Tr("No office is listening on pipe %s"), {settings_.userPipe}));
    // One document at a time: documents of two runs in one office would share its single thread
    // and its failures. An office busy with another run's document for longer than busyWait is
    // passed over for an office of our own; otherwise runs take turns document by document.
    std::string refusal;
    UniqueFd claim = claimPipe(settings_.userPipe, refusal);
    for (auto until = std::chrono::steady_clock::now() + settings_.busyWait;
         !claim && refusal.empty() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        claim = claimPipe(settings_.userPipe, refusal);
    }
    if (!refusal.empty()) throw passOver(refusal);
    if (!claim) throw AutomationError(common::fillText(common::Tr("The office on pipe %s is in use by another run"), {settings_.userPipe}));
    claim.reset();
    return runtime_->wrap(std::move(c), settings_.userPipe);
}

namespace {
/// A pipe name nobody can have guessed in advance, for when ours is taken.
std::string unguessablePipe(const std::string& base) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = base + ".";
    for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
    return name;
}

/// Free for an office to listen on: nothing there, or a socket of ours left by an office that ended
/// (which the office replaces).
bool pipeFree(const std::string& pipe) {
    const auto state = checkPipeSocket(pipe).state;
    return state == PipeSocketCheck::State::Missing || state == PipeSocketCheck::State::NotListening;
}
}  // namespace

automation::ObjectPtr ImpressServer::create() {
    runtime_->reapOrphans();
    const auto& uno = runtime_->uno();
    std::string& pipe = runtime_->pipe;
    // An office of ours already answers on our pipe; a second one could not listen there.
    if (auto c = OfficeConnection::existing(pipe)) return runtime_->wrap(std::move(c));
    if (!runtime_->orphans->empty()) {
        // One we started and let go of is still ours to use and to reap.
        try {
            if (auto c = OfficeConnection::tryConnect(uno, pipe, runtime_->officePids(nullptr))) {
                if (!c->process) {
                    c->adopt(std::move(runtime_->orphans->back()));
                    runtime_->orphans->pop_back();
                }
                return runtime_->wrap(std::move(c));
            }
        } catch (const PipeRefused&) {
            // Someone else's socket took its place; a new office gets a new name below.
        }
    }

    const std::string& profile = runtime_->profile(settings_.profileRoot);
    const std::string log = profile + "/office.log";
    std::string refusal;
    // Each round starts an office on a name nobody else holds; a socket planted there before the
    // office made its own costs one more round, not a wait for an office that cannot listen.
    for (int round = 0; round < 4; ++round) {
        for (int guess = 0; guess < 16 && !pipeFree(pipe); ++guess) pipe = unguessablePipe(settings_.ownPipe);
        const std::vector<std::string> argv = {
            settings_.soffice,
            "--headless",
            "--invisible",
            "--norestore",
            "--nologo",
            "--nodefault",
            "--nolockcheck",
            "-env:UserInstallation=" + toStd(fileUrl(std::filesystem::absolute(profile).string())),
            "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext",
        };
        auto process = OfficeProcess::start(argv, log, runtime_->profileLock.get());
        runtime_->lastPid = process->pid();

        auto deadline = std::chrono::steady_clock::now() + settings_.startTimeout;
        for (;;) {
            bool ended = process->hasEnded();
            std::shared_ptr<OfficeConnection> c;
            try {
                // A launcher that ended may have handed over to an office of ours already running
                // on this profile, so those count as ours too.
                c = OfficeConnection::tryConnect(uno, pipe, runtime_->officePids(process.get()));
            } catch (const PipeRefused& e) {
                refusal = e.what();
                process->end(std::chrono::milliseconds(0));
                break;
            }
            if (c) {
                if (!ended && !c->process) c->adopt(std::move(process));
                if (process) runtime_->orphans->push_back(std::move(process));
                return runtime_->wrap(std::move(c));
            }
            if (ended)
                throw AutomationError(common::fillText(common::Tr("The office ended while starting (%s); see %s"), {process->endText(), log}));
            if (std::chrono::steady_clock::now() >= deadline) {
                process->end(std::chrono::milliseconds(0));
                throw AutomationError(common::fillText(common::Tr("The office did not answer on pipe %s within %d s"), {pipe,
                                      std::to_string(settings_.startTimeout.count())}));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    throw AutomationError(common::fillText(common::Tr("The office found no pipe of its own to listen on: %s"), {refusal}));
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

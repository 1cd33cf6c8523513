/*
 * Reports on and stops a long-running office that listens on the user's pipe. Both commands start
 * with findWarmOffice, which checks the pipe's socket, connects only when the socket is usable,
 * and prints why it did not otherwise. Each command then claims the pipe the way a run would. The
 * status command does it to tell whether a run holds the office. The stop command does it to keep
 * runs out until the office has quit.
 */
#include "office/warm_office.h"

#include "common/translate.h"
#include "office/office_uno.h"
#include "office/pipe_socket.h"

#include <thread>

namespace pictavo::office {

namespace {
// An empty connection means no usable office was found. pid is the pipe listener's process id.
struct Found {
    std::shared_ptr<OfficeConnection> connection;
    int pid = 0;
};

/// The office on the user's pipe, when one of ours answers there; otherwise says why on out.
Found findWarmOffice(const OfficeSettings& settings, std::FILE* out) {
    // A connection is tried only when the socket checks as usable. A refused socket is reported
    // with its reason, and any other state without a connection is reported as no warm office.
    const PipeSocketCheck check = checkPipeSocket(settings.userPipe);
    std::shared_ptr<OfficeConnection> c;
    try {
        if (check.state == PipeSocketCheck::State::Usable)
            c = OfficeConnection::tryConnect(bootstrapLocalUno(), settings.userPipe);
    } catch (const PipeRefused& e) {
        std::fprintf(out, "%s\n", common::fillText(common::Tr("The office on pipe %s is not used: %s"), {settings.userPipe, e.what()}).c_str());
        return {};
    } catch (const automation::AutomationError& e) {
        std::fprintf(out, "%s\n", e.what());
        return {};
    }
    if (check.state == PipeSocketCheck::State::Refused) {
        std::fprintf(out, "%s\n", common::fillText(common::Tr("The office on pipe %s is not used: %s"), {settings.userPipe, check.reason}).c_str());
        return {};
    }
    if (!c) {
        std::fprintf(out, "%s\n", common::fillText(common::Tr("No warm office answers on pipe %s"), {settings.userPipe}).c_str());
        return {};
    }
    return {c, check.listener};
}
}  // namespace

// Returns 0 and prints the version, pid and whether a run holds the office. Returns 1 when no
// office answers, its version cannot be read, or the pipe cannot be claimed at all.
int printWarmOfficeStatus(const OfficeSettings& settings, std::FILE* out) {
    Found found = findWarmOffice(settings, out);
    if (!found.connection) return 1;
    std::string version;
    try {
        OfficeConnection::CallGuard bounded(*found.connection);
        version = found.connection->productVersion();
    } catch (...) {
        std::fprintf(out, "%s\n", common::fillText(common::Tr("No warm office answers on pipe %s"), {settings.userPipe}).c_str());
        return 1;
    }
    std::string refusal;
    // The claim is a temporary that closes at the end of this statement, so the status check never
    // holds the pipe.
    const bool free = static_cast<bool>(claimPipe(settings.userPipe, refusal));
    found.connection->release();
    if (!refusal.empty()) {
        // Runs cannot take turns on it, so none uses it.
        std::fprintf(out, "%s\n", common::fillText(common::Tr("The office on pipe %s is not used: %s"), {settings.userPipe, refusal}).c_str());
        return 1;
    }
    const std::string pid = std::to_string(found.pid);
    std::fprintf(out, "%s\n",
                 common::fillText(free ? common::Tr("A warm office answers on pipe %s: %s, pid %s, free")
                                       : common::Tr("A warm office answers on pipe %s: %s, pid %s, in use by a run"),
                                  {settings.userPipe, version, pid})
                     .c_str());
    return 0;
}

// Polls the claim every 100 ms until it succeeds, a refusal is given or wait runs out; a 2000 ms
// wait allows about 20 tries. It returns 1 only when nothing is found and the socket refuses; in
// every other case it returns 0.
int stopWarmOffice(const OfficeSettings& settings, std::chrono::milliseconds wait, std::FILE* out) {
    Found found = findWarmOffice(settings, out);
    if (!found.connection) return checkPipeSocket(settings.userPipe).state == PipeSocketCheck::State::Refused ? 1 : 0;
    // Held until the office has ended, so that no run starts a document in it meanwhile.
    std::string refusal;
    UniqueFd claim = claimPipe(settings.userPipe, refusal);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!claim && refusal.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        claim = claimPipe(settings.userPipe, refusal);
    }
    if (!refusal.empty())
        std::fprintf(out, "%s\n", common::fillText(common::Tr("The office on pipe %s is not used: %s"), {settings.userPipe, refusal}).c_str());
    else if (!claim)
        std::fprintf(out, "%s\n", common::fillText(common::Tr("A run still uses the office on pipe %s; it is ended all the same"),
                                                   {settings.userPipe}).c_str());
    // Once an office is found it is always told to quit, even when the claim failed. A successful
    // claim is held until this function returns.
    found.connection->quit();
    std::fprintf(out, "%s\n", common::fillText(common::Tr("The warm office on pipe %s (pid %s) has ended"),
                                               {settings.userPipe, std::to_string(found.pid)}).c_str());
    return 0;
}

}  // namespace pictavo::office

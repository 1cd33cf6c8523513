#include "office/pipe_socket.h"

#include "common/translate.h"
#include "common/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pictavo::office {

namespace {
/// The parent of a process, or 0 when it cannot be read.
int parentOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) return 0;
    try {
        return std::stoi(line.substr(close + 4));
    } catch (const std::exception&) {
        return 0;
    }
}

bool isOrDescendsFrom(int pid, const std::vector<int>& ancestors) {
    // The launcher hands over to a child, never further down; a few generations are plenty.
    for (int generation = 0; generation < 8 && pid > 1; ++generation) {
        if (std::find(ancestors.begin(), ancestors.end(), pid) != ancestors.end()) return true;
        pid = parentOf(pid);
    }
    return false;
}

PipeSocketCheck refused(std::string reason) { return {PipeSocketCheck::State::Refused, std::move(reason)}; }
}  // namespace

std::string pipeSocketPath(const std::string& pipeName) {
    // As the office's own runtime names it, so that both of us mean the same file.
    const std::string folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
    return folder + "/OSL_PIPE_" + std::to_string(::geteuid()) + "_" + pipeName;
}

PipeSocketCheck checkPipeSocket(const std::string& pipeName, const std::vector<int>& offices) {
    const std::string path = pipeSocketPath(pipeName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return refused(common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(errno)}));
    }
    if (!S_ISSOCK(st.st_mode)) return refused(common::fillText(common::Tr("%s is not a socket"), {path}));
    if (st.st_uid != ::geteuid())
        return refused(common::fillText(common::Tr("%s belongs to another user (uid %s)"), {path, std::to_string(st.st_uid)}));
    // A group of our own (the user's private group) writing it is us; any other group is not.
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid()))
        return refused(common::fillText(common::Tr("%s may be written by other users"), {path}));

    // Asks the listener who it is. Non-blocking: a listener that never accepts must not hold us.
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe) return refused(common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(errno)}));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return refused(common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(ENAMETOOLONG)}));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ECONNREFUSED) return {PipeSocketCheck::State::NotListening, {}};
        if (errno == ENOENT) return {};
        // EAGAIN: its backlog is full, so it does not accept; anything else is no better.
        return refused(common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(errno)}));
    }
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return refused(common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(errno)}));
    if (peer.uid != ::geteuid())
        return refused(common::fillText(common::Tr("the process listening on %s runs as another user (uid %s)"),
                                        {path, std::to_string(peer.uid)}));
    if (!offices.empty() && !isOrDescendsFrom(peer.pid, offices))
        return refused(common::fillText(common::Tr("the process listening on %s (pid %s) is not the office we started"),
                                        {path, std::to_string(peer.pid)}));
    return {PipeSocketCheck::State::Usable, {}, peer.pid};
}

std::string pipeClaimPath(const std::string& pipeName) { return pipeSocketPath(pipeName) + ".lock"; }

UniqueFd claimPipe(const std::string& pipeName, std::string& refusal) {
    refusal.clear();
    const std::string path = pipeClaimPath(pipeName);
    // Beside the socket, in the shared temporary folder: a planted file or link must not be ours to use.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd) {
        refusal = common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(errno)});
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal = common::fillText(common::Tr("%s is not a plain file"), {path});
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        refusal = common::fillText(common::Tr("%s belongs to another user (uid %s)"), {path, std::to_string(st.st_uid)});
        return {};
    }
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid())) {
        refusal = common::fillText(common::Tr("%s may be written by other users"), {path});
        return {};
    }
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK)
            refusal = common::fillText(common::Tr("%s cannot be checked: %s"), {path, std::strerror(errno)});
        return {};
    }
    return fd;
}

}  // namespace pictavo::office

/*
 * Helpers for tests that start other programs: where built binaries are found, and exit codes from
 * shell commands and forked children.
 */
#include "support/child_process.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

namespace pictavo::test {

std::string runtimeBinary(const std::string& name) {
    const char* dir = std::getenv("PICTAVO_RUNTIME_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system returns a wait status. A command ended by a signal, or a status of -1, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int waitExit(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polls without blocking every 10 ms. Past the limit, the child is killed and then reaped.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pictavo::test

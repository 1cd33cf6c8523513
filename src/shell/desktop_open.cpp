#include "shell/desktop_open.h"

#include "common/state_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace pictavo::shell {

bool openWithDesktop(const std::string& address) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string helpFaqAddress() { return "file://" + resourceFolder() + "help.htm#Faq"; }

void openHelpFaq() {
    std::string address = helpFaqAddress();
    if (openWithDesktop(address)) return;
    std::fprintf(stderr, "Help: %s\n", address.c_str());
}

}  // namespace pictavo::shell

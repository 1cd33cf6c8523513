#include "shell/desktop_open.h"

#include "common/translate.h"
#include "common/state_folders.h"
#include "common/url_encode.h"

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

std::string fileAddress(const std::string& path) {
    std::string address = "file://";
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        address += urlEncode(std::string_view(path).substr(start, slash - start));
        if (slash < path.size()) address += '/';
        start = slash + 1;
    }
    return address;
}

std::string helpFaqAddress(const std::string& folder) { return fileAddress(folder + "help.htm") + "#Faq"; }

std::string helpFaqAddress() { return helpFaqAddress(resourceFolder()); }

void openHelpFaq() {
    std::string address = helpFaqAddress();
    if (openWithDesktop(address)) return;
    std::fprintf(stderr, "%s\n", common::fillText(common::Tr("Help: %s"), {address}).c_str());
}

}  // namespace pictavo::shell

/*
 * Has xdg-open show an address when a desktop session exists, and builds the help FAQ address;
 * openHelpFaq combines the two and prints the address when opening fails.
 */
#include "shell/desktop_open.h"

#include "common/translate.h"
#include "common/state_folders.h"
#include "common/subprocess.h"
#include "common/url_encode.h"

#include <cstdio>
#include <cstdlib>

namespace pictavo::shell {

bool openWithDesktop(const std::string& address) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty DISPLAY or WAYLAND_DISPLAY counts as unset; with neither set, xdg-open is not
    // started at all.
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    try {
        Subprocess opener = Subprocess::spawn({"xdg-open", address}, {.input = STDIN_FILENO});
        opener.wait();
        // Waits for the opener to end; only exit code 0 counts as opened.
        return opener.exitCode() == 0;
    } catch (const SpawnError&) {
        return false;
    }
}

std::string helpFaqAddress(const std::string& folder) { return fileUrl(folder + "help.htm") + "#Faq"; }

std::string helpFaqAddress() { return helpFaqAddress(resourceFolder()); }

void openHelpFaq() {
    std::string address = helpFaqAddress();
    if (openWithDesktop(address)) return;
    std::fprintf(stderr, "%s\n", common::fillText(common::Tr("Help: %s"), {address}).c_str());
}

}  // namespace pictavo::shell

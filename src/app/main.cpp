#include "engine/automation.h"
#include "shell/command_line_main.h"

#if PICTAVO_HAVE_OFFICE
#include "office/impress_server.h"
#endif

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    pictavo::automation::ServerRegistry registry;
#if PICTAVO_HAVE_OFFICE
    pictavo::office::registerImpressServer(registry);
#endif
    return pictavo::shell::programMain(arguments, registry);
}

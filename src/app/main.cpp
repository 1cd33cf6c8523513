#include "app/program_main.h"
#include "engine/automation.h"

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
    return pictavo::app::programMain(arguments, registry);
}

#include "app/program_main.h"
#include "engine/automation.h"

#if PICTAVO_HAVE_OFFICE
#include "office/impress_server.h"
#endif

int main(int argc, char** argv) {
    pictavo::automation::ServerRegistry registry;
#if PICTAVO_HAVE_OFFICE
    pictavo::office::registerImpressServer(registry);
#endif
    return pictavo::app::programMain(argc, argv, registry);
}

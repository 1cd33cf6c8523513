#include "app/program_main.h"
#include "engine/automation.h"

#if PICTAVO_HAVE_OFFICE
#include "office/impress_server.h"
#include "office/warm_office.h"
#include "shell/language.h"

#include <string_view>
#endif

int main(int argc, char** argv) {
    pictavo::automation::ServerRegistry registry;
#if PICTAVO_HAVE_OFFICE
    // The warm office on the user's pipe is only asked about or ended: no run, no state folder.
    if (argc == 2 && (std::string_view(argv[1]) == "--office-status" || std::string_view(argv[1]) == "--office-stop")) {
        pictavo::shell::UseStartLanguage();
        const auto settings = pictavo::office::officeSettingsFromEnvironment();
        if (std::string_view(argv[1]) == "--office-status") return pictavo::office::printWarmOfficeStatus(settings, stdout);
        // A run using it gets most of the unit's stop time to finish.
        return pictavo::office::stopWarmOffice(settings, std::chrono::seconds(60), stdout);
    }
    pictavo::office::registerImpressServer(registry);
#endif
    return pictavo::app::programMain(argc, argv, registry);
}

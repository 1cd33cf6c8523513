#include "gui/help_commands.h"

#include "common/version.h"
#include "shell/desktop_open.h"

namespace pictavo::gui {

std::string homePageAddress() { return PICTAVO_HOME_PAGE; }
std::string supportAddress() { return PICTAVO_SUPPORT_ADDRESS; }

std::string aboutText(const std::string& homePage) {
    return std::string(ProgramName) + VersionText + " is made by Veltrana.\n\n" + homePage;
}

void HelpCommands::commandLineHelp() { opener_.open(shell::helpFaqAddress(folder_)); }

void HelpCommands::about() { prompt_.showMessage("About", aboutText(homePage_), MessageIcon::Information); }

}  // namespace pictavo::gui

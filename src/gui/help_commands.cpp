/*
 * Builds the About text and carries out the Help menu's commands, handing paths and addresses to
 * the desktop opener and the About text to the prompt.
 */
#include "gui/help_commands.h"

#include "common/translate.h"
#include "common/url_encode.h"
#include "common/version.h"
#include "shell/desktop_open.h"

namespace pictavo::gui {

// Both come from macros set when the program is built.
std::string homePageAddress() { return PICTAVO_HOME_PAGE; }
std::string supportAddress() { return PICTAVO_SUPPORT_ADDRESS; }

std::string aboutText(const std::string& homePage) {
    return common::fillText(common::Tr("%s is made by Veltrana."), {std::string(ProgramName) + VersionText}) + "\n\n" +
           homePage;
}

void HelpCommands::commandLineHelp() { opener_.open(shell::helpFaqAddress(folder_)); }

// The anchor is added after the path becomes a URL, so it stays a fragment rather than part of the
// file name.
void HelpCommands::helpAt(const std::string& anchor) { opener_.open(fileUrl(folder_ + "help.htm") + "#" + anchor); }

void HelpCommands::about() { prompt_.showMessage(common::Tr("About"), aboutText(homePage_), MessageIcon::Information); }

}  // namespace pictavo::gui

#pragma once

#include "common/ui_host.h"
#include "gui/dialog_hosts.h"

#include <string>

namespace pictavo::gui {

/// The product's home page and support address, as the build was configured.
std::string homePageAddress();
std::string supportAddress();

/// The help's sections that the pages' Help buttons open (ids in help.htm).
inline constexpr const char* ManualPageHelpAnchor = "ManualConversion";
inline constexpr const char* WatchPageHelpAnchor = "FolderWatcher";

/// The one line naming the maker, an empty line and the home page.
std::string aboutText(const std::string& homePage);

/// The Help menu's commands. The desktop's answer is not looked at: a missing help.htm or
/// License.txt is not reported.
class HelpCommands {
public:
    /// resourceFolder: where help.htm and License.txt lie, with its trailing "/".
    HelpCommands(DesktopOpener& opener, UserPrompt& prompt, std::string resourceFolder, std::string homePage)
        : opener_(opener), prompt_(prompt), folder_(std::move(resourceFolder)), homePage_(std::move(homePage)) {}

    void help() { opener_.open(folder_ + "help.htm"); }
    /// The help page at one of its sections, also when the folder holds blanks or "#".
    void helpAt(const std::string& anchor);
    /// The help page at its "Faq" anchor, also when the folder holds blanks or "#".
    void commandLineHelp();
    void licenseAgreement() { opener_.open(folder_ + "License.txt"); }
    void homePage() { opener_.open(homePage_); }
    void about();

private:
    DesktopOpener& opener_;
    UserPrompt& prompt_;
    std::string folder_;
    std::string homePage_;
};

}  // namespace pictavo::gui

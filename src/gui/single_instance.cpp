/*
 * Decides whether a desktop start hands over to a program already answering on the user's socket;
 * a tray-only start only checks that someone answers, an interactive one sends an empty file list.
 * A handover is reported on standard error.
 */
#include "gui/single_instance.h"

#include "common/translate.h"
#include "common/version.h"
#include "gui/add_files_link.h"

#include <QLocalSocket>

#include <cstdio>

namespace pictavo::gui {

namespace {

constexpr int ConnectWaitMs = 2000;

bool someoneListens(const std::string& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(socketPath));
    // Waits up to two seconds; no connection by then counts as no running program.
    return probe.waitForConnected(ConnectWaitMs);
}

}  // namespace

bool handOverToRunningProgram(const std::string& socketPath, DesktopStart start) {
    if (start == DesktopStart::TrayOnly) {
        if (!someoneListens(socketPath)) return false;
        std::fprintf(stderr, "%s: %s\n", ProgramName,
                     common::fillText(common::Tr("the desktop program of this user runs already (%s starts another)"),
                                      {NewInstanceSwitch})
                         .c_str());
        return true;
    }
    // No files: the running program only brings its window forward.
    if (!sendFilesToRunningProgram(socketPath, {})) return false;
    std::fprintf(stderr, "%s: %s\n", ProgramName,
                 common::fillText(common::Tr("the desktop program of this user runs already and shows its window "
                                             "(%s starts another)"),
                                  {NewInstanceSwitch})
                     .c_str());
    return true;
}

}  // namespace pictavo::gui

#pragma once

#include <QApplication>

#include <functional>

class QDialog;

namespace pictavo::test {

/// The one QApplication of a test binary, on the offscreen platform so no display is needed.
QApplication& qtTestApplication();

/// Runs answer on the next modal dialog once it is open (for dialogs a test cannot reach through
/// an interface: the program's own windows). Gives up after a few seconds.
void answerNextDialog(std::function<void(QDialog&)> answer);

/// Processes events until done() holds or the bound passes; returns done().
bool processEventsUntil(const std::function<bool()>& done, int boundMs = 10000);

}  // namespace pictavo::test

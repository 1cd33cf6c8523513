/*
 * Sends log lines and clearing to the memo of the current tab: the manual memo for page 0, the
 * watch memo otherwise.
 */
#include "gui/log_memos.h"

#include <QPlainTextEdit>
#include <QTabWidget>

namespace pictavo::gui {

QPlainTextEdit& LogMemos::shown() const {
    return pages_.currentIndex() == 0 ? manual_ : watch_;
}

void LogMemos::appendLogLine(const std::string& line) { shown().appendPlainText(QString::fromStdString(line)); }

void LogMemos::clearShown() { shown().clear(); }

}  // namespace pictavo::gui

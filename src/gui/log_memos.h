#pragma once

#include "jobs/conversion_log.h"

class QPlainTextEdit;
class QTabWidget;

namespace pictavo::gui {

/// The two "Conversion Logs" memos: a logged line goes to the memo of the page that shows.
class LogMemos : public jobs::LogView {
public:
    LogMemos(QTabWidget& pages, QPlainTextEdit& manual, QPlainTextEdit& watch)
        : pages_(pages), manual_(manual), watch_(watch) {}

    void appendLogLine(const std::string& line) override;
    /// "Clear Logs": empties the memo of the page that shows; the logs themselves stay.
    void clearShown();
    QPlainTextEdit& shown() const;

private:
    QTabWidget& pages_;
    QPlainTextEdit& manual_;
    QPlainTextEdit& watch_;
};

}  // namespace pictavo::gui

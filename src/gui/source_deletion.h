#pragma once

#include "common/ui_host.h"

#include <QWidget>

#include <string>

class QAction;

namespace pictavo::gui {

/// The line under the options that says where deleted sources go, shown while "Delete Source
/// Files After Conversion" is on.
class SourceDeletionNote : public QWidget {
    Q_OBJECT
public:
    explicit SourceDeletionNote(QWidget* parent = nullptr);
    /// Shown exactly while the option's item is checked, however it changes.
    void follow(QAction* option);
    /// The one question before sources are deleted after conversions; false keeps the option
    /// off. The line waits for the answer.
    bool confirmTurningOn(UserPrompt& prompt);

private:
    QAction* option_ = nullptr;
    bool asking_ = false;
};

/// Moves a converted source into the desktop's Trash (the home one, or that of the file's own
/// file system), making the home Trash where the desktop has none yet. False when it cannot.
bool MoveToDesktopTrash(const std::string& path);

}  // namespace pictavo::gui

/*
 * Shows a warning line that follows the checked state of the delete-sources option, asks once
 * before it is turned on, and moves converted sources into the home Trash, creating its folders
 * first.
 */
#include "gui/source_deletion.h"

#include "common/translate.h"
#include "gui/translatable.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace pictavo::gui {

SourceDeletionNote::SourceDeletionNote(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelDeleteSources");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 4, 0);
    auto* icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    auto* text = withTr(new QLabel, "text",
                        N_("Delete Source Files After Conversion is on: each source goes to the Trash once converted"));
    text->setObjectName("LabelDeleteSources");
    row->addWidget(icon);
    row->addWidget(text, 1);
    hide();
}

void SourceDeletionNote::follow(QAction* option) {
    option_ = option;
    if (!option) return;
    setVisible(option->isChecked());
    connect(option, &QAction::toggled, this, [this](bool on) {
        // While the question is open a toggle does not show the line; confirmTurningOn decides
        // afterwards.
        if (!asking_) setVisible(on);
    });
}

bool SourceDeletionNote::confirmTurningOn(UserPrompt& prompt) {
    asking_ = true;
    // Hidden during the question, so the warning does not appear before the answer.
    hide();
    const bool yes = prompt.askYesNo(common::Tr("Confirm"),
                                     common::Tr("Source files will be moved to the Trash after each successful "
                                                "conversion (deleted for good where there is no Trash).\n\nTurn "
                                                "this on?"),
                                     false);
    asking_ = false;
    // Shown only when the answer was yes and the followed option is still checked; with no option
    // followed it stays hidden.
    setVisible(yes && option_ && option_->isChecked());
    return yes;
}

bool MoveToDesktopTrash(const std::string& path) {
    // QFile::moveToTrash moves into the current folder when it cannot make the home Trash, so it
    // is only called once that Trash is there.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return false;
    const QString trash = data + "/Trash";
    // The home Trash needs its files and info folders; any folder made here is opened to the owner
    // alone.
    for (const QString& folder : {trash, trash + "/files", trash + "/info"}) {
        if (QDir(folder).exists()) continue;
        if (!QDir().mkpath(folder)) return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QFile::moveToTrash(QString::fromStdString(path));
}

}  // namespace pictavo::gui

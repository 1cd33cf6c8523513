#pragma once

#include "common/translate.h"
#include "common/ui_host.h"
#include "gui/destination_section.h"
#include "gui/source_section.h"
#include "jobs/job_environment.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QRadioButton;
class QMouseEvent;

namespace pictavo::gui {

class HistoryCombo;

/// What the three path dialogs share: the source rows when the dialog has them, the destination
/// section under them, then OK and Cancel (named from our catalogs, as Qt's own translations are
/// not loaded). The name-pattern help goes away when the mouse is over the dialog's own surface.
class PathDialog : public QDialog {
    Q_OBJECT
public:
    DestinationSection& destination() { return *section_; }

protected:
    struct Look {
        const char* objectName;
        const char* titleMsgid;
        DestinationKind kind;
        std::optional<SourceSectionLook> source;
    };
    PathDialog(const Look& look, jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent);

    /// Before each showing, so a language switch reaches the dialog: every text again, the help hidden.
    void retranslate();
    void mouseMoveEvent(QMouseEvent* event) override;

    UserPrompt& prompt_;
    /// Null in "Set Destination File Path".
    SourceSection* source_ = nullptr;
    DestinationSection* section_ = nullptr;
};

/// "Set Destination File Path": where the files of "Add Files" and of a drop go.
class DestinationDialog : public PathDialog {
    Q_OBJECT
public:
    DestinationDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent = nullptr);

    /// Shows the dialog modally; true on OK.
    bool ask();
    jobs::DestinationChoice choice() const;
    void setChoice(const jobs::DestinationChoice& choice);
    std::string rule() const;

    void accept() override;
};

/// What "Add Sub-Folders" gives back.
struct AddFoldersValues {
    std::string sourcePath;
    /// As typed; "Add Folders" turns its separators into line breaks.
    std::string fileFilter;
    std::string excludeWords;
    bool includeSubFolders = false;
    jobs::DestinationChoice destination;
};

/// "Add Sub-Folders": a folder to search, its filter, exclude words and destination.
class SelectFolderDialog : public PathDialog {
    Q_OBJECT
public:
    SelectFolderDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent = nullptr);

    /// Shows the dialog modally, with a dropped folder in the source box when given; true on OK.
    bool ask(const std::string& droppedFolder = {});
    AddFoldersValues values() const;
    /// The type list showing chosen (SourceSection::fillFilters).
    void fillFileTypes(const std::vector<std::string>& filters, const std::string& chosen = {});

    HistoryCombo* sourceBox() const;
    HistoryCombo* fileTypeBox() const;
    HistoryCombo* excludeBox() const;
    QRadioButton* noSubFolders() const;
    QRadioButton* yesSubFolders() const;

    void accept() override;
};

}  // namespace pictavo::gui

#pragma once

#include "common/translate.h"
#include "common/ui_host.h"
#include "jobs/job_environment.h"

#include <QDialog>

#include <string>
#include <vector>

class QDialogButtonBox;
class QRadioButton;
class QLabel;
class QToolButton;

namespace pictavo::gui {

class DestinationSection;
class HistoryCombo;

/// "Set Destination File Path": where the files of "Add Files" and of a drop go.
class DestinationDialog : public QDialog {
    Q_OBJECT
public:
    DestinationDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent = nullptr);

    /// Shows the dialog modally; true on OK.
    bool ask();
    jobs::DestinationChoice choice() const;
    std::string rule() const;
    DestinationSection& destination() { return *section_; }

    void accept() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    /// Each time the dialog is shown, so a language switch reaches it.
    void retranslate();

    UserPrompt& prompt_;
    DestinationSection* section_;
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
class SelectFolderDialog : public QDialog {
    Q_OBJECT
public:
    SelectFolderDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent = nullptr);

    /// Shows the dialog modally, with a dropped folder in the source box when given; true on OK.
    bool ask(const std::string& droppedFolder = {});
    AddFoldersValues values() const;
    void fillFileTypes(const std::vector<std::string>& filters);

    HistoryCombo* sourceBox() const { return source_; }
    HistoryCombo* fileTypeBox() const { return fileTypes_; }
    HistoryCombo* excludeBox() const { return exclude_; }
    QRadioButton* noSubFolders() const { return noSub_; }
    QRadioButton* yesSubFolders() const { return yesSub_; }
    DestinationSection& destination() { return *section_; }

    void accept() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void retranslate();

    UserPrompt& prompt_;
    FolderBrowser& folders_;
    HistoryCombo* source_;
    HistoryCombo* fileTypes_;
    HistoryCombo* exclude_;
    QRadioButton* noSub_;
    QRadioButton* yesSub_;
    QLabel* hint_;
    DestinationSection* section_;
};

/// The button beside a dialog's source folder box that picks the folder into it.
QToolButton* sourceFolderButton(QDialog* dialog, FolderBrowser& folders, HistoryCombo* source);

/// The two lines of hint under the exclude-words box of the folder and watch dialogs.
// "delmited", "matchs" as the original program spells them: existing catalogs translate this very text.
inline constexpr const char* ExcludeWordsHint =
    N_("use ; as multi words's delmited char, for example this;test\n"
       "supports wildcards (just * and ?), for example *_?_*.xls matchs test_2_sdsd.xls");

/// OK and Cancel named from our catalogs.
void translateOkCancel(QDialogButtonBox* buttons);

}  // namespace pictavo::gui

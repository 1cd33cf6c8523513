#pragma once

#include "common/ui_host.h"
#include "jobs/job_environment.h"
#include "watch/watch_dialog.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QRadioButton;

namespace pictavo::gui {

class DestinationSection;
class HistoryCombo;

/// "Add Watch" / "Edit Watch": one dialog for the whole run that keeps what it last held.
class WatchDialog : public QDialog {
    Q_OBJECT
public:
    WatchDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent = nullptr);

    /// Shows the dialog modally under the caption; true on OK.
    bool ask(const char* captionMsgid);
    watch::WatchDialogValues values() const;
    void setValues(const watch::WatchDialogValues& values);
    /// Edit Watch: the dialog shows the row.
    void fillFrom(const watch::WatchRow& row);
    /// The file filters and the main window's formats, with its selected one.
    void fillLists(const std::vector<std::string>& filters, const std::vector<std::string>& formatCaptions,
                   int selectedFormat);

    HistoryCombo* sourceBox() const { return source_; }
    HistoryCombo* filterBox() const { return filter_; }
    HistoryCombo* excludeBox() const { return exclude_; }
    QRadioButton* noSubFolders() const { return noSub_; }
    QRadioButton* yesSubFolders() const { return yesSub_; }
    QComboBox* formatBox() const { return format_; }
    DestinationSection& destination() { return *section_; }

    void accept() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::vector<std::string> formatCaptions() const;

    UserPrompt& prompt_;
    FolderBrowser& folders_;
    HistoryCombo* source_;
    HistoryCombo* filter_;
    HistoryCombo* exclude_;
    QRadioButton* noSub_;
    QRadioButton* yesSub_;
    QComboBox* format_;
    DestinationSection* section_;
};

}  // namespace pictavo::gui

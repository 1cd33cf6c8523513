#pragma once

#include "common/ui_host.h"
#include "gui/destination_dialogs.h"
#include "jobs/job_environment.h"
#include "watch/watch_commands.h"

#include <string>
#include <vector>

class QComboBox;
class QRadioButton;

namespace pictavo::gui {

class HistoryCombo;

/// "Add Watch" / "Edit Watch": one dialog for the whole run that keeps what it last held.
class WatchDialog : public PathDialog {
    Q_OBJECT
public:
    WatchDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent = nullptr);

    /// Shows the dialog modally under the caption; true on OK.
    bool ask(const char* captionMsgid);
    watch::WatchDialogValues values() const;
    void setValues(const watch::WatchDialogValues& values);
    /// Edit Watch: the dialog shows the row.
    void fillFrom(const watch::WatchRow& row);
    /// The file filters showing chosen (SourceSection::fillFilters) and the main window's formats,
    /// with its selected one.
    void fillLists(const std::vector<std::string>& filters, const std::string& chosenFilter,
                   const std::vector<std::string>& formatCaptions, int selectedFormat);

    HistoryCombo* sourceBox() const;
    HistoryCombo* filterBox() const;
    HistoryCombo* excludeBox() const;
    QRadioButton* noSubFolders() const;
    QRadioButton* yesSubFolders() const;
    QComboBox* formatBox() const { return format_; }

    void accept() override;

private:
    std::vector<std::string> formatCaptions() const;

    QComboBox* format_;
};

}  // namespace pictavo::gui

/*
 * Builds the watch dialog on PathDialog's source and destination sections, adding a format combo
 * as the last source row. values and setValues move a whole WatchDialogValues out of the widgets
 * and back in. fillFrom reads the current values, lets watch::FillWatchDialog overlay a watch row
 * using the format captions now listed, and writes the result back. accept closes the dialog only
 * when the shared validation passes and a format is chosen.
 */
#include "gui/watch_dialog.h"

#include "common/translate.h"
#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "gui/source_section.h"
#include "gui/translatable.h"

#include <QComboBox>
#include <QLayout>

namespace pictavo::gui {

WatchDialog::WatchDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : PathDialog({"FormSetWatch", N_("Add Watch"), DestinationKind::Watch,
                  SourceSectionLook{.filterName = "ComboBoxFileFilter", .sourceMinimumWidth = 330}},
                 env, folders, parent) {
    QFont bold = font();
    bold.setBold(true);
    // The bold font is set on the dialog itself, so child widgets that set no font of their own
    // inherit it.
    setFont(bold);
    format_ = new QComboBox;
    format_->setObjectName("ComboBoxDestFormat");
    source_->addRow(N_("Destination File Format:"), format_);
    // A fixed dialog of at least its designed client size.
    setFixedSize(sizeHint().expandedTo(QSize(615, 408)));
}

HistoryCombo* WatchDialog::sourceBox() const { return source_->sourceBox(); }
HistoryCombo* WatchDialog::filterBox() const { return source_->filterBox(); }
HistoryCombo* WatchDialog::excludeBox() const { return source_->excludeBox(); }
QRadioButton* WatchDialog::noSubFolders() const { return source_->noSubFolders(); }
QRadioButton* WatchDialog::yesSubFolders() const { return source_->yesSubFolders(); }

bool WatchDialog::ask(const char* captionMsgid) {
    setTr(this, "windowTitle", captionMsgid);
    retranslate();
    // Texts of another language may need more room than the designed size.
    setFixedSize(layout()->sizeHint().expandedTo(QSize(615, 408)));
    source_->sourceBox()->setFocus();
    return exec() == QDialog::Accepted;
}

std::vector<std::string> WatchDialog::formatCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < format_->count(); ++i) captions.push_back(format_->itemText(i).toStdString());
    return captions;
}

watch::WatchDialogValues WatchDialog::values() const {
    watch::WatchDialogValues values;
    values.sourcePath = source_->sourcePath();
    values.fileFilter = source_->fileFilter();
    values.excludeWords = source_->excludeWords();
    values.includeSubFolders = source_->includeSubFolders();
    // At index -1 the caption is left empty rather than read from the combo.
    values.formatCaption = format_->currentIndex() >= 0 ? format_->currentText().toStdString() : std::string();
    values.destination = section_->choice();
    return values;
}

void WatchDialog::setValues(const watch::WatchDialogValues& values) {
    source_->setValues(values.sourcePath, values.fileFilter, values.excludeWords, values.includeSubFolders);
    // findText gives -1 for a caption that is not listed, so an unknown format leaves nothing
    // selected instead of keeping the old choice.
    format_->setCurrentIndex(format_->findText(QString::fromStdString(values.formatCaption), Qt::MatchExactly));
    section_->setChoice(values.destination);
}

void WatchDialog::fillFrom(const watch::WatchRow& row) {
    // Starts from what the dialog holds now, so anything FillWatchDialog does not set keeps its
    // current value.
    watch::WatchDialogValues filled = values();
    watch::FillWatchDialog(row, formatCaptions(), filled);
    setValues(filled);
}

void WatchDialog::fillLists(const std::vector<std::string>& filters, const std::string& chosenFilter,
                            const std::vector<std::string>& formatCaptions, int selectedFormat) {
    source_->fillFilters(filters, chosenFilter);
    format_->clear();
    for (const auto& caption : formatCaptions) format_->addItem(QString::fromStdString(caption));
    // An index past the list, e.g. 5 with three captions, becomes -1, which selects no format.
    format_->setCurrentIndex(selectedFormat < format_->count() ? selectedFormat : -1);
}

void WatchDialog::accept() {
    // The shared validation runs first and its result is kept, so the missing-format check still
    // runs after it; either failure keeps the dialog open.
    bool ok = watch::ValidateWatchDialog(values(), prompt_);
    // A watch without a format would fail every file it sees.
    if (format_->currentIndex() < 0) {
        prompt_.showMessage(common::Tr("Error"), common::Tr("Please select the destination file format"),
                            MessageIcon::Error);
        ok = false;
    }
    if (ok) QDialog::accept();
}

}  // namespace pictavo::gui

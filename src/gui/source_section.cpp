/*
 * Builds the source part of a dialog as a grid: the source path with a browse button, the filters,
 * the exclude words, an optional hint line and the sub-folder choice. nextRow_ hands out rows in
 * order, so the order of construction fixes the layout. The accessors read the boxes as text and
 * setValues writes them back; fillFilters replaces the filter list and picks the chosen entry.
 */
#include "gui/source_section.h"

#include "gui/history_combo.h"
#include "gui/translatable.h"
#include "watch/watch_list.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace pictavo::gui {

SourceSection::SourceSection(FolderBrowser& folders, const SourceSectionLook& look, QWidget* dialog)
    : QWidget(dialog) {
    grid_ = new QGridLayout(this);
    // Lined up with the dialog's other parts, as if the rows were its own.
    grid_->setContentsMargins(0, 0, 0, 0);
    source_ = new HistoryCombo;
    source_->setObjectName("EditSourcePath");
    source_->setMinimumWidth(look.sourceMinimumWidth);
    auto* browse = new QToolButton;
    browse->setObjectName("BitBtnSourcePath");
    browse->setIcon(dialog->style()->standardIcon(QStyle::SP_DirOpenIcon));
    // Browsing starts from the typed path; an empty choice leaves the box unchanged, and the
    // dialog is brought back to the front afterwards.
    connect(browse, &QToolButton::clicked, this, [this, dialog, &folders] {
        std::string chosen = folders.BrowseForFolder(source_->text().toStdString());
        if (!chosen.empty()) source_->setText(QString::fromStdString(chosen));
        dialog->activateWindow();
    });
    filter_ = new HistoryCombo;
    filter_->setObjectName(look.filterName);
    exclude_ = new HistoryCombo;
    exclude_->setObjectName("ComboBoxExcludeWords");
    setTr(exclude_, "toolTip", ExcludeWordsHint);
    auto* excludeLabel = withTr(new QLabel, "text", N_("Exclude Words In File Name Or File Path:"));
    setTr(excludeLabel, "toolTip", ExcludeWordsHint);
    excludeLabel->setBuddy(exclude_);
    noSub_ = withTr(new QRadioButton, "text", watch::NoText.data());
    noSub_->setObjectName("RadioButtonNoSub");
    yesSub_ = withTr(new QRadioButton, "text", watch::YesText.data());
    yesSub_->setObjectName("RadioButtonYesSub");
    // Grouped so that exactly one of the two is checked; No is the starting choice.
    auto* subGroup = new QButtonGroup(this);
    subGroup->addButton(noSub_);
    subGroup->addButton(yesSub_);
    noSub_->setChecked(true);
    auto* subRow = new QHBoxLayout;
    subRow->addWidget(noSub_);
    subRow->addWidget(yesSub_);
    subRow->addStretch();

    addRow(N_("Source File Path:"), source_);
    grid_->addWidget(browse, 0, 2);
    addRow(N_("Source File Filters:"), filter_);
    // Placed by hand rather than through addRow because its label is made beforehand and carries
    // the tooltip.
    const int excludeRow = nextRow_++;
    grid_->addWidget(excludeLabel, excludeRow, 0);
    grid_->addWidget(exclude_, excludeRow, 1, 1, 2);
    // The hint line takes a row only when the look asks for it; its text is set in retranslate().
    if (look.hintLine) {
        hint_ = new QLabel;
        QFont small = hint_->font();
        // Example: a 10-point font gives the hint 8.5 points.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        hint_->setFont(small);
        grid_->addWidget(hint_, nextRow_++, 1, 1, 2);
    }
    const int subFolderRow = nextRow_++;
    grid_->addWidget(withTr(new QLabel, "text", N_("Include Sub-folder:")), subFolderRow, 0);
    grid_->addLayout(subRow, subFolderRow, 1, 1, 2);
    // Only the field column grows with the dialog.
    grid_->setColumnStretch(1, 1);
}

void SourceSection::addRow(const char* caption, QWidget* field) {
    const int row = nextRow_++;
    auto* label = withTr(new QLabel, "text", caption);
    label->setBuddy(field);
    grid_->addWidget(label, row, 0);
    // The source box leaves the last column to its browse button.
    grid_->addWidget(field, row, 1, 1, field == source_ ? 1 : 2);
}

void SourceSection::fillFilters(const std::vector<std::string>& filters, const std::string& chosen) {
    filter_->clear();
    for (const auto& filter : filters) filter_->addItem(QString::fromStdString(filter));
    // An exact match selects that entry; a chosen text not in the list stays as text; an empty
    // choice takes the first entry, and an empty list leaves the box empty.
    const int index = filter_->findText(QString::fromStdString(chosen), Qt::MatchExactly);
    if (index >= 0) filter_->setCurrentIndex(index);
    else if (!chosen.empty()) filter_->setText(QString::fromStdString(chosen));  // typed by the user once
    else if (filter_->count() > 0) filter_->setCurrentIndex(0);
    // A long list of patterns shows its beginning.
    if (filter_->lineEdit()) filter_->lineEdit()->setCursorPosition(0);
}

// Without the hint line nothing changes; otherwise the hint is refilled in the current language.
void SourceSection::retranslate() {
    if (hint_)
        hint_->setText(QString::fromStdString(
            common::fillTextVerbatim(common::Tr("Hint: %s"), {common::Tr(ExcludeWordsHint)})));
}

std::string SourceSection::sourcePath() const { return source_->text().toStdString(); }
std::string SourceSection::fileFilter() const { return filter_->text().toStdString(); }
std::string SourceSection::excludeWords() const { return exclude_->text().toStdString(); }
bool SourceSection::includeSubFolders() const { return yesSub_->isChecked(); }

// Sets the boxes directly; checking one radio button unchecks the other through their group.
void SourceSection::setValues(const std::string& sourcePath, const std::string& fileFilter,
                              const std::string& excludeWords, bool includeSubFolders) {
    source_->setText(QString::fromStdString(sourcePath));
    filter_->setText(QString::fromStdString(fileFilter));
    exclude_->setText(QString::fromStdString(excludeWords));
    (includeSubFolders ? yesSub_ : noSub_)->setChecked(true);
}

}  // namespace pictavo::gui

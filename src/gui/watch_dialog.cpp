#include "gui/watch_dialog.h"

#include "common/translate.h"
#include "gui/destination_dialogs.h"
#include "gui/destination_section.h"
#include "gui/translatable.h"
#include "gui/history_combo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pictavo::gui {

WatchDialog::WatchDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : QDialog(parent), prompt_(env.prompt), folders_(folders) {
    setObjectName("FormSetWatch");
    setTr(this, "windowTitle", N_("Add Watch"));
    setMouseTracking(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    source_ = new HistoryCombo;
    source_->setObjectName("EditSourcePath");
    source_->setMinimumWidth(330);
    auto* browse = sourceFolderButton(this, folders_, source_);
    filter_ = new HistoryCombo;
    filter_->setObjectName("ComboBoxFileFilter");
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
    auto* subGroup = new QButtonGroup(this);
    subGroup->addButton(noSub_);
    subGroup->addButton(yesSub_);
    noSub_->setChecked(true);
    auto* subRow = new QHBoxLayout;
    subRow->addWidget(noSub_);
    subRow->addWidget(yesSub_);
    subRow->addStretch();
    format_ = new QComboBox;
    format_->setObjectName("ComboBoxDestFormat");

    auto label = [](const char* text, QWidget* buddy) {
        auto* l = withTr(new QLabel, "text", text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(N_("Source File Path:"), source_), 0, 0);
    grid->addWidget(source_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(label(N_("Source File Filters:"), filter_), 1, 0);
    grid->addWidget(filter_, 1, 1, 1, 2);
    grid->addWidget(excludeLabel, 2, 0);
    grid->addWidget(exclude_, 2, 1, 1, 2);
    grid->addWidget(withTr(new QLabel, "text", N_("Include Sub-folder:")), 3, 0);
    grid->addLayout(subRow, 3, 1, 1, 2);
    grid->addWidget(label(N_("Destination File Format:"), format_), 4, 0);
    grid->addWidget(format_, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    section_ = new DestinationSection(DestinationKind::Watch, env.expandPattern, env.clock, folders, this);
    layout->addWidget(section_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    translateOkCancel(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A fixed dialog of at least its designed client size.
    setFixedSize(sizeHint().expandedTo(QSize(615, 408)));
}

bool WatchDialog::ask(const char* captionMsgid) {
    setTr(this, "windowTitle", captionMsgid);
    RetranslateTree(this);
    section_->retranslate();
    // Texts of another language may need more room than the designed size.
    setFixedSize(layout()->sizeHint().expandedTo(QSize(615, 408)));
    section_->hideHelp();
    source_->setFocus();
    return exec() == QDialog::Accepted;
}

std::vector<std::string> WatchDialog::formatCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < format_->count(); ++i) captions.push_back(format_->itemText(i).toStdString());
    return captions;
}

watch::WatchDialogValues WatchDialog::values() const {
    watch::WatchDialogValues values;
    values.sourcePath = source_->text().toStdString();
    values.fileFilter = filter_->text().toStdString();
    values.excludeWords = exclude_->text().toStdString();
    values.includeSubFolders = yesSub_->isChecked();
    values.formatCaption = format_->currentIndex() >= 0 ? format_->currentText().toStdString() : std::string();
    values.destination = section_->choice();
    return values;
}

void WatchDialog::setValues(const watch::WatchDialogValues& values) {
    source_->setText(QString::fromStdString(values.sourcePath));
    filter_->setText(QString::fromStdString(values.fileFilter));
    exclude_->setText(QString::fromStdString(values.excludeWords));
    (values.includeSubFolders ? yesSub_ : noSub_)->setChecked(true);
    format_->setCurrentIndex(format_->findText(QString::fromStdString(values.formatCaption), Qt::MatchExactly));
    section_->setChoice(values.destination);
}

void WatchDialog::fillFrom(const watch::WatchRow& row) {
    watch::WatchDialogValues filled = values();
    watch::FillWatchDialog(row, formatCaptions(), filled);
    setValues(filled);
}

void WatchDialog::fillLists(const std::vector<std::string>& filters, const std::vector<std::string>& formatCaptions,
                            int selectedFormat) {
    filter_->clear();
    for (const auto& filter : filters) filter_->addItem(QString::fromStdString(filter));
    if (filter_->count() > 0) filter_->setCurrentIndex(0);
    format_->clear();
    for (const auto& caption : formatCaptions) format_->addItem(QString::fromStdString(caption));
    format_->setCurrentIndex(selectedFormat < format_->count() ? selectedFormat : -1);
}

void WatchDialog::accept() {
    if (watch::ValidateWatchDialog(values(), prompt_)) QDialog::accept();
}

void WatchDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint())) section_->hideHelp();
    QDialog::mouseMoveEvent(event);
}

}  // namespace pictavo::gui

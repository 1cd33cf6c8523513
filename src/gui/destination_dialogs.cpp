#include "gui/destination_dialogs.h"

#include "watch/watch_list.h"
#include "gui/translatable.h"
#include "gui/qt_translate.h"
#include "common/translate.h"
#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "jobs/destination_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pictavo::gui {

namespace {

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    translateOkCancel(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

/// The help text goes away when the mouse is over the dialog's own surface.
void hideHelpOverSurface(QDialog* dialog, DestinationSection* section, QMouseEvent* event) {
    if (!dialog->childAt(event->position().toPoint())) section->hideHelp();
}

}  // namespace

QToolButton* sourceFolderButton(QDialog* dialog, FolderBrowser& folders, HistoryCombo* source) {
    auto* browse = new QToolButton;
    browse->setObjectName("BitBtnSourcePath");
    browse->setIcon(dialog->style()->standardIcon(QStyle::SP_DirOpenIcon));
    QObject::connect(browse, &QToolButton::clicked, dialog, [dialog, &folders, source] {
        std::string chosen = folders.BrowseForFolder(source->text().toStdString());
        if (!chosen.empty()) source->setText(QString::fromStdString(chosen));
        dialog->activateWindow();
    });
    return browse;
}

void translateOkCancel(QDialogButtonBox* buttons) {
    // Our catalogs name the buttons; Qt's own translations are not loaded.
    setTr(buttons->button(QDialogButtonBox::Ok), "text", N_("OK"));
    setTr(buttons->button(QDialogButtonBox::Cancel), "text", N_("Cancel"));
}

DestinationDialog::DestinationDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : QDialog(parent), prompt_(env.prompt) {
    setObjectName("FormSetDestPath");
    setTr(this, "windowTitle", N_("Set Destination File Path"));
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    section_ = new DestinationSection(DestinationKind::SetDestPath, env.expandPattern, env.clock, folders, this);
    layout->addWidget(section_);
    layout->addWidget(okCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DestinationDialog::retranslate() {
    RetranslateTree(this);
    section_->retranslate();
}

bool DestinationDialog::ask() {
    retranslate();
    section_->hideHelp();
    return exec() == QDialog::Accepted;
}

jobs::DestinationChoice DestinationDialog::choice() const { return section_->choice(); }

std::string DestinationDialog::rule() const { return jobs::BuildDestinationRule(section_->choice()); }

void DestinationDialog::accept() {
    if (jobs::ValidateDestinationDialog(section_->choice(), prompt_)) QDialog::accept();
}

void DestinationDialog::mouseMoveEvent(QMouseEvent* event) {
    hideHelpOverSurface(this, section_, event);
    QDialog::mouseMoveEvent(event);
}

SelectFolderDialog::SelectFolderDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : QDialog(parent), prompt_(env.prompt), folders_(folders) {
    setObjectName("FormSelectFolder");
    setTr(this, "windowTitle", N_("Add Sub-Folders"));
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    source_ = new HistoryCombo;
    source_->setObjectName("EditSourcePath");
    source_->setMinimumWidth(360);
    auto* browse = sourceFolderButton(this, folders_, source_);
    fileTypes_ = new HistoryCombo;
    fileTypes_->setObjectName("ComboBoxFileExt");
    exclude_ = new HistoryCombo;
    exclude_->setObjectName("ComboBoxExcludeWords");
    auto* excludeLabel = withTr(new QLabel, "text", N_("Exclude Words In File Name Or File Path:"));
    setTr(excludeLabel, "toolTip", ExcludeWordsHint);
    setTr(exclude_, "toolTip", ExcludeWordsHint);
    hint_ = new QLabel;
    QFont small = hint_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint_->setFont(small);
    noSub_ = withTr(new QRadioButton, "text", watch::NoText.data());
    yesSub_ = withTr(new QRadioButton, "text", watch::YesText.data());
    auto* subGroup = new QButtonGroup(this);
    subGroup->addButton(noSub_);
    subGroup->addButton(yesSub_);
    noSub_->setChecked(true);
    auto* subRow = new QHBoxLayout;
    subRow->addWidget(noSub_);
    subRow->addWidget(yesSub_);
    subRow->addStretch();

    auto label = [](const char* text, QWidget* buddy) {
        auto* l = withTr(new QLabel, "text", text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(N_("Source File Path:"), source_), 0, 0);
    grid->addWidget(source_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(label(N_("Source File Filters:"), fileTypes_), 1, 0);
    grid->addWidget(fileTypes_, 1, 1, 1, 2);
    excludeLabel->setBuddy(exclude_);
    grid->addWidget(excludeLabel, 2, 0);
    grid->addWidget(exclude_, 2, 1, 1, 2);
    grid->addWidget(hint_, 3, 1, 1, 2);
    grid->addWidget(withTr(new QLabel, "text", N_("Include Sub-folder:")), 4, 0);
    grid->addLayout(subRow, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    section_ = new DestinationSection(DestinationKind::AddFolders, env.expandPattern, env.clock, folders, this);
    layout->addWidget(section_);
    layout->addWidget(okCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SelectFolderDialog::fillFileTypes(const std::vector<std::string>& filters) {
    fileTypes_->clear();
    for (const auto& filter : filters) fileTypes_->addItem(QString::fromStdString(filter));
    if (fileTypes_->count() > 0) fileTypes_->setCurrentIndex(0);
}

void SelectFolderDialog::retranslate() {
    RetranslateTree(this);
    hint_->setText(QString::fromStdString(
        common::fillTextVerbatim(common::Tr("Hint: %s"), {common::Tr(ExcludeWordsHint)})));
    section_->retranslate();
}

bool SelectFolderDialog::ask(const std::string& droppedFolder) {
    retranslate();
    if (!droppedFolder.empty()) source_->setText(QString::fromStdString(droppedFolder));
    section_->hideHelp();
    source_->setFocus();
    return exec() == QDialog::Accepted;
}

AddFoldersValues SelectFolderDialog::values() const {
    AddFoldersValues values;
    values.sourcePath = source_->text().toStdString();
    values.fileFilter = fileTypes_->text().toStdString();
    values.excludeWords = exclude_->text().toStdString();
    values.includeSubFolders = yesSub_->isChecked();
    values.destination = section_->choice();
    return values;
}

void SelectFolderDialog::accept() {
    if (jobs::ValidateAddFoldersDialog(source_->text().toStdString(), section_->choice(), prompt_)) QDialog::accept();
}

void SelectFolderDialog::mouseMoveEvent(QMouseEvent* event) {
    hideHelpOverSurface(this, section_, event);
    QDialog::mouseMoveEvent(event);
}

}  // namespace pictavo::gui

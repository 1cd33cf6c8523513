#include "gui/destination_dialogs.h"

#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "jobs/destination_dialog.h"

#include <QButtonGroup>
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

namespace {

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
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

QString excludeWordsHint() {
    return "use ; as multi words's delmited char, for example this;test\n"
           "supports wildcards (just * and ?), for example *_?_*.xls matchs test_2_sdsd.xls";
}

DestinationDialog::DestinationDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : QDialog(parent), prompt_(env.prompt) {
    setObjectName("FormSetDestPath");
    setWindowTitle("Set Destination File Path");
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    section_ = new DestinationSection(DestinationKind::SetDestPath, env.expandPattern, env.clock, folders, this);
    layout->addWidget(section_);
    layout->addWidget(okCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool DestinationDialog::ask() {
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
    setWindowTitle("Add Sub-Folders");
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
    auto* excludeLabel = new QLabel("Exclude Words In File Name Or File Path:");
    excludeLabel->setToolTip(excludeWordsHint());
    exclude_->setToolTip(excludeWordsHint());
    auto* hint = new QLabel("Hint: " + excludeWordsHint());
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    noSub_ = new QRadioButton("No");
    yesSub_ = new QRadioButton("Yes");
    auto* subGroup = new QButtonGroup(this);
    subGroup->addButton(noSub_);
    subGroup->addButton(yesSub_);
    noSub_->setChecked(true);
    auto* subRow = new QHBoxLayout;
    subRow->addWidget(noSub_);
    subRow->addWidget(yesSub_);
    subRow->addStretch();

    auto label = [](const char* text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("Source File Path:", source_), 0, 0);
    grid->addWidget(source_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(label("Source File Filters:", fileTypes_), 1, 0);
    grid->addWidget(fileTypes_, 1, 1, 1, 2);
    excludeLabel->setBuddy(exclude_);
    grid->addWidget(excludeLabel, 2, 0);
    grid->addWidget(exclude_, 2, 1, 1, 2);
    grid->addWidget(hint, 3, 1, 1, 2);
    grid->addWidget(new QLabel("Include Sub-folder:"), 4, 0);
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

bool SelectFolderDialog::ask(const std::string& droppedFolder) {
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

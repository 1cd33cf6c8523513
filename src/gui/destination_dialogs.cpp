/*
 * Builds the path dialogs over two shared sections: PathDialog stacks an optional SourceSection, a
 * DestinationSection and OK/Cancel, and each subclass only picks the look and fixes the layout's
 * size. Each ask() retranslates first, so texts and cached layout sizes follow the current
 * language, then runs the dialog modally. OK goes through an overridden accept() that hands the
 * section's choice to a jobs-side validator with the environment's prompt and closes only when it
 * agrees; Cancel closes directly. Callers read the values back from the sections after exec()
 * returns.
 */
#include "gui/destination_dialogs.h"

#include "gui/translatable.h"
#include "common/translate.h"
#include "gui/destination_section.h"
#include "gui/history_combo.h"
#include "gui/source_section.h"
#include "jobs/destination_dialog.h"

#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pictavo::gui {

// The prompt is held by reference, so whatever env.prompt names must outlive the dialog.
PathDialog::PathDialog(const Look& look, jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : QDialog(parent), prompt_(env.prompt) {
    setObjectName(look.objectName);
    setTr(this, "windowTitle", look.titleMsgid);
    // Without mouse tracking, mouseMoveEvent would only arrive while a button is held, and the
    // help would rarely hide.
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    // With no source look, source_ stays null, as in "Set Destination File Path".
    if (look.source) {
        source_ = new SourceSection(folders, *look.source, this);
        layout->addWidget(source_);
    }
    // The section also gets this dialog as the widget its help text floats in.
    section_ = new DestinationSection(look.kind, env.expandPattern, env.clock, folders, this);
    layout->addWidget(section_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Set through setTr so that retranslate() renames the buttons too.
    setTr(buttons->button(QDialogButtonBox::Ok), "text", N_("OK"));
    setTr(buttons->button(QDialogButtonBox::Cancel), "text", N_("Cancel"));
    // QDialog::accept is virtual, so this reaches the subclasses' validating accept().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PathDialog::retranslate() {
    RetranslateTree(this);
    if (source_) source_->retranslate();
    section_->retranslate();
    // A help still shown from the last showing would otherwise come back with the dialog.
    section_->hideHelp();
    // Before the first show, new texts do not reach the layouts' cached sizes by themselves: a
    // size taken now would be the one of the texts the dialog was built with.
    for (QWidget* part : findChildren<QWidget*>()) part->updateGeometry();
    for (QLayout* part : findChildren<QLayout*>()) part->invalidate();
}

void PathDialog::mouseMoveEvent(QMouseEvent* event) {
    // The gaps between the source rows are the dialog's surface too.
    const QWidget* under = childAt(event->position().toPoint());
    // childAt gives null over the dialog's own surface and source_ itself in the gaps between its
    // rows; over any other child the help stays up.
    if (!under || under == source_) section_->hideHelp();
    QDialog::mouseMoveEvent(event);
}

DestinationDialog::DestinationDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : PathDialog({"FormSetDestPath", N_("Set Destination File Path"), DestinationKind::SetDestPath, std::nullopt}, env,
                 folders, parent) {
    // A fixed-size layout takes its size hint, which is why retranslate() must invalidate cached
    // sizes.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

bool DestinationDialog::ask() {
    retranslate();
    return exec() == QDialog::Accepted;
}

jobs::DestinationChoice DestinationDialog::choice() const { return section_->choice(); }

void DestinationDialog::setChoice(const jobs::DestinationChoice& choice) { section_->setChoice(choice); }

std::string DestinationDialog::rule() const { return jobs::BuildDestinationRule(section_->choice()); }

void DestinationDialog::accept() {
    // When validation fails the dialog stays open with the user's entries.
    if (jobs::ValidateDestinationDialog(section_->choice(), prompt_)) QDialog::accept();
}

SelectFolderDialog::SelectFolderDialog(jobs::JobEnvironment& env, FolderBrowser& folders, QWidget* parent)
    : PathDialog({"FormSelectFolder", N_("Add Sub-Folders"), DestinationKind::AddFolders,
                  SourceSectionLook{.filterName = "ComboBoxFileExt", .sourceMinimumWidth = 360, .hintLine = true}},
                 env, folders, parent) {
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// These accessors dereference source_, which is always set here because the look gives a source
// section.
HistoryCombo* SelectFolderDialog::sourceBox() const { return source_->sourceBox(); }
HistoryCombo* SelectFolderDialog::fileTypeBox() const { return source_->filterBox(); }
HistoryCombo* SelectFolderDialog::excludeBox() const { return source_->excludeBox(); }
QRadioButton* SelectFolderDialog::noSubFolders() const { return source_->noSubFolders(); }
QRadioButton* SelectFolderDialog::yesSubFolders() const { return source_->yesSubFolders(); }

void SelectFolderDialog::fillFileTypes(const std::vector<std::string>& filters, const std::string& chosen) {
    source_->fillFilters(filters, chosen);
}

bool SelectFolderDialog::ask(const std::string& droppedFolder) {
    retranslate();
    // An empty argument keeps whatever the source box already holds.
    if (!droppedFolder.empty()) source_->sourceBox()->setText(QString::fromStdString(droppedFolder));
    source_->sourceBox()->setFocus();
    return exec() == QDialog::Accepted;
}

// Read after ask() returns; the filter is passed on as typed.
AddFoldersValues SelectFolderDialog::values() const {
    AddFoldersValues values;
    values.sourcePath = source_->sourcePath();
    values.fileFilter = source_->fileFilter();
    values.excludeWords = source_->excludeWords();
    values.includeSubFolders = source_->includeSubFolders();
    values.destination = section_->choice();
    return values;
}

void SelectFolderDialog::accept() {
    // Both the source path and the destination must pass before the dialog closes.
    if (jobs::ValidateAddFoldersDialog(source_->sourcePath(), section_->choice(), prompt_)) QDialog::accept();
}

}  // namespace pictavo::gui

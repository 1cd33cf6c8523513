/*
 * Builds the destination controls shared by the path dialogs: one group chooses between the
 * source's own folder and a specified folder (a line edit in SetDestPath, a history combo
 * otherwise, plus a same-tree box outside SetDestPath), the other holds an editable file-name
 * pattern with a live preview. The pattern help is a child of the dialog rather than of the
 * section, so it can float over the dialog above the pattern box; entering the name group shows it
 * and the dialog hides it. Signal couplings check "Specified" when the user edits the folder or
 * tree controls, and samePathClicked greys the folder controls except in AddFolders. choice() and
 * setChoice() read and fill all controls as one DestinationChoice.
 */
#include "gui/destination_section.h"

#include "gui/translatable.h"
#include "common/translate.h"
#include "gui/history_combo.h"
#include "jobs/destination_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pictavo::gui {

// The clock and folder browser are held by reference and must outlive the section.
DestinationSection::DestinationSection(DestinationKind kind, jobs::PatternExpander expand, const Clock& clock,
                                       FolderBrowser& folders, QWidget* dialog)
    : QWidget(dialog), kind_(kind), expand_(std::move(expand)), clock_(clock), folders_(folders), dialog_(dialog) {
    auto* layout = new QVBoxLayout(this);
    // No margins, so the section lines up with the source rows above it.
    layout->setContentsMargins(0, 0, 0, 0);

    auto* target = withTr(new QGroupBox, "title", N_("Convert Files to:"));
    auto* grid = new QGridLayout(target);
    samePath_ = withTr(new QRadioButton, "text", jobs::SameFilePathText.data());
    samePath_->setObjectName("RadioButtonSourceFilePath");
    // The doubled spaces are the original program's captions: existing catalogs translate these very texts.
    specifiedPath_ = withTr(new QRadioButton, "text",
                            kind == DestinationKind::SetDestPath ? N_("Specified  File  Path:") : N_("Specified File  Path:"));
    specifiedPath_->setObjectName("RadioButtonAppointedFilePath");
    // The group makes the two radio buttons exclusive.
    auto* choice = new QButtonGroup(this);
    choice->addButton(samePath_);
    choice->addButton(specifiedPath_);
    samePath_->setChecked(true);
    browse_ = new QToolButton;
    browse_->setObjectName("BitBtnDestPath");
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    setTr(browse_, "toolTip", N_("Browse"));
    // Exactly one of folderLine_ and folderCombo_ is created, which folderText(), setFolderText()
    // and folderBox() rely on.
    QWidget* folder;
    if (kind == DestinationKind::SetDestPath) {
        folderLine_ = new QLineEdit;
        folder = folderLine_;
    } else {
        folderCombo_ = new HistoryCombo;
        folder = folderCombo_;
    }
    folder->setObjectName("EditDestPath");
    folder->setMinimumWidth(300);
    grid->addWidget(samePath_, 0, 0, 1, 3);
    grid->addWidget(specifiedPath_, 1, 0);
    grid->addWidget(folder, 1, 1);
    grid->addWidget(browse_, 1, 2);
    grid->setColumnStretch(1, 1);
    // Left null in SetDestPath, so every use checks sameTree_.
    if (kind != DestinationKind::SetDestPath) {
        sameTree_ = withTr(new QCheckBox, "text", N_("With Same Tree as Source File Path"));
        sameTree_->setObjectName("CheckBoxSameTree");
        grid->addWidget(sameTree_, 2, 1, 1, 2);
    }
    layout->addWidget(target);

    nameGroup_ = withTr(new QGroupBox, "title", N_("You can specify destination file name with date and time and directory"));
    auto* nameRow = new QHBoxLayout(nameGroup_);
    pattern_ = new QComboBox;
    pattern_->setObjectName("ComboBoxSpecialDestFileName");
    pattern_->setEditable(true);
    // Typed patterns are not added to the list.
    pattern_->setInsertPolicy(QComboBox::NoInsert);
    pattern_->setMinimumWidth(230);
    for (const auto& entry : jobs::DestinationPatternChoices()) pattern_->addItem(QString::fromStdString(entry));
    pattern_->setCurrentIndex(0);
    preview_ = new QLabel;
    preview_->setObjectName("LabelSpecialDestFileName");
    preview_->setMinimumWidth(260);
    nameRow->addWidget(pattern_);
    nameRow->addWidget(preview_, 1);
    layout->addWidget(nameGroup_);

    // Parented to the dialog so it can cover space outside the section's bounds; hidden until the
    // name group is entered.
    help_ = new QPlainTextEdit(dialog);
    help_->setObjectName("MemoDestFileNameHelp");
    help_->setReadOnly(true);
    help_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    help_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    help_->setPlainText(QString::fromStdString(jobs::DestinationPatternHelp()));
    help_->resize(560, 220);
    help_->hide();
    // Routes the name group's Enter events to eventFilter().
    nameGroup_->installEventFilter(this);

    connect(pattern_, &QComboBox::currentTextChanged, this, &DestinationSection::updatePreview);
    connect(samePath_, &QRadioButton::clicked, this, [this] { samePathClicked(true); });
    connect(specifiedPath_, &QRadioButton::clicked, this, [this] { samePathClicked(false); });
    connect(browse_, &QToolButton::clicked, this, [this] {
        // The browser starts at the current text; an empty answer leaves the text as it was, and
        // the dialog is brought back in front afterwards.
        std::string chosen = folders_.BrowseForFolder(folderText().toStdString());
        if (!chosen.empty()) setFolderText(QString::fromStdString(chosen));
        dialog_->activateWindow();
    });
    if (folderLine_) {
        // Any change, including one from Browse, selects Specified and enables the folder
        // controls.
        connect(folderLine_, &QLineEdit::textChanged, this, [this] {
            specifiedPath_->setChecked(true);
            samePathClicked(false);
        });
    } else {
        connect(folderCombo_, &QComboBox::editTextChanged, this, [this] {
            // In AddFolders combo edits change nothing else.
            if (kind_ != DestinationKind::Watch) return;
            specifiedPath_->setChecked(true);
            samePathClicked(false);
        });
    }
    if (sameTree_)
        connect(sameTree_, &QCheckBox::clicked, this, [this] {
            specifiedPath_->setChecked(true);
            samePathClicked(false);
        });
    // Called by hand because setCurrentIndex(0) ran before the preview connection existed.
    updatePreview();
    // Matches the initial "same path" check: folder controls greyed except in AddFolders.
    samePathClicked(true);
}

void DestinationSection::samePathClicked(bool samePath) {
    // Only "Set Destination File Path" and the watch dialog grey out the folder controls.
    if (kind_ == DestinationKind::AddFolders) return;
    folderBox()->setEnabled(!samePath);
    browse_->setEnabled(!samePath);
    if (sameTree_) sameTree_->setEnabled(!samePath);
}

void DestinationSection::updatePreview() {
    // The preview uses the clock at the moment of each text change or retranslate, so it is not
    // updated as time passes.
    preview_->setText(QString::fromStdString(
        jobs::DestinationPreview(pattern_->currentText().toStdString(), expand_, clock_.now())));
}

QString DestinationSection::folderText() const { return folderLine_ ? folderLine_->text() : folderCombo_->currentText(); }

void DestinationSection::setFolderText(const QString& text) {
    if (folderLine_)
        folderLine_->setText(text);
    else
        folderCombo_->setEditText(text);
}

QWidget* DestinationSection::folderBox() const {
    // The casts give both branches one type for the conditional.
    return folderLine_ ? static_cast<QWidget*>(folderLine_) : static_cast<QWidget*>(folderCombo_);
}

jobs::DestinationChoice DestinationSection::choice() const {
    jobs::DestinationChoice choice;
    choice.sameFilePath = samePath_->isChecked();
    choice.folder = folderText().toStdString();
    // False whenever the box does not exist.
    choice.sameTree = sameTree_ && sameTree_->isChecked();
    choice.pattern = pattern_->currentText().toStdString();
    return choice;
}

void DestinationSection::setChoice(const jobs::DestinationChoice& choice) {
    // Filling the controls is not the user typing: the couplings stay quiet.
    QSignalBlocker blockFolder(folderBox());
    QSignalBlocker blockTree(sameTree_);
    (choice.sameFilePath ? samePath_ : specifiedPath_)->setChecked(true);
    setFolderText(QString::fromStdString(choice.folder));
    if (sameTree_) sameTree_->setChecked(choice.sameTree);
    pattern_->setEditText(QString::fromStdString(choice.pattern));
    // setChecked does not emit clicked, so the enabled state is applied by hand.
    samePathClicked(choice.sameFilePath);
}

void DestinationSection::showHelp() {
    // Left edge at the file-name box's left, bottom edge at its top.
    QPoint boxTopLeft = pattern_->mapTo(dialog_, QPoint(0, 0));
    // Example: dialog width 600, box at (20, 300) gives a 572×220 help moved to (20, 80); with the
    // box at y 150 the height becomes 150 and the top 0, so the help never goes above the dialog.
    help_->resize(std::max(200, dialog_->width() - boxTopLeft.x() - 8), std::min(220, boxTopLeft.y()));
    help_->move(boxTopLeft.x(), boxTopLeft.y() - help_->height());
    help_->raise();
    help_->show();
}

void DestinationSection::hideHelp() { help_->hide(); }

void DestinationSection::retranslate() {
    help_->setPlainText(QString::fromStdString(jobs::DestinationPatternHelp()));
    updatePreview();
}

bool DestinationSection::eventFilter(QObject* target, QEvent* event) {
    // Leaving the group does not hide the help: hiding is left to the dialog's mouse moves and
    // retranslate(). The base result is returned, so the event is not consumed.
    if (target == nameGroup_ && event->type() == QEvent::Enter) showHelp();
    return QWidget::eventFilter(target, event);
}

}  // namespace pictavo::gui

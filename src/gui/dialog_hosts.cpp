/*
 * Puts the program's dialog hosts on Qt: message boxes, the folder browser, the multi-select file
 * dialog and the desktop opener, each over the parent widget it was given. The three prompt
 * methods first check whether the program is ending. When called off the interface thread, they
 * run again on that thread through a blocking queued call and pass back its answer; only on the
 * interface thread do they build and run a modal box. The file chooser turns filter choices into
 * Qt name filters, merges typed names through chosenFiles, and reports which choice was left
 * selected.
 */
#include "gui/dialog_hosts.h"

#include "gui/file_filters.h"
#include "gui/qt_translate.h"
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QUrl>

namespace pictavo::gui {

namespace {

// None, and any value not listed in the switch, falls through to NoIcon.
QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

/// A box answered during a batch shows the normal cursor, not the busy one.
struct NormalCursor {
    // Read as the object is built, before the constructor body runs, so the arrow is pushed only
    // over a cursor already set, and the destructor pops exactly what was pushed.
    bool overridden = QApplication::overrideCursor() != nullptr;
    NormalCursor() {
        if (overridden) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor() {
        if (overridden) QApplication::restoreOverrideCursor();
    }
};

/// Boxes belong to the interface thread; a call from the office worker waits for it there.
bool onInterfaceThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace

void QtUserPrompt::showMessage(const std::string& caption, const std::string& text, MessageIcon icon) {
    if (ending()) return;
    if (!onInterfaceThread()) {
        // The lambda takes the arguments by reference. That holds because BlockingQueuedConnection
        // makes this thread wait until the interface thread has run it, and the nested call passes
        // the thread check there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { showMessage(caption, text, icon); }, Qt::BlockingQueuedConnection);
        return;
    }
    NormalCursor cursor;
    QMessageBox box(qtIcon(icon), q(caption), q(text), QMessageBox::Ok, parent_);
    box.button(QMessageBox::Ok)->setText(QTr("OK"));
    box.exec();
}

bool QtUserPrompt::askYesNo(const std::string& caption, const std::string& text, bool defaultYes) {
    // While ending, the caller's default stands as the answer and nothing is shown.
    if (ending()) return defaultYes;
    if (!onInterfaceThread()) {
        // Written inside the lambda on the interface thread and read only after the blocking call
        // has returned.
        bool yes = defaultYes;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { yes = askYesNo(caption, text, defaultYes); },
            Qt::BlockingQueuedConnection);
        return yes;
    }
    NormalCursor cursor;
    QMessageBox box(QMessageBox::Question, q(caption), q(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText(QTr("Yes"));
    box.button(QMessageBox::No)->setText(QTr("No"));
    // The default button is the one a bare Enter presses, so defaultYes decides that answer.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtUserPrompt::showMessageOffering(const std::string& caption, const std::string& text, MessageIcon icon,
                                       const std::string& button) {
    if (ending()) return false;
    if (!onInterfaceThread()) {
        bool pressed = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { pressed = showMessageOffering(caption, text, icon, button); },
            Qt::BlockingQueuedConnection);
        return pressed;
    }
    NormalCursor cursor;
    QMessageBox box(qtIcon(icon), q(caption), q(text), QMessageBox::Ok, parent_);
    box.button(QMessageBox::Ok)->setText(QTr("OK"));
    QPushButton* offered = box.addButton(q(button), QMessageBox::ActionRole);
    // A fixed object name lets the button be found with findChild.
    offered->setObjectName("OfferedButton");
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and closing the box both count as OK, so the result is true only when the offered
    // button itself was clicked.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == offered;
}

std::string QtFolderBrowser::BrowseForFolder(const std::string& startFolder) {
    // A cancelled dialog gives an empty string.
    return QFileDialog::getExistingDirectory(parent_, QString(), q(startFolder)).toStdString();
}

// Qt separates patterns with spaces. For example, caption "Images" with "*.jpg;*.png" gives
// "Images (*.jpg *.png)".
std::string qtNameFilter(const FileFilterChoice& choice) {
    std::string patterns = choice.patterns;
    for (char& c : patterns)
        if (c == ';') c = ' ';
    // Qt reads the patterns from the last parentheses, so the caption keeps its own as written.
    return choice.caption + " (" + patterns + ")";
}

std::vector<std::string> QtFileChooser::chooseFiles(const std::vector<FileFilterChoice>& filters, std::string& filter) {
    QStringList names;
    for (const auto& choice : filters) names << q(qtNameFilter(choice));
    QFileDialog dialog(parent_);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(names);
    // names was built from filters in the same order, so one index serves both. If several choices
    // match, the last one is selected; if none does, Qt shows its first.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (filters[static_cast<std::size_t>(i)].patterns == filter) dialog.selectNameFilter(names[i]);
    std::vector<std::string> chosen;
    // Cancelling returns an empty list and leaves filter as it came in.
    if (dialog.exec() != QDialog::Accepted) return chosen;
    std::vector<std::string> reported;
    for (const QString& file : dialog.selectedFiles()) reported.push_back(file.toStdString());
    // Names typed in quotes that the type filter hides are kept too, when they exist.
    auto* typed = dialog.findChild<QLineEdit*>("fileNameEdit");
    chosen = chosenFiles(reported, typed ? typed->text().toStdString() : std::string(),
                         dialog.directory().absolutePath().toStdString());
    // indexOf gives -1 when the selected text matches none of the built names, and filter then
    // keeps its old value.
    const qsizetype selected = names.indexOf(dialog.selectedNameFilter());
    if (selected >= 0) filter = filters[static_cast<std::size_t>(selected)].patterns;
    return chosen;
}

bool QtDesktopOpener::open(const std::string& address) {
    // A leading "/" marks an absolute local path, which becomes a file URL; anything else is
    // parsed as an address as written.
    QUrl url = address.starts_with("/") ? QUrl::fromLocalFile(q(address)) : QUrl(q(address));
    return QDesktopServices::openUrl(url);
}

}  // namespace pictavo::gui

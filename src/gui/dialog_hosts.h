#pragma once

#include "common/ui_host.h"

#include <string>
#include <vector>

class QWidget;

namespace pictavo::gui {

/// One choice of a file dialog's type list: the caption shown and its ";"-separated patterns.
struct FileFilterChoice {
    std::string caption;
    std::string patterns;
};

/// The multi-select file dialog of "Add Files"; tests answer it in advance.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    /// The chosen files in the dialog's order; empty when the user cancels. filter: the patterns
    /// of the choice shown first, and on return those of the choice the user left selected.
    virtual std::vector<std::string> chooseFiles(const std::vector<FileFilterChoice>& filters, std::string& filter) = 0;
};

/// Message boxes as real Qt boxes over the main window. Once the program is ending (the pump
/// says so) nobody is left to answer: boxes are not shown and questions take their default.
class QtUserPrompt : public UserPrompt {
public:
    explicit QtUserPrompt(const MessagePump* pump = nullptr, QWidget* parent = nullptr) : pump_(pump), parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
    bool askYesNo(const std::string& caption, const std::string& text, bool defaultYes) override;
    bool showMessageOffering(const std::string& caption, const std::string& text, MessageIcon icon,
                             const std::string& button) override;

private:
    bool ending() const { return pump_ && pump_->shuttingDown(); }

    const MessagePump* pump_;
    QWidget* parent_;
};

class QtFolderBrowser : public FolderBrowser {
public:
    explicit QtFolderBrowser(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    std::string BrowseForFolder(const std::string& startFolder) override;

private:
    QWidget* parent_;
};

class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    std::vector<std::string> chooseFiles(const std::vector<FileFilterChoice>& filters, std::string& filter) override;

private:
    QWidget* parent_;
};

/// Opens through QDesktopServices (xdg-open); a plain path is taken as a local file.
class QtDesktopOpener : public DesktopOpener {
public:
    bool open(const std::string& address) override;
};

/// The Qt name filter of one choice: "caption (pattern pattern ...)".
std::string qtNameFilter(const FileFilterChoice& choice);

}  // namespace pictavo::gui

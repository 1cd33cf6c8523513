#pragma once

#include "common/ui_host.h"
#include "common/clock.h"
#include "jobs/destination_rule.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace pictavo::gui {

class HistoryCombo;

/// Which dialog the destination controls sit in; their captions and couplings differ slightly.
enum class DestinationKind { SetDestPath, AddFolders, Watch };

/// "Convert Files to:" and the file-name group with its preview and help text.
class DestinationSection : public QWidget {
    Q_OBJECT
public:
    DestinationSection(DestinationKind kind, jobs::PatternExpander expand, const Clock& clock,
                       FolderBrowser& folders, QWidget* dialog);

    jobs::DestinationChoice choice() const;
    void setChoice(const jobs::DestinationChoice& choice);

    QRadioButton* samePath() const { return samePath_; }
    QRadioButton* specifiedPath() const { return specifiedPath_; }
    /// Null in "Set Destination File Path".
    QCheckBox* sameTree() const { return sameTree_; }
    QString folderText() const;
    void setFolderText(const QString& text);
    QWidget* folderBox() const;
    QToolButton* browseButton() const { return browse_; }
    QComboBox* patternBox() const { return pattern_; }
    QLabel* preview() const { return preview_; }
    QPlainTextEdit* help() const { return help_; }
    QGroupBox* nameGroup() const { return nameGroup_; }

    void showHelp();
    void hideHelp();
    /// The composed texts (help and preview) again in the interface language.
    void retranslate();

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    void samePathClicked(bool samePath);
    void updatePreview();

    DestinationKind kind_;
    jobs::PatternExpander expand_;
    const Clock& clock_;
    FolderBrowser& folders_;
    QWidget* dialog_;
    QRadioButton* samePath_;
    QRadioButton* specifiedPath_;
    QCheckBox* sameTree_ = nullptr;
    QLineEdit* folderLine_ = nullptr;
    HistoryCombo* folderCombo_ = nullptr;
    QToolButton* browse_;
    QComboBox* pattern_;
    QLabel* preview_;
    QGroupBox* nameGroup_;
    QPlainTextEdit* help_;
};

}  // namespace pictavo::gui

#pragma once

#include "common/translate.h"
#include "common/ui_host.h"

#include <QWidget>

#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QRadioButton;

namespace pictavo::gui {

class HistoryCombo;

/// The two lines of hint under the exclude-words box of the folder and watch dialogs.
// "delmited", "matchs" as the original program spells them: existing catalogs translate this very text.
inline constexpr const char* ExcludeWordsHint =
    N_("use ; as multi words's delmited char, for example this;test\n"
       "supports wildcards (just * and ?), for example *_?_*.xls matchs test_2_sdsd.xls");

/// How the folder and watch dialogs differ in their source rows.
struct SourceSectionLook {
    /// The object name of the filter box.
    const char* filterName;
    int sourceMinimumWidth;
    /// A line under the exclude words that spells out their hint.
    bool hintLine = false;
};

/// The source half of "Add Sub-Folders" and of the watch dialog: the folder with its browse
/// button, the file filters, the exclude words and "Include Sub-folder:" ("No" checked at first).
class SourceSection : public QWidget {
    Q_OBJECT
public:
    SourceSection(FolderBrowser& folders, const SourceSectionLook& look, QWidget* dialog);

    /// A labelled row under the section's own, lined up with them.
    void addRow(const char* caption, QWidget* field);
    /// The filter list showing chosen: its entry when it has one, else as typed; the first entry
    /// when chosen is empty.
    void fillFilters(const std::vector<std::string>& filters, const std::string& chosen = {});
    /// The composed hint line again in the interface language.
    void retranslate();

    std::string sourcePath() const;
    std::string fileFilter() const;
    std::string excludeWords() const;
    bool includeSubFolders() const;
    void setValues(const std::string& sourcePath, const std::string& fileFilter, const std::string& excludeWords,
                   bool includeSubFolders);

    HistoryCombo* sourceBox() const { return source_; }
    HistoryCombo* filterBox() const { return filter_; }
    HistoryCombo* excludeBox() const { return exclude_; }
    QRadioButton* noSubFolders() const { return noSub_; }
    QRadioButton* yesSubFolders() const { return yesSub_; }

private:
    QGridLayout* grid_;
    /// The next free row: QGridLayout::rowCount() counts one row in an empty grid.
    int nextRow_ = 0;
    HistoryCombo* source_;
    HistoryCombo* filter_;
    HistoryCombo* exclude_;
    QLabel* hint_ = nullptr;
    QRadioButton* noSub_;
    QRadioButton* yesSub_;
};

}  // namespace pictavo::gui

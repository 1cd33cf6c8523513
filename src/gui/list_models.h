#pragma once

#include "jobs/manual_list.h"
#include "watch/watch_list.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pictavo::gui {

/// A column of a list view: its caption and width in pixels.
struct ListColumn {
    const char* caption;
    int width;
};

inline const std::vector<ListColumn>& manualColumns() {
    static const std::vector<ListColumn> columns = {
        {N_("Source File"), 180}, {N_("Convert to"), 180}, {N_("Sub-Folder"), 180},
        {N_("Type"), 80},         {N_("Size"), 80},        {N_("Modify Time"), 80}};
    return columns;
}

inline const std::vector<ListColumn>& watchColumns() {
    static const std::vector<ListColumn> columns = {
        {N_("Source Path"), 190}, {N_("Convert to"), 250},         {N_("File Filter"), 150},
        {N_("Sub-Folder"), 70},   {N_("Destination Format"), 100}, {N_("Status"), 128}};
    return columns;
}

/// A path as a list's first column shows it: the file or folder name first, then the folder that
/// holds it ("deck.pptx  —  /home/ann/Decks"); a path without a folder part as it stands.
std::string ShownPathText(const std::string& path);
/// The text on one line: each line break becomes "; ".
std::string OneLineText(const std::string& text);

/// A checked list as a table: the rows' display texts, the check mark in the first column. A tick
/// made in the view is the row's (a watch's reaches watcher.ini with the next save). Kept current
/// through the list's change notification. Serves the manual list and the watch list alike: each
/// has rows() with a check mark and displayColumns(), setChecked and changed.
class ListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    template <class List>
    ListTableModel(List& list, const std::vector<ListColumn>& columns, QObject* parent = nullptr)
        : ListTableModel(std::make_unique<Rows<List>>(list), columns, parent) {}
    ~ListTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Shows the captions and the rows' words again in the interface language now in force.
    void retranslate();
    /// A line added under the tooltip of a row's first column; an empty one adds nothing.
    std::function<std::string(std::size_t row)> toolTipNote;
    /// A cell's text as the list holds it, neither folded onto one line nor noted.
    static constexpr int WholeTextRole = Qt::UserRole + 1;

private:
    /// The list behind the table.
    struct RowSource {
        virtual ~RowSource() = default;
        virtual std::size_t size() const = 0;
        virtual bool checked(std::size_t row) const = 0;
        virtual std::vector<std::string> texts(std::size_t row) const = 0;
        virtual void setChecked(std::size_t row, bool on) = 0;
        virtual std::function<void(std::size_t)>& changed() = 0;
    };
    template <class List>
    struct Rows final : RowSource {
        explicit Rows(List& shown) : list(shown) {}
        std::size_t size() const override { return list.rows().size(); }
        bool checked(std::size_t row) const override { return list.rows()[row].checked; }
        std::vector<std::string> texts(std::size_t row) const override { return list.rows()[row].displayColumns(); }
        void setChecked(std::size_t row, bool on) override { list.setChecked(row, on); }
        std::function<void(std::size_t)>& changed() override { return list.changed; }
        List& list;
    };

    ListTableModel(std::unique_ptr<RowSource> rows, const std::vector<ListColumn>& columns, QObject* parent);
    void rowChanged(std::size_t index);

    std::unique_ptr<RowSource> rows_;
    const std::vector<ListColumn>& columns_;
};

}  // namespace pictavo::gui

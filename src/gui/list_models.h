#pragma once

#include "jobs/manual_list.h"
#include "watch/watch_list.h"

#include <QAbstractTableModel>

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

/// Shows the rows' texts with the check mark in the first column; a tick made in the view is the
/// row's. Kept current through the list's change notification.
class ManualListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ManualListModel(jobs::ManualList& list, QObject* parent = nullptr);
    ~ManualListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Shows the captions and the rows' words again in the interface language now in force.
    void retranslate();

private:
    void rowChanged(std::size_t index);

    jobs::ManualList& list_;
};

/// The watch list, kept current through the list's change notification.
class WatchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WatchListModel(watch::WatchList& list, QObject* parent = nullptr);
    ~WatchListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Shows the captions and the rows' words again in the interface language now in force.
    void retranslate();

private:
    void rowChanged(std::size_t index);

    watch::WatchList& list_;
};

}  // namespace pictavo::gui

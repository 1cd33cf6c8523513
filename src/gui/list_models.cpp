#include "gui/list_models.h"

#include "gui/qt_translate.h"
namespace pictavo::gui {

namespace {

QVariant header(const std::vector<ListColumn>& columns, int section, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(columns.size())) return {};
    return QTr(columns[static_cast<size_t>(section)].caption);
}

Qt::ItemFlags rowFlags(const QModelIndex& index) {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant cell(const std::vector<std::string>& columns, bool checked, const QModelIndex& index, int role) {
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        auto column = static_cast<size_t>(index.column());
        return column < columns.size() ? QString::fromStdString(columns[column]) : QVariant();
    }
    if (role == Qt::CheckStateRole && index.column() == 0) return checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

}  // namespace

ManualListModel::ManualListModel(jobs::ManualList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
    list_.changed = [this](std::size_t index) { rowChanged(index); };
}

ManualListModel::~ManualListModel() { list_.changed = nullptr; }

void ManualListModel::rowChanged(std::size_t index) {
    if (index >= list_.rows().size()) {
        beginResetModel();
        endResetModel();
        return;
    }
    int row = static_cast<int>(index);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
}

int ManualListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.rows().size());
}

int ManualListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(manualColumns().size());
}

QVariant ManualListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = list_.rows()[static_cast<size_t>(index.row())];
    return cell(row.displayColumns(), row.checked, index, role);
}

void ManualListModel::retranslate() {
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool ManualListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= rowCount()) return false;
    list_.setChecked(static_cast<size_t>(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ManualListModel::flags(const QModelIndex& index) const { return rowFlags(index); }

QVariant ManualListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header(manualColumns(), section, orientation, role);
}

WatchListModel::WatchListModel(watch::WatchList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
    list_.changed = [this](std::size_t index) { rowChanged(index); };
}

WatchListModel::~WatchListModel() { list_.changed = nullptr; }

void WatchListModel::rowChanged(std::size_t index) {
    if (index >= list_.size()) {
        beginResetModel();
        endResetModel();
        return;
    }
    int row = static_cast<int>(index);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
}

int WatchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int WatchListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(watchColumns().size());
}

QVariant WatchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = list_[static_cast<size_t>(index.row())];
    return cell(row.displayColumns(), row.checked, index, role);
}

void WatchListModel::retranslate() {
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool WatchListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= rowCount()) return false;
    // A tick in the list takes effect at once and reaches watcher.ini with the next save.
    list_.setChecked(static_cast<size_t>(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags WatchListModel::flags(const QModelIndex& index) const { return rowFlags(index); }

QVariant WatchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header(watchColumns(), section, orientation, role);
}

}  // namespace pictavo::gui

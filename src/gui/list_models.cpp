/*
 * Presents a checked list as a Qt table. A RowSource wraps the list, and the model asks it for row
 * counts, texts and check marks on each request rather than keeping copies. The constructor hooks
 * the list's changed callback: a known row is repainted, and an index past the end resets the
 * whole table. The destructor unhooks it. ShownPathText and OneLineText fit each cell onto one
 * line for display, while the tooltip and WholeTextRole return the text as the list holds it.
 */
#include "gui/list_models.h"

#include "common/paths.h"
#include "gui/qt_translate.h"

namespace pictavo::gui {

ListTableModel::ListTableModel(std::unique_ptr<RowSource> rows, const std::vector<ListColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), columns_(columns) {
    // The lambda captures this, so it has to be cleared before the model is destroyed, and the
    // destructor does that.
    rows_->changed() = [this](std::size_t index) { rowChanged(index); };
}

ListTableModel::~ListTableModel() { rows_->changed() = nullptr; }

void ListTableModel::rowChanged(std::size_t index) {
    // An index at or past size() names no current row, so no dataChanged range fits it; a reset
    // makes views read the row count and every cell again.
    if (index >= rows_->size()) {
        beginResetModel();
        endResetModel();
        return;
    }
    int row = static_cast<int>(index);
    // The change covers the whole row, from column 0 to columnCount() - 1.
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
}

// The path is split only after its trailing separators are dropped. When either the name or its
// folder comes out empty, the path is shown exactly as given.
std::string ShownPathText(const std::string& path) {
    const std::string whole = paths::withoutTrailingSeparator(path);
    const std::string name = paths::fileName(whole);
    const std::string folder = paths::withoutTrailingSeparator(paths::folderOf(whole));
    if (name.empty() || folder.empty()) return path;
    return name + "  \u2014  " + folder;
}

std::string OneLineText(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    // Example: "a\r\nb\nc" becomes "a; b; c". A CR LF pair, a lone CR and a lone LF each count as
    // one break, and a trailing break leaves a trailing "; ".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            line += text[i];
            continue;
        }
        // Steps over the LF of a CR LF pair, so the pair gives one separator rather than two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        // Masks are ";"-separated where the list shows them on one line.
        line += "; ";
    }
    return line;
}

int ListTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == WholeTextRole) {
        // texts() is built anew for the whole row on every call, so each cell request copies all
        // of the row's columns.
        const std::vector<std::string> texts = rows_->texts(row);
        auto column = static_cast<std::size_t>(index.column());
        // When a row gives fewer texts than the model has columns, the extra cells stay empty.
        if (column >= texts.size()) return {};
        // One line a row: the name before its folder, line breaks folded; the tooltip holds it all.
        if (role == WholeTextRole) return QString::fromStdString(texts[column]);
        if (role == Qt::ToolTipRole) {
            std::string text = texts[column];
            // The note goes only under the first column's tooltip, and only when a callback is set
            // and returns something.
            if (column == 0 && toolTipNote)
                if (std::string note = toolTipNote(row); !note.empty()) text += "\n" + note;
            return QString::fromStdString(text);
        }
        // The first column shows the name before its folder; every display cell has its line
        // breaks folded.
        return QString::fromStdString(OneLineText(column == 0 ? ShownPathText(texts[0]) : texts[column]));
    }
    // Check marks exist only in column 0 and mirror the row's checked field.
    if (role == Qt::CheckStateRole && index.column() == 0) return rows_->checked(row) ? Qt::Checked : Qt::Unchecked;
    return {};
}

void ListTableModel::retranslate() {
    // headerData translates its caption on every call, so announcing the change is enough for
    // views to show the new language.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // With no rows, index(0, 0) would be invalid, hence the guard.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool ListTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= rowCount()) return false;
    // Only Qt::Checked counts as on; any other value turns the row's tick off.
    rows_->setChecked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The cells are never editable; only the first column carries a check box.
    if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
    // The caption is translated on each call, which lets retranslate work with only a signal.
    return QTr(columns_[static_cast<std::size_t>(section)].caption);
}

}  // namespace pictavo::gui

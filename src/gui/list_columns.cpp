/*
 * Holds tree-view helpers for the file lists: settings for readable rows, a filter that keeps the
 * first column filling the width the others leave, saving and applying the other columns' widths,
 * and carrying the selection across a re-sort. SelectionAcrossSort records row numbers before a
 * sort. restore then needs the sort's order, where order[i] is the old row now shown at row i.
 */
#include "gui/list_columns.h"

#include <QHeaderView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>


namespace pictavo::gui {

namespace {

/// Narrower than this a stored width is a mistake, not a choice.
constexpr int SmallestColumn = 16;
/// The source column never gets narrower than this: where the others leave less, the list
/// scrolls sideways rather than cut every name to a few letters.
constexpr int NarrowestSourceColumn = 160;

/// Gives the first column the room the others leave, whenever the view or another column changes.
class SourceColumnFiller : public QObject {
public:
    // Parented to the view, so Qt deletes the filler together with the view.
    explicit SourceColumnFiller(QTreeView* view) : QObject(view), view_(view) {
        view->viewport()->installEventFilter(this);
        connect(view->header(), &QHeaderView::sectionResized, this, [this](int section) {
            // Section 0's own resizes are ignored, since fill itself makes them.
            if (section != 0) fill();
        });
        connect(view->header(), &QHeaderView::geometriesChanged, this, [this] { fill(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Viewport resizes include the window changing size and a scroll bar appearing. The base
        // result is returned, so the event still reaches the viewport.
        if (event->type() == QEvent::Resize) fill();
        return QObject::eventFilter(watched, event);
    }

private:
    void fill() {
        QHeaderView* header = view_->header();
        if (header->count() == 0) return;
        int others = 0;
        for (int section = 1; section < header->count(); ++section) others += header->sectionSize(section);
        // With a viewport 600 wide and the others taking 100 and 120, the source column gets 380.
        // With a viewport 300 wide, the 80 left is raised to 160 and the list scrolls sideways.
        const int room = std::max(NarrowestSourceColumn, view_->viewport()->width() - others);
        // Resizes only on a real change, which avoids needless header updates.
        if (header->sectionSize(0) != room) header->resizeSection(0, room);
    }

    QTreeView* view_;
};

}  // namespace

void MakeRowsReadable(QTreeView* view) {
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    // Uniform heights let the view skip measuring each row.
    view->setUniformRowHeights(true);
    QHeaderView* header = view->header();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Its own width follows the window, so it has no handle of its own to drag.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    new SourceColumnFiller(view);
}

std::vector<int> ColumnWidths(const QTreeView* view) {
    std::vector<int> widths;
    const QHeaderView* header = view->header();
    // All sections in header order, section 0 included.
    for (int section = 0; section < header->count(); ++section) widths.push_back(header->sectionSize(section));
    return widths;
}

void ApplyColumnWidths(QTreeView* view, const std::vector<int>& widths) {
    QHeaderView* header = view->header();
    // A stored list of another length, such as one from a different column set, is ignored whole.
    if (static_cast<int>(widths.size()) != header->count()) return;
    for (int section = 0; section < header->count(); ++section) {
        // Section 0 is skipped because the filler sets its width.
        if (section == 0) continue;
        int width = widths[static_cast<std::size_t>(section)];
        // A stored width below SmallestColumn leaves that section as it is.
        if (width >= SmallestColumn) header->resizeSection(section, width);
    }
}

SelectionAcrossSort::SelectionAcrossSort(QTreeView* view) : view_(view) {
    // Only row numbers are kept, so the object must be built before the model is reordered.
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) selected_.push_back(index.row());
    QModelIndex current = view->selectionModel()->currentIndex();
    if (current.isValid()) current_ = current.row();
}

void SelectionAcrossSort::restore(const std::vector<std::size_t>& order) const {
    QAbstractItemModel* model = view_->model();
    // -1 marks old rows that appear nowhere in order.
    std::vector<int> placeOf(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] < placeOf.size()) placeOf[order[i]] = static_cast<int>(i);
    auto newRow = [&](int before) {
        // With order {2,0,1}, old row 2 maps to 0, old row 0 to 1 and old row 1 to 2.
        return before >= 0 && static_cast<std::size_t>(before) < placeOf.size() ? placeOf[static_cast<std::size_t>(before)] : -1;
    };
    QItemSelection selection;
    for (int before : selected_) {
        int row = newRow(before);
        // Each row is selected across all its columns.
        if (row >= 0) selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    }
    QItemSelectionModel* selectionModel = view_->selectionModel();
    if (int row = current_ >= 0 ? newRow(current_) : -1; row >= 0)
        selectionModel->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolls to the first index in the restored selection, which follows the recorded order
    // rather than the topmost row.
    if (!selection.isEmpty()) view_->scrollTo(selection.indexes().first());
}

}  // namespace pictavo::gui

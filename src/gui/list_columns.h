#pragma once

#include <cstddef>
#include <vector>

class QTreeView;

namespace pictavo::gui {

/// Rows a person can read: one line each, a long text cut short with "…" (the tooltip holds it
/// whole), the first column taking the room the others leave so that it grows with the window
/// (never narrower than a name needs: the list scrolls sideways instead). The other columns stay
/// where the user drags them.
void MakeRowsReadable(QTreeView* view);

/// The widths of the view's columns, left to right.
std::vector<int> ColumnWidths(const QTreeView* view);
/// Gives the columns stored widths; the first follows the window and keeps its own. Widths of a
/// list with another number of columns, or below a few pixels, are passed over.
void ApplyColumnWidths(QTreeView* view, const std::vector<int>& widths);

/// The selected rows and the current row of a view, found again after the rows changed places.
class SelectionAcrossSort {
public:
    explicit SelectionAcrossSort(QTreeView* view);
    /// order[i] is the row that stood at order[i] before and now stands at i.
    void restore(const std::vector<std::size_t>& order) const;

private:
    QTreeView* view_;
    std::vector<int> selected_;
    int current_ = -1;
};

}  // namespace pictavo::gui

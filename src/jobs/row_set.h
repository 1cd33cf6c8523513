#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pictavo::jobs {

/// The rows a list command acts on, as the view's selection gives them: indices in any order.
using RowSet = std::vector<std::size_t>;

/// The rows in ascending order, each once.
inline RowSet OrderedRows(RowSet rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

/// "Select All": every row of a list of count rows.
inline RowSet AllRows(std::size_t count) {
    RowSet rows(count);
    for (std::size_t i = 0; i < count; ++i) rows[i] = i;
    return rows;
}

/// "Invert Selection": the rows of a list of count rows that are not in selected.
inline RowSet InvertedRows(const RowSet& selected, std::size_t count) {
    RowSet rows;
    for (std::size_t i = 0; i < count; ++i)
        if (std::find(selected.begin(), selected.end(), i) == selected.end()) rows.push_back(i);
    return rows;
}

}  // namespace pictavo::jobs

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

}  // namespace pictavo::jobs

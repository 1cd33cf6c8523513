/*
 * Lays its items out left to right and wraps them onto new lines when the width runs out.
 * setGeometry places items through arrange, while heightForWidth calls the same arrange only to
 * measure, so the height Qt asks for matches the layout it then gets. The layout owns its items
 * and deletes them in its destructor.
 */
#include "gui/flow_row.h"

#include <QWidget>

#include <algorithm>

namespace pictavo::gui {

FlowRow::FlowRow(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {}

FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowRow::takeAt(int index) {
    // An index out of range gives null, as QLayout expects of takeAt.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowRow::minimumSize() const {
    // As narrow as the widest item; the rest goes onto further lines.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowRow::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        // Hidden items take no room and add no spacing.
        if (item->isEmpty()) continue;
        // For example, items 50 and 70 wide with spacing 16 give 136 before margins.
        width += (width > 0 ? horizontalSpacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), lineHeight = 0;
    // Each line's items share its height, centred on it, so labels stay level with their fields.
    QList<QLayoutItem*> line;
    auto finishLine = [&] {
        if (place) {
            int left = area.x();
            for (QLayoutItem* item : line) {
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(QPoint(left, y + (lineHeight - size.height()) / 2), size));
                left += size.width() + horizontalSpacing_;
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // Wraps only when the line already holds an item, so an item wider than the area still
        // gets a line to itself. With the area from x 0 to 199, x at 150 and an item 60 wide, 210
        // > 200 starts a new line.
        if (!line.isEmpty() && x + size.width() > area.right() + 1) {
            finishLine();
            x = area.x();
            y += lineHeight + verticalSpacing_;
            lineHeight = 0;
        }
        line.append(item);
        // x includes the gap after each item, so the next item's test counts that gap.
        x += size.width() + horizontalSpacing_;
        lineHeight = std::max(lineHeight, size.height());
    }
    finishLine();
    const QMargins margins = contentsMargins();
    // Measured from rect's top, so the top margin is included; with no visible items the result is
    // the top and bottom margins alone.
    return y + lineHeight - rect.y() + margins.bottom();
}

}  // namespace pictavo::gui

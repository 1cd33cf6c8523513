#pragma once

#include <QLayout>
#include <QList>

namespace pictavo::gui {

/// Items side by side from the left, continued on a new line where the width runs out, so that a
/// row of options fits a narrow screen and long translations without cutting a caption.
class FlowRow : public QLayout {
public:
    explicit FlowRow(QWidget* parent = nullptr, int horizontalSpacing = 16, int verticalSpacing = 2);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    /// Places the items in rect (only measures when place is false); gives the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
    int horizontalSpacing_;
    int verticalSpacing_;
};

}  // namespace pictavo::gui

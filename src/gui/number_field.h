#pragma once

#include <QLineEdit>
#include <QSpinBox>

#include <climits>

namespace pictavo::gui {

/// A number field that reports every keystroke: an emptied field reads as emptyValue, and a typed
/// value outside [low, high] stands until the field loses the focus, then comes back into range.
class NumberField : public QSpinBox {
    Q_OBJECT
public:
    NumberField(int emptyValue, int low = INT_MIN, int high = INT_MAX, QWidget* parent = nullptr);

    void stepBy(int steps) override;
    QLineEdit* editor() const { return lineEdit(); }

signals:
    /// The value the field reads as now, after a keystroke, a step or setValue.
    void edited(int value);

private:
    void textTyped(const QString& text);
    void leave();

    int emptyValue_;
    int low_;
    int high_;
};

}  // namespace pictavo::gui

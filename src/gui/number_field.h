#pragma once

#include <QLineEdit>
#include <QSpinBox>

#include <climits>
#include <functional>

namespace pictavo::gui {

/// A number field that reports every keystroke: an emptied field reads as emptyValue, and a typed
/// value outside [low, high] stands until the field loses the focus, then comes back into range.
class NumberField : public QSpinBox {
    Q_OBJECT
public:
    NumberField(int emptyValue, int low = INT_MIN, int high = INT_MAX, QWidget* parent = nullptr);

    void stepBy(int steps) override;
    QLineEdit* editor() const { return lineEdit(); }

    /// From here on a value outside [low, high] is refused as it is typed: it does not count, the
    /// hint pops up beside the field, and leaving the field brings back the last value it took. A
    /// held value outside the new range is brought to the nearer bound. hint gives the text in the
    /// interface language of the moment; it is also the field's tooltip.
    void setLimits(int low, int high, std::function<QString()> hint);
    bool limited() const { return static_cast<bool>(hint_); }
    QString hint() const { return hint_ ? hint_() : QString(); }

signals:
    /// The value the field reads as now, after a keystroke, a step or setValue.
    void edited(int value);
    /// A typed value was refused.
    void refused(const QString& text);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    bool event(QEvent* event) override;

private:
    void textTyped(const QString& text);
    void leave();

    int emptyValue_;
    int low_;
    int high_;
    std::function<QString()> hint_;
};

}  // namespace pictavo::gui

#include "gui/number_field.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <algorithm>

namespace pictavo::gui {

NumberField::NumberField(int emptyValue, int low, int high, QWidget* parent)
    : QSpinBox(parent), emptyValue_(emptyValue), low_(low), high_(high) {
    // The field itself takes any number; the range applies when the focus leaves.
    setRange(INT_MIN, INT_MAX);
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, &NumberField::textTyped);
    connect(this, &QSpinBox::valueChanged, this, &NumberField::edited);
    connect(this, &QSpinBox::editingFinished, this, &NumberField::leave);
}

void NumberField::stepBy(int steps) {
    setValue(std::clamp(static_cast<long long>(value()) + steps, static_cast<long long>(low_),
                        static_cast<long long>(high_)));
}

void NumberField::setLimits(int low, int high, std::function<QString()> hint) {
    // A typed value counts already; as the field's value it is held against the new range.
    interpretText();
    low_ = low;
    high_ = high;
    hint_ = std::move(hint);
    // A typed value the range refuses is undone when the field is left, not brought to a bound.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setRange(low, high);
}

QValidator::State NumberField::validate(QString& input, int& pos) const {
    if (!limited()) return QSpinBox::validate(input, pos);
    // Any number may be typed, so that the hint can say why one out of range does not count.
    const QString digits = input.trimmed();
    if (digits.isEmpty() || digits == "-" || digits == "+") return QValidator::Intermediate;
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok) {
        // Digits beyond the integer range are still a number out of range.
        const bool allDigits = std::all_of(digits.begin() + (digits[0] == '-' || digits[0] == '+' ? 1 : 0),
                                           digits.end(), [](QChar c) { return c.isDigit(); });
        return allDigits ? QValidator::Intermediate : QValidator::Invalid;
    }
    return value >= low_ && value <= high_ ? QValidator::Acceptable : QValidator::Intermediate;
}

bool NumberField::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && limited()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint(), this);
        return true;
    }
    return QSpinBox::event(event);
}

void NumberField::textTyped(const QString& text) {
    QString digits = text.trimmed();
    bool ok = true;
    int value = digits.isEmpty() ? emptyValue_ : digits.toInt(&ok);
    if (limited() && (digits.isEmpty() || !ok || value < low_ || value > high_)) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), hint(), this);
        emit refused(text);
        return;
    }
    if (ok) emit edited(value);
}

void NumberField::leave() {
    if (limited()) {
        // The spin box has undone a refused text already; what counts is what the field shows,
        // also after a prefix of the refused text ("1000" of "10001") counted on the way.
        QToolTip::hideText();
        emit edited(value());
        return;
    }
    // A valid text has already become the value; an empty one has not.
    bool empty = cleanText().trimmed().isEmpty();
    int value = std::clamp(empty ? emptyValue_ : this->value(), low_, high_);
    if (value != this->value())
        setValue(value);
    else if (empty)
        lineEdit()->setText(QString::number(value));
}

}  // namespace pictavo::gui

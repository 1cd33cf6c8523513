#include "gui/number_field.h"

#include <QLineEdit>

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

void NumberField::textTyped(const QString& text) {
    QString digits = text.trimmed();
    bool ok = true;
    int value = digits.isEmpty() ? emptyValue_ : digits.toInt(&ok);
    if (ok) emit edited(value);
}

void NumberField::leave() {
    // A valid text has already become the value; an empty one has not.
    bool empty = cleanText().trimmed().isEmpty();
    int value = std::clamp(empty ? emptyValue_ : this->value(), low_, high_);
    if (value != this->value())
        setValue(value);
    else if (empty)
        lineEdit()->setText(QString::number(value));
}

}  // namespace pictavo::gui

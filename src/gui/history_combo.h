#pragma once

#include <QComboBox>

namespace pictavo::gui {

/// An editable drop-down list whose entries are the texts it held when it was entered, newest first.
class HistoryCombo : public QComboBox {
    Q_OBJECT
public:
    explicit HistoryCombo(QWidget* parent = nullptr);

    QString text() const { return currentText(); }
    void setText(const QString& text) { setEditText(text); }

protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace pictavo::gui

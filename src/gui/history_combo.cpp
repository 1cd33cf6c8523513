/*
 * Runs an editable combo box that keeps a history of its own texts. On each focus-in, the current
 * text is offered to RememberInHistory over a copy of the entries, and when that copy grows, the
 * text is inserted at the top.
 */
#include "gui/history_combo.h"

#include "jobs/destination_dialog.h"

#include <QLineEdit>

namespace pictavo::gui {

HistoryCombo::HistoryCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert stops Qt adding an entry on Enter, so focusInEvent is the only place entries are
    // added.
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
}

void HistoryCombo::focusInEvent(QFocusEvent* event) {
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
    const QString current = currentText();
    const size_t before = items.size();
    jobs::RememberInHistory(items, current.toStdString());
    // Only growth of the copy is acted on; the combo itself changes only by gaining the current
    // text as its first entry.
    if (items.size() != before) {
        insertItem(0, current);
        // Inserting an item can change what the edit box shows, so the text is set back.
        setEditText(current);
    }
    QComboBox::focusInEvent(event);
}

}  // namespace pictavo::gui

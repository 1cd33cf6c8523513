#pragma once

class QObject;
class QTabWidget;

namespace pictavo::gui {

/// Sets a text property of object ("text", "title", "toolTip", "statusTip", "windowTitle") to
/// msgid in the interface language, and remembers msgid so that RetranslateTree can set it again.
void setTr(QObject* object, const char* property, const char* msgid);

/// The same for the caption of one tab.
void setTrTab(QTabWidget* tabs, int index, const char* msgid);

/// setTr on a new object, for building widgets in one expression.
template <class T>
T* withTr(T* object, const char* property, const char* msgid) {
    setTr(object, property, msgid);
    return object;
}

/// Sets every remembered text of root and of all objects below it again, in the interface
/// language now in force. Texts set without setTr (paths, counts, user input) stay as they are.
void RetranslateTree(QObject* root);

}  // namespace pictavo::gui

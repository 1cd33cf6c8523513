/*
 * Keeps each translatable text's message identifier on the object itself, so that a change of
 * language can set the text again. setTr and setTrTab store the identifier and set the translated
 * text at once. RetranslateTree later translates every stored identifier of an object and of all
 * its descendants. Tab captions are kept in one string list per tab widget, indexed by tab
 * position.
 */
#include "gui/translatable.h"

#include "gui/qt_translate.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTabWidget>
#include <QVariant>

namespace pictavo::gui {

namespace {

// The message identifier of a property lives beside it as a dynamic property of this prefix.
constexpr char Prefix[] = "trMsgid:";
constexpr char TabsProperty[] = "trMsgidTabs";

void retranslateOne(QObject* object) {
    for (const QByteArray& name : object->dynamicPropertyNames()) {
        if (!name.startsWith(Prefix)) continue;
        const QByteArray msgid = object->property(name.constData()).toByteArray();
        // The target property is the dynamic name without its prefix, so "trMsgid:text" sets
        // "text"; sizeof Prefix counts the closing nul, hence the minus one.
        object->setProperty(name.mid(sizeof Prefix - 1).constData(), QTr(msgid.constData()));
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        const QStringList msgids = tabs->property(TabsProperty).toStringList();
        // Entries past the current tab count are skipped, and empty entries mark tabs that were
        // never given a msgid.
        for (int i = 0; i < msgids.size() && i < tabs->count(); ++i)
            if (!msgids[i].isEmpty()) tabs->setTabText(i, QTr(msgids[i].toUtf8().constData()));
    }
}

}  // namespace

void setTr(QObject* object, const char* property, const char* msgid) {
    object->setProperty((QByteArray(Prefix) + property).constData(), QByteArray(msgid));
    object->setProperty(property, QTr(msgid));
}

void setTrTab(QTabWidget* tabs, int index, const char* msgid) {
    // Pads the list with empty strings, so that tab 3 can be captioned before tabs 0 to 2.
    QStringList msgids = tabs->property(TabsProperty).toStringList();
    while (msgids.size() <= index) msgids.append(QString());
    msgids[index] = QString::fromUtf8(msgid);
    tabs->setProperty(TabsProperty, msgids);
    tabs->setTabText(index, QTr(msgid));
}

void RetranslateTree(QObject* root) {
    retranslateOne(root);
    for (QObject* child : root->findChildren<QObject*>()) retranslateOne(child);
}

}  // namespace pictavo::gui

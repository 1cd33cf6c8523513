#include "gui/stop_watcher.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolBar>
#include <QWidget>

namespace pictavo::gui {

StopWatcher::Installed::Installed(StopWatcher& watcher) : watcher_(watcher) {
    QApplication::instance()->installEventFilter(&watcher_);
}

StopWatcher::Installed::~Installed() { QApplication::instance()->removeEventFilter(&watcher_); }

bool StopWatcher::passes(const QWidget& widget) const {
    // Boxes, open menus and every other window of the program act as usual.
    if (widget.window() != &window_) return true;
    // So do the bars that hold the commands (their greyed ones do nothing) and the page tabs.
    for (const QWidget* w = &widget; w; w = w->parentWidget())
        if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QToolBar*>(w) || qobject_cast<const QTabBar*>(w))
            return true;
    return false;
}

bool StopWatcher::eventFilter(QObject* target, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    // Qt hands a press to the window object first and then to the widget under the mouse; only the
    // widget says where the press landed.
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget || passes(*widget)) return false;
    batch_.stopRequested = true;
    return true;
}

}  // namespace pictavo::gui

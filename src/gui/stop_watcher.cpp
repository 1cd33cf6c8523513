#include "gui/stop_watcher.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace pictavo::gui {

StopWatcher::Installed::Installed(StopWatcher& watcher) : watcher_(watcher) {
    QApplication::instance()->installEventFilter(&watcher_);
}

StopWatcher::Installed::~Installed() { QApplication::instance()->removeEventFilter(&watcher_); }

bool StopWatcher::eventFilter(QObject* target, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        auto* widget = qobject_cast<QWidget*>(target);
        if (widget && (widget == modal || modal->isAncestorOf(widget))) return false;
    }
    batch_.stopRequested = true;
    return true;
}

}  // namespace pictavo::gui

/*
 * Routes the job seams to Qt: pending events are processed only on receiver_'s thread, and posted
 * tasks are queued to run there.
 */
#include "gui/qt_event_pump.h"

#include <QCoreApplication>
#include <QThread>

namespace pictavo::gui {

QtEventPump::QtEventPump() = default;

void QtEventPump::processPendingMessages() {
    if (QThread::currentThread() != receiver_.thread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::post(std::function<void()> task) {
    QMetaObject::invokeMethod(&receiver_, std::move(task), Qt::QueuedConnection);
}

}  // namespace pictavo::gui

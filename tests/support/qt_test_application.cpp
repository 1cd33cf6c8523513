#include "support/qt_test_application.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace pictavo::test {

QApplication& qtTestApplication() {
    // Never destroyed: Qt's own statics (the test input devices) are gone by the time a static
    // application would be, and tearing it down after them crashes at exit.
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "pictavo-test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

void answerNextDialog(std::function<void(QDialog&)> answer) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (dialog) answer(*dialog);
    });
    timer->start(10);
}

bool processEventsUntil(const std::function<bool()>& done, int boundMs) {
    // A real event loop, so that idle work (run when the loop is about to wait) gets its turn.
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > boundMs) loop.quit();
    });
    poll.start(10);
    if (!done()) loop.exec();
    return done();
}

}  // namespace pictavo::test

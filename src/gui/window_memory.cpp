#include "gui/window_memory.h"

#include "gui/list_columns.h"
#include "gui/main_window.h"
#include "shell/settings.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <exception>

namespace pictavo::gui {

namespace {

QSplitter* splitter(const MainWindow& window, const char* name) { return window.findChild<QSplitter*>(name); }

std::vector<int> sizesOf(const QSplitter* splitter) {
    if (!splitter) return {};
    const QList<int> sizes = splitter->sizes();
    return {sizes.begin(), sizes.end()};
}

void applySizes(QSplitter* splitter, const std::vector<int>& sizes) {
    if (!splitter || static_cast<int>(sizes.size()) != splitter->count()) return;
    // All parts folded away would leave the page empty; such sizes are not the user's.
    if (std::all_of(sizes.begin(), sizes.end(), [](int size) { return size <= 0; })) return;
    splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

/// The screen whose free area holds most of the rectangle; null when none shows enough of it to grab.
QScreen* screenShowing(const QRect& place) {
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QApplication::screens()) {
        QRect common = screen->availableGeometry().intersected(place);
        long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    // A sliver at the edge of a screen that has gone is no place to find a window.
    return bestArea >= 100LL * 50 ? best : nullptr;
}

/// What the window manager's frame adds around the window: known once the window was shown, else
/// an estimate from the style's title bar, so that a window sized to a small screen keeps its
/// title bar on it.
QMargins frameAround(const QWidget& window) {
    const QRect frame = window.frameGeometry(), inner = window.geometry();
    if (window.testAttribute(Qt::WA_WState_Created) && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {4, title + 4, 4, 4};
}

/// The largest client size that fits the screen's free area with the frame around it.
QSize roomOn(const QScreen& screen, const QWidget& window) {
    return screen.availableGeometry().marginsRemoved(frameAround(window)).size();
}

}  // namespace

WindowMemory::WindowMemory(MainWindow& window, shell::Settings& settings)
    : QObject(&window), window_(window), settings_(settings) {
    window.installEventFilter(this);
}

bool WindowMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show) shown_ = true;
    return QObject::eventFilter(watched, event);
}

shell::WindowState WindowMemory::capture(const MainWindow& window) {
    shell::WindowState state;
    const bool maximized = window.isMaximized();
    const QRect place = maximized ? window.normalGeometry() : window.geometry();
    state.left = place.x();
    state.top = place.y();
    state.width = place.width();
    state.height = place.height();
    state.maximized = maximized;
    state.manualSplitter = sizesOf(splitter(window, "SplitterManual"));
    state.watchSplitter = sizesOf(splitter(window, "SplitterWatch"));
    state.manualColumns = ColumnWidths(window.manualView());
    state.watchColumns = ColumnWidths(window.watchView());
    return state;
}

bool WindowMemory::apply(MainWindow& window, const shell::WindowState& state) {
    ApplyColumnWidths(window.manualView(), state.manualColumns);
    ApplyColumnWidths(window.watchView(), state.watchColumns);
    applySizes(splitter(window, "SplitterManual"), state.manualSplitter);
    applySizes(splitter(window, "SplitterWatch"), state.watchSplitter);
    if (!state.hasPlace()) return false;
    QRect place(state.left, state.top, state.width, state.height);
    QScreen* screen = screenShowing(place);
    if (!screen) return false;
    // A screen smaller than the last one gets the window at its size, inside it.
    const QRect area = screen->availableGeometry().marginsRemoved(frameAround(window));
    place.setSize(place.size().boundedTo(roomOn(*screen, window)).expandedTo(window.minimumSizeHint()));
    place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width() + 1)));
    place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height() + 1)));
    window.setGeometry(place);
    if (state.maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

void WindowMemory::restore() {
    if (apply(window_, shell::ReadWindowState(settings_.file()))) return;
    // The designed size where the screen has room for it.
    if (QScreen* screen = window_.screen() ? window_.screen() : QApplication::primaryScreen())
        window_.resize(window_.size().boundedTo(roomOn(*screen, window_)).expandedTo(window_.minimumSizeHint()));
    window_.centreOnScreen();
}

void WindowMemory::store() {
    shell::WindowState state = capture(window_);
    if (!shown_) {
        // Never on screen (started behind the tray): its place is the one it was given, not a choice.
        const shell::WindowState stored = shell::ReadWindowState(settings_.file());
        state.left = stored.left;
        state.top = stored.top;
        state.width = stored.width;
        state.height = stored.height;
        state.maximized = stored.maximized;
    }
    try {
        shell::WriteWindowState(settings_.file(), state);
    } catch (const std::exception&) {
        // A read-only state folder: the next start shows the window as this one began.
    }
}

}  // namespace pictavo::gui

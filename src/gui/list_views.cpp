/*
 * Lets the manual list take files and folders dragged in from outside. On entering, moving and
 * dropping, only local-file URLs are kept, and a drag carrying none is refused. An accepted drop
 * passes its paths on through pathsDropped once the event has returned.
 */
#include "gui/list_views.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace pictavo::gui {

namespace {

std::vector<std::string> localPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    // Missing mime data or no URLs gives an empty list, which every handler treats as a refusal.
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace

ManualListView::ManualListView(QWidget* parent) : QTreeView(parent) {
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // DropOnly: the view accepts drops but never starts a drag of its own rows.
    setDragDropMode(QAbstractItemView::DropOnly);
}

void ManualListView::dragEnterEvent(QDragEnterEvent* event) {
    if (localPaths(event->mimeData()).empty()) return event->ignore();
    event->acceptProposedAction();
}

void ManualListView::dragMoveEvent(QDragMoveEvent* event) {
    if (localPaths(event->mimeData()).empty()) return event->ignore();
    event->acceptProposedAction();
}

void ManualListView::dropEvent(QDropEvent* event) {
    auto paths = localPaths(event->mimeData());
    if (paths.empty()) return event->ignore();
    event->acceptProposedAction();
    // The questions of a drop come after it, so the file manager is not held while they are open.
    QTimer::singleShot(0, this, [this, paths] { emit pathsDropped(paths); });
}

}  // namespace pictavo::gui

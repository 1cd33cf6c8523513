#pragma once

#include <QTreeView>

#include <string>
#include <vector>

namespace pictavo::gui {

/// The manual list's view: files and folders dropped from a file manager are handed on as paths.
class ManualListView : public QTreeView {
    Q_OBJECT
public:
    explicit ManualListView(QWidget* parent = nullptr);

signals:
    void pathsDropped(const std::vector<std::string>& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace pictavo::gui

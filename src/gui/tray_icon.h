#pragma once

#include "watch/watch_runtime.h"

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace pictavo::gui {

/// The notification-area icon: its hint, its animation while a watch converts, and its menu.
/// Where the desktop has no tray, nothing is shown and the window minimises as usual.
class TrayIcon : public QObject, public watch::WatchTray {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> restore;
        std::function<void()> minimize;
        std::function<void()> addWatch;
        std::function<void()> exit;
    };

    explicit TrayIcon(Commands commands, QObject* parent = nullptr);
    ~TrayIcon() override;

    /// True when the desktop has a tray to hide the window behind.
    static bool available();
    void activate();

    void setHint(const std::string& hint) override;
    void setAnimated(bool animated) override;
    void showStoppedImage() override;

    QString hint() const;
    bool animated() const { return animation_.isActive(); }
    QMenu* menu() const { return menu_; }

private:
    void nextFrame();

    Commands commands_;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    std::vector<QIcon> frames_;
    std::size_t frame_ = 0;
    QTimer animation_;
};

}  // namespace pictavo::gui

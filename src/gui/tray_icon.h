#pragma once

#include "gui/tray_view.h"
#include "watch/watch_runtime.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace pictavo::gui {

/// The notification-area icon's behaviour: its looks as the watches set them, its clicks and its
/// menu "PopupMenuWatch". Where the desktop has no tray nothing is shown, and the window is never
/// hidden behind it.
class TrayIcon : public QObject, public watch::WatchTray {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> restore;
        std::function<void()> minimize;
        std::function<void()> addWatch;
        std::function<void()> exit;
    };

    /// One frame at a time, at most four a second, so the icon never flickers.
    static constexpr std::chrono::milliseconds FrameInterval{250};

    TrayIcon(TrayView& view, Commands commands, QObject* parent = nullptr);
    ~TrayIcon() override;

    /// True when there is a tray to hide the window behind.
    bool available() const { return view_.available(); }
    void activate();

    /// The menu's items in the interface language now in force.
    void retranslate();
    void setHint(const std::string& hint) override;
    void setAnimated(bool animated) override;
    void showStoppedImage() override;

    QString hint() const { return view_.toolTip(); }
    bool animated() const { return animation_.isActive(); }
    QMenu* menu() const { return menu_.get(); }
    /// Adds a menu item that is never shown but keeps the check mark of item and, triggered,
    /// does what item does.
    void addHiddenMirror(const QString& name, const QString& caption, QAction* item);
    /// Adds the never-shown separator among the hidden items.
    void addHiddenSeparator();

private:
    void nextFrame();

    TrayView& view_;
    Commands commands_;
    std::unique_ptr<QMenu> menu_;
    int frame_ = 0;
    QTimer animation_;
};

}  // namespace pictavo::gui

#pragma once

#include "gui/tray_view.h"
#include "watch/watch_runtime.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;

namespace pictavo::gui {

/// The notification-area icon's behaviour: its looks as the watches set them, its clicks and its
/// menu "PopupMenuWatch", and the failed watch conversions. Where the desktop has no tray yet,
/// the icon is shown once one appears (a panel that starts after the program); until then the
/// window is never hidden behind it.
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
    /// How often a desktop without a tray is asked again whether it has one now.
    static constexpr std::chrono::milliseconds TrayPollInterval{3000};
    /// At most one notification of a failed conversion in this time.
    static constexpr std::chrono::seconds FailureNoticeInterval{60};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    TrayIcon(TrayView& view, Commands commands, QObject* parent = nullptr);
    ~TrayIcon() override;

    /// True when there is a tray to hide the window behind.
    bool available() const { return view_.available(); }
    /// Shows the icon, now or as soon as a tray appears.
    void activate();
    /// True once the icon is in a tray.
    bool shown() const { return shown_; }
    /// The tray poll's step: shows the icon when a tray has appeared since.
    void checkForTray();
    bool waitingForTray() const { return trayPoll_.isActive(); }

    /// A watched file failed: counted in the hint and, at most once a FailureNoticeInterval,
    /// named in a notification.
    void conversionFailed(const std::string& path);
    /// The window was shown: the failures were seen.
    void windowShown();
    int failuresUnseen() const { return failures_; }
    /// For tests: the time the notifications are spaced by.
    void setClock(Clock clock) { now_ = std::move(clock); }

    /// The menu's items in the interface language now in force.
    void retranslate();
    void setHint(const std::string& hint) override;
    void setAnimated(bool animated) override;
    void showStoppedImage() override;

    QString hint() const { return view_.toolTip(); }
    bool animated() const { return animation_.isActive(); }
    QMenu* menu() const { return menu_.get(); }

signals:
    /// The icon has appeared in a tray.
    void iconShown();

public:
    /// Adds a menu item that is never shown but keeps the check mark of item and, triggered,
    /// does what item does.
    void addHiddenMirror(const QString& name, const QString& caption, QAction* item);
    /// Adds the never-shown separator among the hidden items.
    void addHiddenSeparator();

private:
    void nextFrame();
    void showIcon();
    /// The hint as the watches set it, with the unseen failures under it.
    void showHint();

    TrayView& view_;
    Commands commands_;
    std::unique_ptr<QMenu> menu_;
    int frame_ = 0;
    QTimer animation_;
    QTimer trayPoll_;
    bool shown_ = false;
    std::string hint_;
    int failures_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastNotice_;
    Clock now_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace pictavo::gui

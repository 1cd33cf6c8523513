#pragma once

#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;

namespace pictavo::gui {

/// The pictures of the tray icon: the program's own, the stopped image, the animation frames.
enum class TrayPicture { Idle, Stopped, Frame1, Frame2, Frame3, Frame4 };
inline constexpr int TrayFrameCount = 4;

/// A notification-area icon as the tray logic drives it: QSystemTrayIcon on a desktop, a
/// recording fake in tests (which cannot have a tray host).
class TrayView {
public:
    virtual ~TrayView() = default;
    /// False where the desktop has no tray: nothing may then be hidden behind the icon.
    virtual bool available() const = 0;
    virtual void show() = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual QString toolTip() const = 0;
    virtual void setPicture(TrayPicture picture) = 0;
    virtual void setMenu(QMenu* menu) = 0;
    /// A desktop notification from the icon.
    virtual void showMessage(const QString& title, const QString& text) = 0;
    /// Called with the reason of every click on the icon.
    virtual void onActivated(std::function<void(QSystemTrayIcon::ActivationReason)> handler) = 0;
};

/// The real icon; its pictures are compiled into the program.
std::unique_ptr<TrayView> makeSystemTrayView();

/// The program's icon at every size the program carries.
QIcon programIcon();

}  // namespace pictavo::gui

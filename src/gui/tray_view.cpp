/*
 * Supplies the real TrayView: a QSystemTrayIcon whose six pictures come from PNGs compiled in as
 * Qt resources. The pictures are loaded once at construction and picked by their TrayPicture
 * value. The program's own icon comes from the same resource.
 */
#include "gui/tray_view.h"

#include <QIcon>
#include <QObject>

#include <array>

// Outside any namespace, as the resource's own functions are; the call keeps it in the program.
static void initTrayIcons() { Q_INIT_RESOURCE(tray_icons); }

namespace pictavo::gui {

namespace {

QIcon resourceIcon(const QString& name) {
    // Called on every lookup, so the resource is registered before the first file is read.
    initTrayIcons();
    QIcon icon;
    // Each picture is one QIcon holding four sizes; "tray-frame1" reads
    // ":/pictavo/tray-frame1-16.png" through "-64.png".
    for (int size : {16, 22, 32, 64}) icon.addFile(QString(":/pictavo/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return icon;
}

class SystemTrayView : public TrayView {
public:
    SystemTrayView()
        : pictures_{resourceIcon("pictavo"),     resourceIcon("tray-stopped"), resourceIcon("tray-frame1"),
                    resourceIcon("tray-frame2"), resourceIcon("tray-frame3"),  resourceIcon("tray-frame4")} {
        icon_.setIcon(pictures_[0]);
    }

    bool available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show() override { icon_.show(); }
    void setToolTip(const QString& text) override { icon_.setToolTip(text); }
    QString toolTip() const override { return icon_.toolTip(); }
    void setPicture(TrayPicture picture) override { icon_.setIcon(pictures_[static_cast<std::size_t>(picture)]); }
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void showMessage(const QString& title, const QString& text) override {
        icon_.showMessage(title, text, QSystemTrayIcon::Warning);
    }
    void onActivated(std::function<void(QSystemTrayIcon::ActivationReason)> handler) override {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_, std::move(handler));
    }

private:
    // Indexed by the TrayPicture value, so the constructor's order must follow the enum: Idle,
    // Stopped, then the four frames.
    std::array<QIcon, 2 + TrayFrameCount> pictures_;
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayView> makeSystemTrayView() { return std::make_unique<SystemTrayView>(); }

QIcon programIcon() { return resourceIcon("pictavo"); }

}  // namespace pictavo::gui

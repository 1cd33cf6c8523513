#include "gui/tray_icon.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace pictavo::gui {

TrayIcon::TrayIcon(Commands commands, QObject* parent)
    : QObject(parent), commands_(std::move(commands)), icon_(new QSystemTrayIcon(this)), menu_(new QMenu) {
    QStyle* style = QApplication::style();
    frames_ = {style->standardIcon(QStyle::SP_ComputerIcon), style->standardIcon(QStyle::SP_BrowserReload),
               style->standardIcon(QStyle::SP_DriveHDIcon)};
    icon_->setIcon(frames_[0]);
    menu_->setObjectName("PopupMenuWatch");
    connect(menu_->addAction("Restore"), &QAction::triggered, this, [this] { commands_.restore(); });
    connect(menu_->addAction("Minimize"), &QAction::triggered, this, [this] { commands_.minimize(); });
    menu_->addSeparator();
    connect(menu_->addAction("Add Watch"), &QAction::triggered, this, [this] { commands_.addWatch(); });
    menu_->addSeparator();
    connect(menu_->addAction("Exit"), &QAction::triggered, this, [this] { commands_.exit(); });
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) commands_.restore();
    });
    connect(&animation_, &QTimer::timeout, this, &TrayIcon::nextFrame);
    animation_.setInterval(300);
}

TrayIcon::~TrayIcon() { delete menu_; }

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::activate() {
    if (available()) icon_->show();
}

void TrayIcon::setHint(const std::string& hint) { icon_->setToolTip(QString::fromStdString(hint)); }

QString TrayIcon::hint() const { return icon_->toolTip(); }

void TrayIcon::setAnimated(bool animated) {
    if (animated == animation_.isActive()) return;
    if (animated) {
        animation_.start();
    } else {
        animation_.stop();
        frame_ = 0;
        icon_->setIcon(frames_[0]);
    }
}

void TrayIcon::showStoppedImage() {
    animation_.stop();
    icon_->setIcon(frames_[1]);
}

void TrayIcon::nextFrame() {
    frame_ = (frame_ + 1) % frames_.size();
    icon_->setIcon(frames_[frame_]);
}

}  // namespace pictavo::gui

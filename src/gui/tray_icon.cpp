/*
 * Drives the notification-area icon through a TrayView. The constructor builds the menu and wires
 * the clicks and the timers. activate shows the icon at once, or polls until a tray exists. The
 * watch runtime sets the hint, the animation and the stopped picture through the WatchTray
 * overrides. Failed conversions are counted into the tooltip until windowShown clears them, and
 * notifications are spaced by FailureNoticeInterval on the replaceable clock.
 */
#include "gui/tray_icon.h"

#include "common/translate.h"
#include "common/version.h"
#include "gui/translatable.h"

#include <QAction>
#include <QMenu>

namespace pictavo::gui {

TrayIcon::TrayIcon(TrayView& view, Commands commands, QObject* parent)
    : QObject(parent), view_(view), commands_(std::move(commands)), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName("PopupMenuWatch");
    auto item = [this](const char* name, const char* caption, std::function<void()>& command) {
        QAction* action = withTr(menu_->addAction(QString()), "text", caption);
        action->setObjectName(name);
        // The lambda holds a reference to the commands_ member, not a copy, so it calls whatever
        // that member holds at the moment the item is triggered.
        connect(action, &QAction::triggered, this, [&command] { command(); });
    };
    item("Restore1", N_("Restore"), commands_.restore);
    item("Minimize1", N_("Minimize"), commands_.minimize);
    menu_->addSeparator();
    item("AddWatch2", N_("Add Watch"), commands_.addWatch);
    menu_->addSeparator();
    item("Exit2", N_("Exit"), commands_.exit);
    view_.setMenu(menu_.get());
    view_.setPicture(TrayPicture::Idle);
    // The right button opens the menu by itself; the left and middle buttons restore.
    view_.onActivated([this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) commands_.restore();
    });
    animation_.setInterval(FrameInterval);
    connect(&animation_, &QTimer::timeout, this, &TrayIcon::nextFrame);
    trayPoll_.setInterval(TrayPollInterval);
    connect(&trayPoll_, &QTimer::timeout, this, &TrayIcon::checkForTray);
}

// Detaches the menu so that the view, which is held by reference and not owned here, keeps no
// pointer to the menu destroyed with menu_.
TrayIcon::~TrayIcon() { view_.setMenu(nullptr); }

void TrayIcon::activate() {
    if (shown_) return;
    // The panel often starts after a program that runs at log-in.
    if (view_.available()) showIcon();
    else trayPoll_.start();
}

void TrayIcon::checkForTray() {
    if (shown_ || !view_.available()) return;
    trayPoll_.stop();
    showIcon();
}

void TrayIcon::showIcon() {
    view_.show();
    shown_ = true;
    emit iconShown();
}

void TrayIcon::conversionFailed(const std::string& path) {
    ++failures_;
    showHint();
    // Failures that come before the icon is shown still count in the tooltip but raise no
    // notification. lastNotice_ stays unset then, so the first failure after showing always
    // notifies.
    if (!shown_) return;
    const auto now = now_();
    // Example: after a notice at 0 s, a failure at 45 s gets no notice; one at 61 s does and
    // becomes the new reference time.
    if (lastNotice_ && now - *lastNotice_ < FailureNoticeInterval) return;
    lastNotice_ = now;
    view_.showMessage(ProgramName, QString::fromStdString(common::fillText(common::Tr("Could not convert %s"), {path})));
}

void TrayIcon::windowShown() {
    if (failures_ == 0) return;
    failures_ = 0;
    showHint();
}

void TrayIcon::showHint() {
    std::string text = hint_;
    if (failures_ > 0) {
        if (!text.empty()) text += "\n";
        text += common::fillText(common::Tr("Failed conversions since the window was last shown: %s"),
                                 {std::to_string(failures_)});
    }
    view_.setToolTip(QString::fromStdString(text));
}

void TrayIcon::retranslate() { RetranslateTree(menu_.get()); }

void TrayIcon::setHint(const std::string& hint) {
    hint_ = hint;
    showHint();
}

void TrayIcon::setAnimated(bool animated) {
    if (animated == animation_.isActive()) return;
    if (animated) {
        frame_ = 0;
        view_.setPicture(TrayPicture::Frame1);
        animation_.start();
    } else {
        animation_.stop();
        view_.setPicture(TrayPicture::Idle);
    }
}

void TrayIcon::showStoppedImage() {
    animation_.stop();
    view_.setPicture(TrayPicture::Stopped);
}

void TrayIcon::nextFrame() {
    // Cycles 0, 1, 2, 3, 0; the enum order makes Frame1 plus frame_ the matching picture, e.g.
    // frame_ 2 gives Frame3.
    frame_ = (frame_ + 1) % TrayFrameCount;
    view_.setPicture(static_cast<TrayPicture>(static_cast<int>(TrayPicture::Frame1) + frame_));
}

void TrayIcon::addHiddenMirror(const QString& name, const QString& caption, QAction* item) {
    QAction* mirror = menu_->addAction(caption);  // never shown, so never translated
    mirror->setObjectName(name);
    mirror->setVisible(false);
    mirror->setCheckable(item->isCheckable());
    mirror->setChecked(item->isChecked());
    // The mirror's check mark follows the item, and triggering the mirror triggers the item, whose
    // toggled signal then updates the mirror.
    connect(item, &QAction::toggled, mirror, &QAction::setChecked);
    connect(mirror, &QAction::triggered, item, [item] { item->trigger(); });
}

void TrayIcon::addHiddenSeparator() { menu_->addSeparator()->setVisible(false); }

}  // namespace pictavo::gui

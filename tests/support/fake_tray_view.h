/*
 * Stands in for the tray icon. Each setter stores or appends what it is given and show counts its
 * calls. A test drives clicks through the handler the program registered.
 */
#pragma once

// A tray icon without a tray host: it records what the program shows and clicks on demand.

#include "gui/tray_view.h"

#include <QMenu>

#include <functional>
#include <string>
#include <vector>

namespace pictavo::test {

class FakeTrayView : public gui::TrayView {
public:
    // Tests set hasTray to false to act as a desktop without a tray.
    bool available() const override { return hasTray; }
    void show() override { ++shown; }
    void setToolTip(const QString& text) override { tip = text; }
    QString toolTip() const override { return tip; }
    void setPicture(gui::TrayPicture picture) override { pictures.push_back(picture); }
    void setMenu(QMenu* m) override { menu = m; }
    void showMessage(const QString& title, const QString& text) override { messages.push_back((title + ": " + text).toStdString()); }
    void onActivated(std::function<void(QSystemTrayIcon::ActivationReason)> handler) override {
        activated = std::move(handler);
    }

    // Needs a handler set through onActivated first; an empty std::function throws
    // bad_function_call.
    void click(QSystemTrayIcon::ActivationReason reason) { activated(reason); }
    // Returns the most recently set picture; at least one setPicture must have happened.
    gui::TrayPicture picture() const { return pictures.back(); }

    bool hasTray = true;
    int shown = 0;
    QString tip;
    std::vector<gui::TrayPicture> pictures;
    // Stored as given; the fake never deletes it.
    QMenu* menu = nullptr;
    /// The notifications, as "title: text".
    std::vector<std::string> messages;
    std::function<void(QSystemTrayIcon::ActivationReason)> activated;
};

}  // namespace pictavo::test

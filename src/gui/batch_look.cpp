/*
 * Gives the main window its look while a batch runs, for as long as a BatchLook lives. The
 * constructor turns Convert into Stop and greys the list commands, both option panels, the Option
 * menu and flag items. disable records only the items it greyed, in guarded pointers so that
 * deleted ones become null. end enables exactly those items again, turns Stop back into Convert
 * and enables it. The destructor calls end, and end acts only once.
 */
#include "gui/batch_look.h"

#include "gui/image_options_panel.h"
#include "gui/main_window.h"
#include "gui/translatable.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

namespace pictavo::gui {

namespace {

/// The hint of the tool button while it stops.
constexpr const char* StopHint = N_("Stop converting after the file under way");
// The hint that showConvert puts back on the buttons when the batch ends.
constexpr const char* ConvertHint = N_("Batch convert the files in list");

// Walks into submenus recursively and skips separators, passing every other item to disable.
void disableMenu(QMenu* menu, const std::function<void(QObject*)>& disable) {
    for (QAction* item : menu->actions()) {
        if (item->menu()) disableMenu(item->menu(), disable);
        else if (!item->isSeparator()) disable(item);
    }
}

}  // namespace

BatchLook::BatchLook(MainWindow& window) : window_(window) {
    showConvert(true);
    // What changes the list, in the menus, on both tool bars and behind their shortcuts.
    for (const char* name : {"AddFiles1", "AddFolders1", "Check1", "Uncheck1", "Delete1"}) {
        disable(window_.action(name));
        for (QAction* copy : window_.findChildren<QAction*>(QString("ToolButton") + name)) disable(copy);
    }
    // The options: the format, the picture options and every item of the Option menu.
    disable(window_.formatPanel());
    disable(window_.imagePanel());
    // The Option menu is taken as the parent of the language menu; if that parent is not a QMenu,
    // no menu item is greyed here.
    if (auto* option = qobject_cast<QMenu*>(window_.languageMenu()->parent()))
        disableMenu(option, [this](QObject* item) { disable(item); });
    // Every action carrying a "flag" property is greyed as well.
    for (QAction* item : window_.findChildren<QAction*>())
        if (item->property("flag").isValid()) disable(item);
}

BatchLook::~BatchLook() { end(); }

void BatchLook::end() {
    // Repeated calls, such as the destructor's after an explicit end, change nothing.
    if (ended_) return;
    ended_ = true;
    for (const auto& item : disabled_) {
        // A deleted item's pointer is null here, so both casts fail and it is skipped.
        if (auto* action = qobject_cast<QAction*>(item.data())) action->setEnabled(true);
        else if (auto* widget = qobject_cast<QWidget*>(item.data())) widget->setEnabled(true);
    }
    disabled_.clear();
    showConvert(false);
    // Convert is enabled whatever its state, which also undoes showStopPending(true).
    if (QAction* convert = window_.action("Convert1")) convert->setEnabled(true);
    for (QAction* button : window_.findChildren<QAction*>("ToolButtonConvert1")) button->setEnabled(true);
}

void BatchLook::showStopPending(bool pending) {
    // After end this has no effect, so the idle Convert cannot be greyed by it.
    if (ended_) return;
    if (QAction* convert = window_.action("Convert1")) convert->setEnabled(!pending);
    for (QAction* button : window_.findChildren<QAction*>("ToolButtonConvert1")) button->setEnabled(!pending);
}

void BatchLook::disable(QObject* item) {
    if (!item) return;
    if (auto* action = qobject_cast<QAction*>(item)) {
        // An item that was already greyed is not recorded, so end leaves it greyed as it was
        // before the batch.
        if (!action->isEnabled()) return;
        action->setEnabled(false);
    } else if (auto* widget = qobject_cast<QWidget*>(item)) {
        if (!widget->isEnabled()) return;
        widget->setEnabled(false);
    }
    disabled_.emplace_back(item);
}

void BatchLook::showConvert(bool running) {
    QAction* convert = window_.action("Convert1");
    if (!convert) return;
    // Stop icon while running, play icon when idle.
    const QIcon icon = window_.style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay);
    setTr(convert, "text", running ? N_("Stop") : N_("Convert"));
    convert->setIcon(icon);
    // Esc stops too while running; when idle only F4 remains.
    convert->setShortcuts(running ? QList<QKeySequence>{QKeySequence(Qt::Key_F4), QKeySequence(Qt::Key_Escape)}
                                  : QList<QKeySequence>{QKeySequence(Qt::Key_F4)});
    for (QAction* button : window_.findChildren<QAction*>("ToolButtonConvert1")) {
        // "Stop" keeps the width of "Convert", so the buttons beside it stay where they are.
        if (auto* bar = qobject_cast<QToolBar*>(button->parent()))
            if (QWidget* shown = bar->widgetForAction(button)) shown->setMinimumWidth(running ? shown->width() : 0);
        setTr(button, "text", running ? N_("Stop") : N_("Convert"));
        setTr(button, "toolTip", running ? StopHint : ConvertHint);
        setTr(button, "statusTip", running ? StopHint : ConvertHint);
        button->setIcon(icon);
    }
}

}  // namespace pictavo::gui

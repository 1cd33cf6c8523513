#include "gui/manual_list_keeper.h"

#include "common/atomic_file.h"
#include "jobs/manual_list_file.h"

#include <QAbstractItemModel>
#include <QTimer>

#include <exception>

namespace pictavo::gui {

ManualListKeeper::ManualListKeeper(jobs::ManualList& list, QAbstractItemModel& model, std::string path,
                                   std::function<void(const std::string& message)> damaged)
    : QObject(&model), list_(list), path_(std::move(path)), damaged_(std::move(damaged)) {
    connect(&model, &QAbstractItemModel::modelReset, this, &ManualListKeeper::saveSoon);
    connect(&model, &QAbstractItemModel::dataChanged, this, &ManualListKeeper::saveSoon);
}

void ManualListKeeper::load() {
    bool damaged = false;
    std::vector<jobs::ManualListRow> rows = jobs::LoadManualList(path_, [&](const std::string& message) {
        damaged = true;
        if (damaged_) damaged_(message);
    });
    // A damaged file is replaced by the rows that came back at the next save; its copy keeps the rest.
    written_ = damaged ? std::string() : jobs::ManualListText(rows);
    loaded_ = true;
    list_.restoreRows(std::move(rows));
}

void ManualListKeeper::saveSoon() {
    // Many rows added or ticked in one go make one write.
    if (saveScheduled_) return;
    saveScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        saveScheduled_ = false;
        save();
    });
}

void ManualListKeeper::save() {
    // Until the file was read, writing would replace rows this run never saw.
    if (!loaded_) return;
    std::string text = jobs::ManualListText(list_.rows());
    if (text == written_) return;
    try {
        writeFileAtomically(path_, text);
        written_ = std::move(text);
    } catch (const std::exception&) {
        // Kept in the window; the next change tries again.
    }
}

}  // namespace pictavo::gui

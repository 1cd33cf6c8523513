#pragma once

#include "jobs/manual_list.h"

#include <QObject>

#include <functional>
#include <string>

class QAbstractItemModel;

namespace pictavo::gui {

/// Keeps the manual list's rows in a file of their own, so that a restart finds them again: read
/// once at start, written (at once, in one step) after the list changed and at shutdown.
class ManualListKeeper : public QObject {
    Q_OBJECT
public:
    /// model: the list's table, whose signals say when the rows changed. damaged: told once when
    /// the file could not be read whole.
    ManualListKeeper(jobs::ManualList& list, QAbstractItemModel& model, std::string path,
                     std::function<void(const std::string& message)> damaged);

    /// Appends the stored rows to the list.
    void load();
    /// Writes the rows now when they differ from what the file holds; a refused write is passed
    /// over (a read-only state folder), the rows stay in the window.
    void save();

private:
    void saveSoon();

    jobs::ManualList& list_;
    std::string path_;
    std::function<void(const std::string&)> damaged_;
    /// What the file holds as this run last read or wrote it.
    std::string written_;
    bool loaded_ = false;
    bool saveScheduled_ = false;
};

}  // namespace pictavo::gui

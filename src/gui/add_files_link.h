#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace pictavo::gui {

/// Where "pictavo --add" finds the desktop program of this user: a local socket, listened on by
/// the first desktop program of the user. Files it receives go to received, after the sender is
/// answered, so that a dialog they bring up never keeps the sender waiting.
class AddFilesServer : public QObject {
    Q_OBJECT
public:
    /// A socket left behind by a program that died is replaced; one that a running program
    /// answers on is left to it, and this server does not listen.
    AddFilesServer(const std::string& socketPath, std::function<void(std::vector<std::string>)> received,
                   QObject* parent = nullptr);
    ~AddFilesServer() override;

    bool listening() const;

private:
    void accept();

    std::unique_ptr<QLocalServer> server_;
    std::function<void(std::vector<std::string>)> received_;
};

/// Hands files (absolute paths) to the desktop program listening on socketPath; none asks it only
/// to show its window. False when none listens or it does not confirm; then nothing was handed over.
bool sendFilesToRunningProgram(const std::string& socketPath, const std::vector<std::string>& files);

}  // namespace pictavo::gui

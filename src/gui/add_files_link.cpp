/*
 * Carries file lists from a second start of the program to the desktop program over a local
 * socket. The listening side reads a magic number and a QStringList as one QDataStream message,
 * answers with a single byte and only then hands the paths to its callback on a later event-loop
 * turn. sendFilesToRunningProgram writes the same message and counts as handed over only when that
 * byte comes back.
 */
#include "gui/add_files_link.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

namespace pictavo::gui {

namespace {

// Tells a stray connection apart from a sender of ours.
constexpr quint32 Magic = 0x50494146;  // "PIAF"
// The one byte the server writes back and the sender checks for.
constexpr char Received = 1;
constexpr int ConnectWaitMs = 2000;
constexpr int AnswerWaitMs = 10000;

}  // namespace

AddFilesServer::AddFilesServer(const std::string& socketPath, std::function<void(std::vector<std::string>)> received,
                               QObject* parent)
    : QObject(parent), server_(std::make_unique<QLocalServer>()), received_(std::move(received)) {
    const QString path = QString::fromStdString(socketPath);
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        // Returns before listening, so listening() stays false and accept is never connected.
        if (probe.waitForConnected(ConnectWaitMs)) return;  // a running program has it
    }
    // Whatever is left there answers no one: the socket of a program that died.
    QLocalServer::removeServer(path);
    // Only the same user can connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(path);
    connect(server_.get(), &QLocalServer::newConnection, this, &AddFilesServer::accept);
}

AddFilesServer::~AddFilesServer() = default;

bool AddFilesServer::listening() const { return server_->isListening(); }

void AddFilesServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The socket is deleted after the peer disconnects, and the stream with it on the next
        // line, since the stream does not own its device.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto* stream = new QDataStream(socket);
        connect(socket, &QObject::destroyed, this, [stream] { delete stream; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, stream] {
            // If the message has not fully arrived, commitTransaction fails and rolls the read
            // back, so the next readyRead starts again from the magic number.
            stream->startTransaction();
            quint32 magic = 0;
            QStringList files;
            *stream >> magic >> files;
            if (!stream->commitTransaction()) return;  // the rest is still on its way
            if (magic != Magic) {
                socket->abort();
                return;
            }
            // The answer goes out before received_ runs, so the sender returns without waiting for
            // that work.
            socket->write(&Received, 1);
            socket->flush();
            socket->disconnectFromServer();
            std::vector<std::string> paths;
            for (const QString& file : files) paths.push_back(file.toStdString());
            // The zero-delay timer moves the callback out of this readyRead slot, onto a later
            // turn of the loop.
            QTimer::singleShot(0, this, [this, paths = std::move(paths)] { received_(paths); });
        });
    }
}

bool sendFilesToRunningProgram(const std::string& socketPath, const std::vector<std::string>& files) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(ConnectWaitMs)) return false;
    QStringList list;
    for (const auto& file : files) list << QString::fromStdString(file);
    QDataStream stream(&socket);
    stream << Magic << list;
    // Everything is written first; then the one-byte answer is waited for, each step within
    // AnswerWaitMs.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(AnswerWaitMs)) return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(AnswerWaitMs)) return false;
    char answer = 0;
    // A missing byte or any other value means the files were not confirmed.
    return socket.read(&answer, 1) == 1 && answer == Received;
}

}  // namespace pictavo::gui

// Single instance and hand-over of a drawing to the running window.
#include "single_instance.h"

#include "hand_over.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace qx {

namespace {

// True when the peer of a connected local socket runs as this user: a socket file in a private
// folder already keeps others out, this also holds if the folder's rights were loosened later.
bool PeerIsThisUser(qintptr fd)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return cred.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& runtimeDir, QObject* parent)
    : QObject(parent), dir_(runtimeDir), lock_(runtimeDir + "/QXLASER.lock")
{
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::RuntimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

bool SingleInstance::Claim()
{
    if (!lock_.tryLock(0)) return false;
    if (!IsPrivateFolder(dir_.toStdString())) return true;
    // The lock is ours, so a socket file left by a crashed instance can go.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath())) {
        delete server_;
        server_ = nullptr;
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return true;
}

void SingleInstance::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray data = socket->property("received").toByteArray() + socket->readAll();
            if (data.size() > static_cast<qsizetype>(MaxHandOverBytes)) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (!data.endsWith('\n')) {
                socket->setProperty("received", data);
                return;
            }
            socket->setProperty("received", QByteArray());
            socket->disconnectFromServer();
            const std::optional<std::string> path =
                DecodeHandOver(std::string_view(data.constData(), static_cast<size_t>(data.size())));
            if (!path) return;
            // Handled from the event loop, not inside the socket's signal: opening may ask questions.
            QTimer::singleShot(0, this, [this, p = QString::fromStdString(*path)] { emit Requested(p); });
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A start that connects and then says nothing is dropped.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
    }
}

bool SingleInstance::HandOver(const QString& absolutePath, int timeoutMs) const
{
    if (!IsPrivateFolder(dir_.toStdString())) return false;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(QByteArray::fromStdString(EncodeHandOver(absolutePath.toStdString())));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance closes the connection once it has the whole message.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

} // namespace qx

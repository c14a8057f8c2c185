// One running QXLASER per user: a lock in the user's runtime folder, and beside it a local
// socket on which a later start hands over the drawing it was asked to open.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace qx {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // runtimeDir: the user's private runtime folder (RuntimeDir() by default).
    explicit SingleInstance(const QString& runtimeDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder ($XDG_RUNTIME_DIR, or the private one Qt makes for the user).
    static QString RuntimeDir();

    // True when this process now holds the lock. It then listens for later starts, provided the
    // runtime folder is private to the user (otherwise later starts just end, as before).
    bool Claim();

    // For a later start: sends absolutePath (empty: only come to the front) to the instance that
    // holds the lock. True when the message was delivered.
    bool HandOver(const QString& absolutePath, int timeoutMs = 3000) const;

    QString SocketPath() const { return dir_ + "/QXLASER.socket"; }

signals:
    // A later start asked to open path as File > Open would (empty: just come to the front).
    void Requested(const QString& path);

private:
    void Accept();

    QString dir_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace qx

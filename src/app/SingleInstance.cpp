/*
 * Uses a lock file to decide which process is the running instance and a local socket to pass it a
 * request. claim() takes one of two paths: with the lock it becomes the server and emits
 * raiseRequested() for incoming requests; without it, it acts as a short-lived client and returns
 * false. The lock is a member, so it is held as long as this object lives.
 */
#include "app/SingleInstance.h"

#include "app/AppLog.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tessary {
namespace {

constexpr int kAskTimeoutMs = 2000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");

QString runtimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
    const QString folder = runtimeFolder();
    QDir().mkpath(folder);
    // The socket lives in the same per-user folder, so another user's instance never answers.
    const QString socketPath = folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
    m_lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // Zero also turns off expiry by age, so an instance that has run for hours keeps its lock.
    m_lock->setStaleLockTime(0);  // a lock whose process is gone is taken over at once
    if (!m_lock->tryLock(0)) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // These waits block and need no event loop; connecting and writing may each take up to
        // kAskTimeoutMs.
        if (socket.waitForConnected(kAskTimeoutMs)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(kAskTimeoutMs);
            socket.disconnectFromServer();
        }
        qCInfo(logApp) << "already running; asked the running instance to come to the front";
        return false;
    }
    // Must come after the lock is won: earlier, it would remove the socket of an instance that is
    // still listening.
    QLocalServer::removeServer(socketPath);  // left over by a process that died holding it
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath))
        qCWarning(logApp) << "later starts cannot reach this instance:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // Frees each socket once its client leaves; otherwise they would pile up under the
            // server.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("raise")) emit raiseRequested();
            });
        }
    });
    return true;
}

}  // namespace tessary

#include "moc_SingleInstance.cpp"

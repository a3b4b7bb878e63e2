#include "pellio/core/foundation/instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <chrono>
#include <thread>

#include <algorithm>

namespace pellio {

namespace {

const QString LOCK_NAME = QStringLiteral("window.lock");
// The whole conversation: one line each way, so a stray client cannot make the window do more.
const QByteArray SHOW = QByteArrayLiteral("show\n");
const QByteArray SYNC = QByteArrayLiteral("sync\n");
const QByteArray SHOWN = QByteArrayLiteral("ok\n");
constexpr qint64 MAX_LINE = 64;
constexpr int RETRY_MS = 100;

}  // namespace

InstanceGuard::InstanceGuard(const QString& data_dir, QObject* parent)
    : QObject(parent), _name(server_name(data_dir)), _lock(QDir(data_dir).filePath(LOCK_NAME))
{
    // Held for the window's whole life: only an owner that is gone makes it stale, never its age.
    _lock.setStaleLockTime(0);
    if (_lock.tryLock(0)) {
        _primary = true;
        _listen();
        return;
    }
    // A folder that cannot hold a lock file guards nothing; the window still opens.
    _primary = _lock.error() != QLockFile::LockFailedError;
}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::server_name(const QString& data_dir)
{
    const QFileInfo info(data_dir);
    QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    // Paths differ only in case name the same folder there.
    path = path.toLower();
#endif
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("pellio-") + QString::fromLatin1(digest.left(32));
}

void InstanceGuard::_listen()
{
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name was left by a window that was killed.
    QLocalServer::removeServer(_name);
    if (!_server->listen(_name)) {
        // Still the one window; a later start gets no answer and says so.
        _server.reset();
        return;
    }
    connect(_server.get(), &QLocalServer::newConnection, this, &InstanceGuard::_serve);
}

void InstanceGuard::_serve()
{
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MAX_LINE) {
                    socket->abort();
                }
                return;
            }
            const QByteArray request = socket->readLine(MAX_LINE + 1);
            const bool show = request == SHOW;
            const bool sync = request == SYNC;
            if (show || sync) {
                socket->write(SHOWN);
                socket->flush();
            }
            socket->disconnectFromServer();
            if (show) {
                emit show_requested();
            } else if (sync) {
                emit sync_requested();
            }
        });
    }
}

bool InstanceGuard::ask_primary_to_show(int timeout_ms) const
{
    return _ask(SHOW, timeout_ms);
}

bool InstanceGuard::ask_primary_to_sync(int timeout_ms) const
{
    return _ask(SYNC, timeout_ms);
}

bool InstanceGuard::_ask(const QByteArray& request, int timeout_ms) const
{
    QElapsedTimer timer;
    timer.start();
    const auto left = [&] { return static_cast<int>(std::max<qint64>(1, timeout_ms - timer.elapsed())); };
    // The first window may be between taking the lock and listening: try until the time is up.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(_name);
        if (socket.waitForConnected(left())) {
            socket.write(request);
            socket.flush();
            while (!socket.canReadLine() && socket.waitForReadyRead(left())) {
            }
            if (socket.canReadLine() && socket.readLine(MAX_LINE + 1) == SHOWN) {
                return true;
            }
        }
        if (timer.elapsed() >= timeout_ms) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_MS));
    }
}

}  // namespace pellio

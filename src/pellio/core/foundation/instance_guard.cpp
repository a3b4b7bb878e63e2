#include "pellio/core/foundation/instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <thread>

#include <algorithm>

namespace pellio {

namespace {

// The whole conversation: one line each way, so a stray client cannot make the window do more.
const QByteArray SHOW = QByteArrayLiteral("show\n");
const QByteArray SYNC = QByteArrayLiteral("sync\n");
const QByteArray SHOWN = QByteArrayLiteral("ok\n");
constexpr qint64 MAX_LINE = 64;
constexpr int RETRY_MS = 100;
// A client that has not said its line by then is dropped: the window never keeps one for ever.
constexpr int CLIENT_WAIT_MS = 3000;
// A local socket's path must fit the address of the system (about 104 bytes).
constexpr qsizetype MAX_SOCKET_PATH = 100;

// The folder's real path: every spelling of it, a symbolic link included, gives the same text.
QString real_path(const QString& data_dir)
{
    const QFileInfo info(data_dir);
    QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    // Paths differ only in case name the same folder there.
    path = path.toLower();
#endif
    return path;
}

QString digest_of(const QString& data_dir)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(real_path(data_dir).toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

}  // namespace

InstanceGuard::InstanceGuard(const QString& data_dir, QObject* parent)
    : QObject(parent), _name(server_name(data_dir)), _lock_path(lock_path(data_dir)), _lock(_lock_path)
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
    const QString name = QStringLiteral("pellio-") + digest_of(data_dir);
#if defined(Q_OS_WIN)
    // A named pipe, in a namespace of its own; the server lets only this user connect.
    return name;
#else
    // Qt checks that the runtime folder belongs to this user alone, or gives none.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return QDir(runtime).filePath(name);
    }
    return QDir(real_path(data_dir)).filePath(QStringLiteral("window.socket"));
#endif
}

QString InstanceGuard::lock_path(const QString& data_dir)
{
    return QDir(data_dir).filePath(QStringLiteral("window-") + digest_of(data_dir).left(16) +
                                   QStringLiteral(".lock"));
}

bool InstanceGuard::take_over()
{
    // QLockFile removes only a lock it finds stale, and this one names a live process.
    if (_primary || !QFile::remove(_lock_path) || !_lock.tryLock(0)) {
        return _primary;
    }
    _primary = true;
    _listen();
    return true;
}

void InstanceGuard::_listen()
{
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (_name.size() > MAX_SOCKET_PATH) {
        _channel_problem = QStringLiteral("the path %1 is too long for a local socket").arg(_name);
        _server.reset();
        return;
    }
    // The lock is ours, so a socket of that name was left by a window that was killed.
    QLocalServer::removeServer(_name);
    if (!_server->listen(_name)) {
        // Still the one window; a later start gets no answer and takes the folder over.
        _channel_problem = _server->errorString();
        _server.reset();
        return;
    }
    connect(_server.get(), &QLocalServer::newConnection, this, &InstanceGuard::_serve);
}

void InstanceGuard::_serve()
{
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(CLIENT_WAIT_MS, socket, [socket] { socket->abort(); });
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

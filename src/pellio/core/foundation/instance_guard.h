#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace pellio {

// One running window per data folder. The first start holds a lock file in the folder, named after
// the folder's real path (a copy of the folder, lock and all, guards nothing of the original), and
// listens on a local channel of that folder; a later start finds the lock taken and asks the first,
// over the channel, to show itself. A lock left by a killed process is stale (its owner is gone)
// and is taken over, and so is the channel it left behind. On Linux and macOS the channel sits in
// the user's runtime folder (or, without one, in the data folder): never in the shared temporary
// folder, where another user could make it first.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& data_dir, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this process holds the folder (it is the one window), or when the folder cannot
    // hold a lock at all (then there is nothing to guard with and the window opens anyway).
    bool is_primary() const { return _primary; }

    // Why the channel could not be made, for the window to say; empty when it listens (or when
    // this is a later start).
    const QString& channel_problem() const { return _channel_problem; }

    // For a later start: asks the running window to come to the front. True once it confirmed;
    // false when it did not answer within `timeout_ms` (it hangs, or is just starting).
    bool ask_primary_to_show(int timeout_ms = 3000) const;
    // The same, asking it to start an exchange with its sync folder.
    bool ask_primary_to_sync(int timeout_ms = 5000) const;

    // For a later start whose request went unanswered: the lock names a process that does not
    // serve this folder (a lock copied with the folder, a window that lost its channel), so it is
    // removed and taken. True when this process now holds the folder.
    bool take_over();

    // The channel's name for a data folder: the same for every spelling of the folder's path.
    static QString server_name(const QString& data_dir);
    // The lock file's path for a data folder, likewise.
    static QString lock_path(const QString& data_dir);

signals:
    // Another start asked this window to come to the front.
    void show_requested();
    // `pellio --sync` asked this window to exchange now.
    void sync_requested();

private:
    void _listen();
    void _serve();
    bool _ask(const QByteArray& request, int timeout_ms) const;

    QString _name;
    QString _channel_problem;
    QString _lock_path;
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
    bool _primary = false;
};

}  // namespace pellio

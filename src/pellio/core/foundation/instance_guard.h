#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace pellio {

// One running window per data folder. The first start holds a lock file in the folder and listens
// on a local socket named after the folder; a later start finds the lock taken and asks the first,
// over the socket, to show itself. A lock left by a killed process is stale (its owner is gone)
// and is taken over, and so is the socket file it left behind.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& data_dir, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this process holds the folder (it is the one window), or when the folder cannot
    // hold a lock at all (then there is nothing to guard with and the window opens anyway).
    bool is_primary() const { return _primary; }

    // For a later start: asks the running window to come to the front. True once it confirmed;
    // false when it did not answer within `timeout_ms` (it hangs, or is just starting).
    bool ask_primary_to_show(int timeout_ms = 5000) const;
    // The same, asking it to start an exchange with its sync folder.
    bool ask_primary_to_sync(int timeout_ms = 5000) const;

    // The socket name for a data folder: the same for every spelling of the folder's path.
    static QString server_name(const QString& data_dir);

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
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
    bool _primary = false;
};

}  // namespace pellio

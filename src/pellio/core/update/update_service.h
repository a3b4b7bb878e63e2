#pragma once

#include "pellio/core/foundation/background.h"
#include "pellio/core/update/updater.h"

#include <QObject>
#include <QString>

namespace pellio {

class AppSettings;

// The update flow without a window: the check, the download with its digest check, and the
// hand-over to the installer. The network work runs off the window's thread; every outcome comes
// back as a signal on the thread that owns the service. Whoever shows the flow (the settings
// dialog) subscribes and asks the next step; the service outlives any dialog, so an outcome still
// arrives when the dialog that asked for it has been closed.
//
// Destroying the service (or shutdown()) cancels a running exchange and waits for it: a download
// cut off that way leaves only its discarded partial file behind.
class UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(AppSettings& settings, QObject* parent = nullptr);
    ~UpdateService() override;

    // Starts a check; its outcome is check_done or check_failed. Throws once shut down.
    void check();
    // Starts the download that `info` names; progress, then digest_verified or download_failed.
    void download(const UpdateInfo& info);
    // Writes the script and starts the installer; handed_over or hand_over_failed, at once.
    void hand_over(const QString& installer_path);

    // Cancels what runs and waits for it; nothing starts afterwards.
    void shutdown();
    // A check or a download is running.
    bool busy() const { return !_jobs.idle(); }
    // This build installs only updates signed by one of its keys.
    bool signed_updates() const { return !_keys.isEmpty(); }

signals:
    // `newer`: the server's version is strictly newer than the running one.
    void check_done(const pellio::UpdateInfo& info, bool newer);
    void check_failed(const QString& text);
    // Bytes written so far; `total` is the announced size, or -1 when none was announced.
    void download_progress(qint64 received, qint64 total);
    // The installer is complete (and matched its digest, where one was given).
    void digest_verified(const QString& installer_path);
    void download_failed(const QString& text);
    void handed_over();
    void hand_over_failed(const QString& text);

private:
    friend struct UpdateServiceTestAccess;

    UpdateTrust _trust() const;
    void _accept(const UpdateInfo& info);

    AppSettings& _settings;
    // The update server's endpoint and bounds; tests point them at their own servers.
    QString _check_url = UPDATE_CHECK_URL;
    UpdateLimits _limits;
    QList<QByteArray> _keys = built_in_update_keys();
    // Last: its jobs end before anything they use goes.
    Background _jobs;
};

}  // namespace pellio

#pragma once

#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/background.h"
#include "pellio/core/storage/rows.h"
#include "pellio/core/sync/sync_engine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace pellio {

class Library;
struct LibraryChange;

// Keeps the library in step with the other computers through a folder that a file-sync service
// keeps. Each exchange runs on a thread of its own (Background), one at a time; what it merged is announced
// on the window's thread. It runs a little after the window opens, a few seconds after each change here, soon
// after files in the folder change, every minute, and at once when asked. A problem (a missing or unwritable
// folder) shows in the status and is tried again by the minute; the library keeps working meanwhile.
class SyncService : public QObject {
    Q_OBJECT
public:
    // Reads the folder and the device id from `settings`, which it writes back to the settings file
    // in `data_dir` when they change; both outlive the service. Idle while no folder is set.
    SyncService(Library& library, QString data_dir, AppSettings& settings, QObject* parent = nullptr);
    ~SyncService() override;
    SyncService(const SyncService&) = delete;
    SyncService& operator=(const SyncService&) = delete;

    static constexpr int START_DELAY_MS = 2000;
    static constexpr int CHANGE_DELAY_MS = 3000;
    static constexpr int FOLDER_DELAY_MS = 1000;
    static constexpr int SKIPPED_RETRY_MS = 5000;
    static constexpr int SKIPPED_RETRIES = 3;
    static constexpr int FALLBACK_MS = 60000;

    bool enabled() const { return !_folder.isEmpty(); }
    // The chosen folder (empty when off) and this computer's name under it.
    const QString& folder() const { return _folder; }
    const QString& device_id() const { return _device_id; }
    // An exchange is under way (from its start until its changes are announced).
    bool running() const { return _running; }

    // Syncs through `folder` from now on (stored in the settings) and exchanges at once. The device
    // id is made the first time.
    void set_folder(const QString& folder);
    // Forgets the folder (the device id stays) and stops every timer and the watch; the files in
    // the folder stay. An exchange under way is cancelled.
    void stop();
    // Exchanges at once; while one runs, one more follows it.
    void sync_now();
    // Cancels an exchange under way and waits for it; nothing runs afterwards. For the session's
    // close, before the database closes.
    void shutdown();

    // The last sync time or the last problem in words, in the current language.
    QString status_text() const;
    // The last exchange's problem; none after a success or while off.
    SyncOutcome::Problem problem() const { return _problem; }
    // Files from other computers given up since sync was turned on (named in the status).
    int files_failed() const { return _files_failed; }

signals:
    void status_changed();
    // An exchange ended, whatever its outcome, after its changes were announced.
    void finished();

private:
    enum class RowKind { link, category, note };

    void _begin(int first_delay_ms);
    void _schedule(int delay_ms);
    void _request_run();
    void _start_run();
    void _finish_run(quint64 generation, const SyncRequest& request, const SyncOutcome& outcome,
                     const QStringList& watch);
    void _on_library_change(RowKind kind, const LibraryChange& change);
    void _on_folder_changed(const QString& path);
    void _watch(const QStringList& paths);
    void _stop_activity();

    Library& _library;
    QString _data_dir;
    AppSettings& _settings;
    QString _folder;
    QString _device_id;

    std::shared_ptr<SyncEngine> _engine;
    // The exchange's own flag, not the job's: a cancelled exchange still reports back, so the hold
    // on the library's outside-change check ends and the next run starts from what it left.
    std::shared_ptr<std::atomic<bool>> _cancel;
    // Grows when the folder is set or forgotten: a run of an earlier folder leaves the status alone.
    quint64 _generation = 0;
    bool _running = false;
    bool _run_again = false;
    bool _announcing = false;
    bool _shut = false;
    int _skipped_retries = 0;
    int _files_failed = 0;  // files from other computers given up since sync started

    // What changed here since the last exchange that took it.
    bool _everything = true;
    RowIds _pending;

    QTimer* _soon = nullptr;
    QTimer* _fallback = nullptr;
    QFileSystemWatcher* _watcher = nullptr;

    SyncOutcome::Problem _problem = SyncOutcome::Problem::none;
    QString _problem_detail;
    QDateTime _last_synced;
    // Last: its destructor waits for the exchange, which uses the engine above.
    Background _background;
};

}  // namespace pellio

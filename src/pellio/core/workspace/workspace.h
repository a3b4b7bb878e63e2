#pragma once

#include "pellio/core/bookmarks/bookmark_import.h"
#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/background.h"
#include "pellio/core/library/library.h"
#include "pellio/core/storage/backups.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace pellio {

// What a person's import hears, on the window's thread, while the context object given with it
// lives and the import was not cancelled: how far it is, then either its summary or its failure.
struct ImportCalls {
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<void(const ImportSummary& summary)> done;
    std::function<void(const QString& text)> failed;
};

// One import started by start_import.
class ImportRun {
public:
    ImportRun() = default;
    // Stops it: nothing is stored unless it had already committed, and nothing more is heard.
    void cancel() const
    {
        if (_stop) {
            _stop->store(true);
        }
    }

private:
    friend class Workspace;
    explicit ImportRun(std::shared_ptr<std::atomic<bool>> stop) : _stop(std::move(stop)) {}
    std::shared_ptr<std::atomic<bool>> _stop;
};

// The core services of one data folder, composed in one place for the window and the command
// line: the settings, the library and the backups, and what spans them (the backup before an
// import, the daily backup, a restore). No widget. Lives on the thread whose event loop delivers
// its jobs' results.
class Workspace : public QObject {
    Q_OBJECT
public:
    // Opens the settings, the backups and the library of `data_dir`. Fails when the database cannot
    // be opened, naming the file.
    explicit Workspace(const QString& data_dir, QObject* parent = nullptr);
    ~Workspace() override;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const QString& data_dir() const { return _data_dir; }
    AppSettings& settings() { return _settings; }
    Library& library() { return *_library; }
    BackupStore& backups() { return _backups; }

    // Backs the library up, then imports the file on the calling thread as one step to undo. A
    // failed backup does not stop the import; it is said through backup_problem.
    ImportSummary import_bookmark_file(const QString& path, const ImportOptions& options = {});
    // The same on a thread of its own, through a connection of its own, so the window goes on:
    // `calls` hear of it while `context` lives, and the import stops when `context` goes.
    // `options.store_icon` runs on that thread; its progress is set here. What it stored is announced once by
    // the library when it ends.
    ImportRun start_import(const QString& path, ImportOptions options, QObject* context, ImportCalls calls);

    // Whether an import started here has not yet been heard to end.
    bool importing() const { return !_imports.empty(); }

    // Says a failed copy before an upgrade, made when the library was opened, through backup_problem.
    void report_upgrade_backup_failure();
    // Makes the day's backup, if there is none yet, off the calling thread.
    void start_daily_backup();
    // Replaces the library with a backup (backing the current one up first) and announces a
    // reload; the history of changes starts again. Fails with the reason, changing nothing.
    void restore_backup(const QString& file);

    // At shutdown: stops every job (an import stores nothing) and closes the library. The jobs'
    // threads are waited for when this object goes.
    void close();

signals:
    // A backup could not be made; said once per run, since a folder that cannot be written fails
    // every time.
    void backup_problem(const QString& text);

private:
    struct Watched {
        QPointer<QObject> context;
        std::shared_ptr<std::atomic<bool>> stop;
        ImportCalls calls;
    };
    void _report_backup_failure(const QString& text);
    // The calls of an import, while its context lives and it was not stopped; null otherwise.
    const ImportCalls* _wanted(quint64 id) const;
    void _import_ended(quint64 id);

    QString _data_dir;
    AppSettings _settings;
    BackupStore _backups;
    std::unique_ptr<Library> _library;
    bool _backup_problem_said = false;
    bool _closed = false;
    quint64 _next_import = 0;
    std::map<quint64, Watched> _imports;
    // Last: its jobs end before anything they use goes.
    Background _jobs;
};

}  // namespace pellio

#include "pellio/core/workspace/workspace.h"

#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/workspace/bookmark_import_job.h"

#include <QDir>
#include <stdexcept>

namespace pellio {

Workspace::Workspace(const QString& data_dir, QObject* parent)
    : QObject(parent), _data_dir(data_dir), _settings(data_dir), _backups(data_dir)
{
    setObjectName(QStringLiteral("workspace"));
    const QString db_file = QDir(_data_dir).filePath(DB_NAME);
    try {
        _library = std::make_unique<Library>(db_file, this, _backups.upgrade_hook());
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot open the database " +
                                 QDir::toNativeSeparators(db_file).toStdString() + ": " + e.what());
    }
}

Workspace::~Workspace() = default;

void Workspace::_report_backup_failure(const QString& text)
{
    if (_backup_problem_said || _closed) {
        return;
    }
    _backup_problem_said = true;
    emit backup_problem(text);
}

void Workspace::report_upgrade_backup_failure()
{
    if (_backups.claim_failure_report()) {
        _report_backup_failure(_backups.last_failure());
    }
}

void Workspace::start_daily_backup()
{
    // The copy made before an older file was upgraded, when opening, may have failed.
    report_upgrade_backup_failure();
    // Its own store and connection: a large library takes a while to copy, and the window goes on.
    _jobs.run(
        this, [dir = _data_dir](const JobControl&) { BackupStore(dir).backup_if_due(); }, [] {},
        [this](const QString& failure) { _report_backup_failure(failure); });
}

void Workspace::restore_backup(const QString& file)
{
    _backups.restore(_library->db(), file);
    _library->clear_history();
    _library->announce_reload();
}

ImportSummary Workspace::import_bookmark_file(const QString& path, const ImportOptions& options)
{
    back_up_before_import(_backups, [this](const QString& text) { _report_backup_failure(text); });
    return _library->import_bookmarks(read_bookmark_file(path).bookmarks, options);
}

const ImportCalls* Workspace::_wanted(quint64 id) const
{
    const auto it = _imports.find(id);
    if (it == _imports.end() || !it->second.context || it->second.stop->load()) {
        return nullptr;
    }
    return &it->second.calls;
}

void Workspace::_import_ended(quint64 id)
{
    _imports.erase(id);
}

ImportRun Workspace::start_import(const QString& path, ImportOptions options, QObject* context,
                                  ImportCalls calls)
{
    const quint64 id = ++_next_import;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    _imports[id] = Watched{QPointer<QObject>(context), stop, std::move(calls)};
    ImportJob job{_data_dir, _library->db_path(), path, std::move(options), {}, {}, {}};
    // Nobody to tell is nobody to import for: the window it was started from has closed.
    if (context != nullptr) {
        connect(context, &QObject::destroyed, this, [stop] { stop->store(true); });
    }
    _library->hold_for_import();
    auto body = [this, id, stop, job = std::move(job)](const JobControl& control) mutable {
        job.halted = [stop, &control] { return stop->load() || control.cancelled(); };
        job.progress = [this, id, &control](qint64 done, qint64 total) {
            control.post([this, id, done, total] {
                if (const ImportCalls* calls = _wanted(id); calls != nullptr && calls->progress) {
                    calls->progress(done, total);
                }
            });
        };
        job.backup_failed = [this, &control](const QString& text) {
            control.post([this, text] { _report_backup_failure(text); });
        };
        return run_import_job(job);
    };
    const auto done = [this, id](const ImportSummary& summary) {
        // Announced even when the person stopped it too late: the rows are stored.
        _library->announce_imported(summary);
        if (const ImportCalls* calls = _wanted(id); calls != nullptr && calls->done) {
            calls->done(summary);
        }
        _import_ended(id);
    };
    const auto failed = [this, id](const QString& text) {
        _library->release_import();
        if (const ImportCalls* calls = _wanted(id); calls != nullptr && calls->failed) {
            calls->failed(text);
        }
        _import_ended(id);
    };
    try {
        _jobs.run(this, std::move(body), done, failed, Background::Where::own_thread);
    } catch (...) {
        _library->release_import();
        _import_ended(id);
        throw;
    }
    return ImportRun(stop);
}

void Workspace::close()
{
    _closed = true;
    // A running import sees this at its next step and rolls back; its thread is waited for when
    // this object goes, and its connection is its own, so the library closes now.
    _jobs.cancel_all();
    ignore_failure([this] { _library->close(); });
}

}  // namespace pellio

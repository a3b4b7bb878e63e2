#include "pellio/core/sync/sync_service.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/library/library.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <exception>

namespace pellio {

namespace {

const QString SYNC_SUBFOLDER = QStringLiteral("Pellio");

void append(std::vector<qint64>& to, const std::vector<qint64>& ids)
{
    to.insert(to.end(), ids.begin(), ids.end());
}

void append(RowIds& to, const RowIds& from)
{
    append(to.categories, from.categories);
    append(to.links, from.links);
    append(to.notes, from.notes);
}

// The folders whose changes mean news from the other computers: the chosen folder (to see our
// subfolder appear), its Pellio subfolder (a new computer), and every other computer's folder with
// its subfolders. Our own folder is left out, or every exchange would wake the next.
QStringList folders_to_watch(const QString& folder, const QString& device_id)
{
    QStringList out;
    const QDir root(folder);
    if (!root.exists()) {
        return out;
    }
    out << root.path();
    const QDir pellio(root.filePath(SYNC_SUBFOLDER));
    if (!pellio.exists()) {
        return out;
    }
    out << pellio.path();
    const auto dirs = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QString& device : pellio.entryList(dirs)) {
        if (device == device_id) {
            continue;
        }
        const QDir other(pellio.filePath(device));
        out << other.path();
        for (const QString& sub : other.entryList(dirs)) {
            out << other.filePath(sub);
        }
    }
    return out;
}

}  // namespace

SyncService::SyncService(Library& library, QString data_dir, AppSettings& settings, QObject* parent)
    : QObject(parent), _library(library), _data_dir(std::move(data_dir)), _settings(settings)
{
    setObjectName(QStringLiteral("sync_service"));
    _folder = _settings.text(SYNC_FOLDER_SETTING);
    _device_id = _settings.value(SYNC_DEVICE_ID_SETTING);

    _soon = new QTimer(this);
    _soon->setSingleShot(true);
    connect(_soon, &QTimer::timeout, this, &SyncService::_request_run);
    _fallback = new QTimer(this);
    _fallback->setInterval(FALLBACK_MS);
    connect(_fallback, &QTimer::timeout, this, &SyncService::_request_run);
    _watcher = new QFileSystemWatcher(this);
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, &SyncService::_on_folder_changed);

    connect(&_library, &Library::links_changed, this,
            [this](const LibraryChange& change) { _on_library_change(RowKind::link, change); });
    connect(&_library, &Library::categories_changed, this,
            [this](const LibraryChange& change) { _on_library_change(RowKind::category, change); });
    connect(&_library, &Library::notes_changed, this,
            [this](const LibraryChange& change) { _on_library_change(RowKind::note, change); });

    if (enabled()) {
        // Once the window is up: the first exchange never delays it.
        _begin(START_DELAY_MS);
    }
}

SyncService::~SyncService()
{
    shutdown();
}

void SyncService::_begin(int first_delay_ms)
{
    if (_device_id.isEmpty()) {
        _device_id = QUuid::createUuid().toString(QUuid::Id128);
        _settings.set(SYNC_DEVICE_ID_SETTING, _device_id);
    }
    _engine = std::make_shared<SyncEngine>(_library.db_path(), _data_dir, _folder, _device_id);
    _everything = true;
    _pending = RowIds();
    _fallback->start();
    _schedule(first_delay_ms);
}

void SyncService::set_folder(const QString& folder)
{
    if (_shut) {
        return;
    }
    const QString chosen = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (chosen == _folder) {
        sync_now();
        return;
    }
    _stop_activity();
    _folder = chosen;
    _settings.set(SYNC_FOLDER_SETTING, _folder);
    _begin(0);
    emit status_changed();
}

void SyncService::stop()
{
    if (!enabled()) {
        return;
    }
    _stop_activity();
    _folder.clear();
    _settings.set(SYNC_FOLDER_SETTING, QString());
    emit status_changed();
}

void SyncService::_stop_activity()
{
    ++_generation;
    if (_cancel) {
        _cancel->store(true);
    }
    _soon->stop();
    _fallback->stop();
    _run_again = false;
    _watch({});
    _engine.reset();
    _problem = SyncOutcome::Problem::none;
    _problem_detail.clear();
    _last_synced = QDateTime();
    _files_failed = 0;
}

void SyncService::sync_now()
{
    _request_run();
}

void SyncService::shutdown()
{
    _shut = true;
    _soon->stop();
    _fallback->stop();
    if (_cancel) {
        _cancel->store(true);
    }
    _background.shut();
    if (_running) {
        // Its announcement will not come.
        _library.hold_outside_check(false);
    }
}

void SyncService::_schedule(int delay_ms)
{
    // Never later than a time already set: a change does not put off a run that is due.
    if (!_soon->isActive() || _soon->remainingTime() > delay_ms) {
        _soon->start(delay_ms);
    }
}

void SyncService::_request_run()
{
    if (_shut || !enabled()) {
        return;
    }
    if (_running) {
        _run_again = true;
        return;
    }
    _start_run();
}

void SyncService::_start_run()
{
    _soon->stop();
    // A write by another program not yet noticed is noticed now, before the hold: it is then
    // compared by this exchange instead of being taken as seen.
    _library.check_outside_changes();
    SyncRequest request;
    request.everything = _everything;
    request.changed = std::move(_pending);
    _everything = false;
    _pending = RowIds();

    _running = true;
    // The exchange commits a short transaction at a time; the library announces them once, when it
    // is told what they changed, instead of reloading the pages midway.
    _library.hold_outside_check(true);
    _cancel = std::make_shared<std::atomic<bool>>(false);
    if (!_last_synced.isValid() && _problem == SyncOutcome::Problem::none) {
        emit status_changed();
    }
    struct Result {
        SyncOutcome outcome;
        QStringList watch;
    };
    _background.run(
        this,
        [engine = _engine, cancel = _cancel, request, folder = _folder,
         device = _device_id](const JobControl&) {
            Result result;
            try {
                result.outcome = engine->run(request, cancel.get());
            } catch (const std::exception& e) {
                result.outcome.problem = SyncOutcome::Problem::other;
                result.outcome.detail = QString::fromUtf8(e.what());
            }
            // Listed here: on an unplugged or network drive even looking may take a while.
            result.watch = folders_to_watch(folder, device);
            return result;
        },
        [this, generation = _generation, request](const Result& result) {
            _finish_run(generation, request, result.outcome, result.watch);
        },
        {}, Background::Where::own_thread);
}

void SyncService::_finish_run(quint64 generation, const SyncRequest& request, const SyncOutcome& outcome,
                              const QStringList& watch)
{
    _running = false;
    if (_shut) {
        _library.hold_outside_check(false);
        return;
    }
    if (outcome.problem != SyncOutcome::Problem::none) {
        // What this exchange was to write goes with the next one.
        _everything = _everything || request.everything;
        append(_pending, request.changed);
    }
    // Also with nothing to show: the exchange wrote its own tables, and the library takes the
    // file's new version as seen instead of announcing it as an outside change. This ends the hold.
    _announcing = true;
    try {
        _library.announce_merged(outcome.added, outcome.edited, outcome.deleted);
    } catch (const std::exception&) {
        // The rows are stored; the pages show them at the next change or start.
    }
    _announcing = false;
    if (outcome.outside_writes && !_shut) {
        // Taken as seen by the announcement above; the next exchange looks at every row.
        _everything = true;
        _schedule(CHANGE_DELAY_MS);
    }
    if (generation == _generation) {
        _watch(watch);
        if (outcome.problem == SyncOutcome::Problem::none) {
            _problem = outcome.problem;
            _problem_detail.clear();
            _last_synced = QDateTime::currentDateTime();
        } else if (outcome.problem != SyncOutcome::Problem::cancelled) {
            _problem = outcome.problem;
            _problem_detail = outcome.detail;
        }
        // Files the sync service had not finished delivering are tried again soon; a file that
        // stays unreadable (damaged) is left to the minute, or every exchange would wake the next.
        _files_failed += outcome.files_failed;
        _skipped_retries = outcome.files_skipped > 0 ? _skipped_retries + 1 : 0;
        if (outcome.files_skipped > 0 && _skipped_retries <= SKIPPED_RETRIES) {
            _schedule(SKIPPED_RETRY_MS);
        }
        emit status_changed();
    }
    emit finished();
    if (_run_again) {
        _run_again = false;
        _request_run();
    }
}

void SyncService::_on_library_change(RowKind kind, const LibraryChange& change)
{
    // Changes are taken only while syncing; turning it on compares everything anyway.
    if (_announcing || _shut || !enabled()) {
        return;
    }
    if (change.kind == LibraryChange::Kind::reloaded) {
        _everything = true;
        // Announced during our own exchange only by a restore or another program: the next run looks
        // at everything, and waits at most for the minute.
        if (_running) {
            return;
        }
    } else {
        auto& ids = kind == RowKind::link       ? _pending.links
                    : kind == RowKind::category ? _pending.categories
                                                : _pending.notes;
        append(ids, change.ids);
    }
    _schedule(CHANGE_DELAY_MS);
}

void SyncService::_on_folder_changed(const QString& path)
{
    if (_shut || !enabled()) {
        return;
    }
    const QString pellio = QDir(_folder).filePath(SYNC_SUBFOLDER);
    if (path == QDir(_folder).path() && _watcher->directories().contains(pellio)) {
        // Other files beside ours in the chosen folder are none of our business.
        return;
    }
    _schedule(FOLDER_DELAY_MS);
}

void SyncService::_watch(const QStringList& paths)
{
    const QStringList watched = _watcher->directories();
    const QSet<QString> wanted(paths.begin(), paths.end());
    QStringList stale;
    for (const QString& path : watched) {
        if (!wanted.contains(path)) {
            stale << path;
        }
    }
    if (!stale.isEmpty()) {
        _watcher->removePaths(stale);
    }
    QStringList fresh;
    for (const QString& path : paths) {
        if (!watched.contains(path)) {
            fresh << path;
        }
    }
    if (!fresh.isEmpty()) {
        _watcher->addPaths(fresh);
    }
}

QString SyncService::status_text() const
{
    if (!enabled()) {
        return t(QStringLiteral("sync_off"));
    }
    const QString where = QDir::toNativeSeparators(_folder);
    const QString why = _problem_detail.isEmpty() ? where : _problem_detail;
    switch (_problem) {
        case SyncOutcome::Problem::none:
        case SyncOutcome::Problem::cancelled:
            break;
        case SyncOutcome::Problem::folder_missing:
            return t(QStringLiteral("sync_folder_missing")).arg(where);
        case SyncOutcome::Problem::folder_unwritable:
            return t(QStringLiteral("sync_folder_unwritable")).arg(why);
        case SyncOutcome::Problem::folder_full:
            return t(QStringLiteral("sync_folder_full"));
        case SyncOutcome::Problem::database:
            return t(QStringLiteral("sync_database_failed")).arg(why);
        case SyncOutcome::Problem::other:
            return t(QStringLiteral("sync_failed")).arg(why);
    }
    // Given up files stay named until sync starts again: what they held never arrived.
    if (_files_failed == 1) {
        return t(QStringLiteral("sync_file_unreadable"));
    }
    if (_files_failed > 1) {
        return t(QStringLiteral("sync_files_unreadable")).arg(_files_failed);
    }
    if (!_last_synced.isValid()) {
        return t(_running ? QStringLiteral("sync_running") : QStringLiteral("sync_waiting"));
    }
    const bool today = _last_synced.date() == QDate::currentDate();
    const QString when =
        _last_synced.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"));
    return t(QStringLiteral("sync_last")).arg(when);
}

}  // namespace pellio

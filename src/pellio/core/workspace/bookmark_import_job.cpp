#include "pellio/core/workspace/bookmark_import_job.h"

#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/storage/db.h"

namespace pellio {

void back_up_before_import(BackupStore& backups, const std::function<void(const QString& text)>& report)
{
    try {
        backups.make_backup(BackupKind::Import);
    } catch (const std::exception& e) {
        report(t(QStringLiteral("backup_skipped")).arg(QString::fromUtf8(e.what())));
    }
}

ImportSummary run_import_job(const ImportJob& job)
{
    BackupStore backups(job.data_dir);
    back_up_before_import(backups, job.backup_failed);

    ReadOptions read;
    // Asked on this thread: the read stops within a step once halted.
    read.progress = [&job](qint64, qint64) { return !job.halted(); };
    const BookmarkFile file = read_bookmark_file(job.path, read);
    if (job.halted()) {
        throw ImportCancelled();
    }
    ImportOptions options = job.options;
    options.progress = [&job](qint64 done, qint64 total) {
        if (job.halted()) {
            return false;
        }
        job.progress(done, total);
        return true;
    };
    // Its own connection: the window's stays free for reading while this one writes.
    Database db(job.db_path);
    return import_bookmarks(db, file.bookmarks, options);
}

}  // namespace pellio

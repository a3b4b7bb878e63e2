#pragma once

#include "pellio/core/bookmarks/bookmark_import.h"
#include "pellio/core/storage/backups.h"

#include <QString>
#include <functional>

namespace pellio {

// The copy before an import. Without it the import still runs (it only adds links, and undo takes
// it back while the program runs); `report` is told why, in the current language.
void back_up_before_import(BackupStore& backups, const std::function<void(const QString& text)>& report);

// What an import off the window's thread needs to know, copied to its thread.
struct ImportJob {
    QString data_dir;
    QString db_path;
    QString path;
    ImportOptions options;
    // Asked often; true stops the read or the import, and nothing is stored (ImportCancelled).
    std::function<bool()> halted;
    // How far the import is: every so often, and at the end.
    std::function<void(qint64 done, qint64 total)> progress;
    // A failed backup, in words.
    std::function<void(const QString& text)> backup_failed;
};

// Backs up, reads the file and imports it through a connection of its own, in one transaction that
// commits only when nothing halted it.
ImportSummary run_import_job(const ImportJob& job);

}  // namespace pellio

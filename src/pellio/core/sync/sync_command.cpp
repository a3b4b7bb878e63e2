/*
 * Runs one exchange from the command line and reports it through the two callbacks. The instance
 * guard comes first, then the folder setting, then the device id, and only then the engine; each
 * step that cannot go on prints its reason and returns 1.
 */
#include "pellio/core/sync/sync_command.h"

#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/instance_guard.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/sync/sync_engine.h"

#include <QDir>
#include <QUuid>

namespace pellio {

namespace {

// Adds up the three kinds: 1 category, 4 links and 2 notes are reported as 7.
qsizetype count(const RowIds& ids)
{
    return static_cast<qsizetype>(ids.categories.size() + ids.links.size() + ids.notes.size());
}

// The engine's detail is preferred and the folder's path stands in when it is empty. A missing
// folder is named by its path whatever the detail says, and a full one needs neither.
QString reason(const SyncOutcome& outcome, const QString& folder)
{
    const QString why = outcome.detail.isEmpty() ? QDir::toNativeSeparators(folder) : outcome.detail;
    switch (outcome.problem) {
        case SyncOutcome::Problem::folder_missing:
            return t(QStringLiteral("sync_folder_missing")).arg(QDir::toNativeSeparators(folder));
        case SyncOutcome::Problem::folder_full:
            return t(QStringLiteral("sync_folder_full"));
        case SyncOutcome::Problem::folder_unwritable:
            return t(QStringLiteral("sync_folder_unwritable")).arg(why);
        case SyncOutcome::Problem::database:
            return t(QStringLiteral("sync_database_failed")).arg(why);
        default:
            return t(QStringLiteral("sync_failed")).arg(why);
    }
}

}  // namespace

int sync_for_command_line(const QString& data_dir, const std::function<void(const QString&)>& print,
                          const std::function<void(const QString&)>& print_error)
{
    // Held while the exchange runs: a window started meanwhile asks this process to show itself,
    // gets no answer and says so, instead of syncing beside it.
    InstanceGuard guard(data_dir);
    if (!guard.is_primary()) {
        // Status 0 here means that the running instance was asked, not that its exchange
        // succeeded; nothing waits for the result, so no counts are printed.
        if (guard.ask_primary_to_sync()) {
            print(t(QStringLiteral("sync_cli_asked")));
            return 0;
        }
        print_error(t(QStringLiteral("already_running")));
        return 1;
    }
    AppSettings settings(data_dir);
    const QString folder = settings.text(SYNC_FOLDER_SETTING);
    if (folder.isEmpty()) {
        print_error(t(QStringLiteral("sync_cli_no_folder")));
        return 1;
    }
    QString device = settings.value(SYNC_DEVICE_ID_SETTING);
    // Made on the first run and stored before the engine starts, so later runs present the same id
    // even if this exchange fails.
    if (device.isEmpty()) {
        device = QUuid::createUuid().toString(QUuid::Id128);
        settings.set(SYNC_DEVICE_ID_SETTING, device);
    }
    SyncEngine engine(QDir(data_dir).filePath(DB_NAME), data_dir, folder, device);
    const SyncOutcome outcome = engine.run(SyncRequest{});
    if (outcome.problem != SyncOutcome::Problem::none) {
        print_error(reason(outcome, folder));
        return 1;
    }
    // The numbers fill the placeholders in this order, so each translation has to keep their
    // numbering.
    print(t(QStringLiteral("sync_cli_done"))
              .arg(QString::number(count(outcome.added)), QString::number(count(outcome.edited)),
                   QString::number(count(outcome.deleted)), QString::number(outcome.files_read),
                   QString::number(outcome.bytes_written)));
    // Unread files do not fail the run: with 1 failed and 2 skipped, the plural text gets 3 and
    // the status remains 0. The singular text takes no number.
    const int unread = outcome.files_failed + outcome.files_skipped;
    if (unread == 1) {
        print(t(QStringLiteral("sync_file_unreadable")));
    } else if (unread > 1) {
        print(t(QStringLiteral("sync_files_unreadable")).arg(unread));
    }
    return 0;
}

}  // namespace pellio

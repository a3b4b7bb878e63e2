#pragma once

#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/background.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/core/library/library.h"
#include "pellio/core/storage/backups.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace pellio {

class AssetManager;
class LinkChecker;
class SyncService;
class UpdateService;

// What one window works on: the library (the database and its history), the picture store, and
// the settings with the live language and theme. No widget: pages and dialogs are handed the
// session and follow its signals and the library's.
class Session : public QObject {
    Q_OBJECT
public:
    // Opens everything under `data_dir` and applies the saved language and palette. Fails when the
    // database cannot be opened, naming the file.
    explicit Session(const QString& data_dir, QObject* parent = nullptr);
    ~Session() override;

    Library& library() { return *_library; }
    AssetManager& assets() { return *_assets; }
    const QString& data_dir() const { return _data_dir; }
    // The settings of the data folder; everything that reads or writes one goes through it.
    AppSettings& settings() { return _settings; }
    // Sync with other computers through a folder; idle until one is chosen.
    SyncService& sync() { return *_sync; }
    // The update check, the installer download and the hand-over.
    UpdateService& update() { return *_update; }
    // Link checks and icon fetches; a run goes on whatever the pages do.
    LinkChecker& link_checker() { return *_link_checker; }

    // Switches the interface language ("en" or "ar"), saves it and announces it. An unknown code
    // is kept in the file and reads as English next time.
    void set_language(const QString& lang_code);
    // Saves the palette ("dark" or "light", normalised) and announces it; the window repaints
    // itself in it.
    void set_theme(const QString& theme_name);
    // The palette last chosen.
    const QString& current_theme() const { return _theme; }
    // Asks the window to close (after the update hand-over, say).
    void on_close();
    // Closes the database at shutdown, after ending an exchange with the sync folder; while a long
    // task runs (an import) the close waits for its end, and the task sees closing() and stops.
    void close();
    bool closing() const { return _closing; }

    // Marks a long task that keeps the database open while the window's events run.
    class Busy {
    public:
        explicit Busy(Session& session);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        QPointer<Session> _session;
    };

    // Imports bookmarks into the library as one step to undo, after a backup of the library.
    ImportSummary import_bookmarks(const std::vector<Bookmark>& bookmarks, const ImportOptions& options);

    // The backups of the data folder.
    BackupStore& backups() { return _backups; }
    // Makes the day's backup, if there is none yet, off the window's thread; a failure is announced
    // once per run through backup_problem.
    void start_daily_backup();
    // Replaces the library with a backup (backing the current one up first) and shows it on every
    // page; the history of changes starts again. Fails with the reason, changing nothing.
    void restore_backup(const QString& file);

signals:
    void language_changed(const QString& lang_code);
    void theme_changed(const QString& theme_name);
    void close_requested();
    // A backup could not be made; said once per run, since a folder that cannot be written fails
    // every time.
    void backup_problem(const QString& text);

private:
    QString _data_dir;
    AppSettings _settings;
    QString _theme;
    std::unique_ptr<Library> _library;
    std::unique_ptr<AssetManager> _assets;
    // After the library: its exchange ends before the library goes.
    std::unique_ptr<SyncService> _sync;
    std::unique_ptr<UpdateService> _update;
    // After the library and the pictures, which its runs write.
    std::unique_ptr<LinkChecker> _link_checker;
    void _report_backup_failure(const QString& text);

    BackupStore _backups;
    bool _backup_problem_said = false;
    // Last: its jobs end before anything they use goes.
    Background _jobs;
    int _busy = 0;
    bool _closing = false;
};

}  // namespace pellio

#pragma once

#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/core/library/library.h"
#include "pellio/core/storage/backups.h"
#include "pellio/core/workspace/workspace.h"

#include <QObject>
#include <QString>
#include <memory>

namespace pellio {

class AssetManager;
class LibraryIndex;
class LinkChecker;
class SyncService;
class UpdateService;

// What one window works on: the core services of the data folder (the settings, the library with
// its history, the backups, the import), the picture store, and the live language and theme. No
// widget: pages and dialogs are handed the session and follow its signals and the library's.
class Session : public QObject {
    Q_OBJECT
public:
    // Opens everything under `data_dir` and applies the saved language and palette. Fails when the
    // database cannot be opened, naming the file.
    explicit Session(const QString& data_dir, QObject* parent = nullptr);
    ~Session() override;

    // The core services, as the command line has them too.
    Workspace& workspace() { return *_workspace; }
    Library& library() { return _workspace->library(); }
    AssetManager& assets() { return *_assets; }
    const QString& data_dir() const { return _workspace->data_dir(); }
    // The settings of the data folder; everything that reads or writes one goes through it.
    AppSettings& settings() { return _workspace->settings(); }
    // Sync with other computers through a folder; idle until one is chosen.
    SyncService& sync() { return *_sync; }
    // The update check, the installer download and the hand-over.
    UpdateService& update() { return *_update; }
    // Link checks and icon fetches; a run goes on whatever the pages do.
    LinkChecker& link_checker() { return *_link_checker; }
    // Every link in memory with its search text and category order, for every search.
    LibraryIndex& library_index() { return *_index; }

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
    // Closes the database at shutdown, after ending an exchange with the sync folder and stopping an
    // import (which then stores nothing).
    void close();

    // The backups of the data folder.
    BackupStore& backups() { return _workspace->backups(); }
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
    std::unique_ptr<Workspace> _workspace;
    QString _theme;
    std::unique_ptr<AssetManager> _assets;
    // After the library: its exchange ends before the library goes.
    std::unique_ptr<SyncService> _sync;
    std::unique_ptr<UpdateService> _update;
    // After the library and the pictures, which its runs write.
    std::unique_ptr<LinkChecker> _link_checker;
    std::unique_ptr<LibraryIndex> _index;
};

}  // namespace pellio

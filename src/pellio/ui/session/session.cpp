#include "pellio/ui/session/session.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/links/link_checker.h"
#include "pellio/core/sync/sync_service.h"
#include "pellio/core/update/update_service.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/style/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <stdexcept>

namespace pellio {

Session::Session(const QString& data_dir, QObject* parent)
    : QObject(parent), _data_dir(data_dir), _settings(data_dir), _backups(data_dir)
{
    setObjectName(QStringLiteral("session"));
    set_lang(_settings.value(LANG_SETTING));
    _theme = _settings.value(THEME_SETTING);
    set_appearance_mode(_theme == QLatin1StringView("dark") ? QStringLiteral("Dark")
                                                            : QStringLiteral("Light"));
    pellio::set_theme(_theme);

    const QString db_file = QDir(_data_dir).filePath(DB_NAME);
    try {
        _library = std::make_unique<Library>(db_file, this, _backups.upgrade_hook());
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot open the database " +
                                 QDir::toNativeSeparators(db_file).toStdString() + ": " + e.what());
    }
    _assets = std::make_unique<AssetManager>(_data_dir);
    _sync = std::make_unique<SyncService>(*_library, _data_dir, _settings);
    _update = std::make_unique<UpdateService>(_settings);
    _link_checker = std::make_unique<LinkChecker>(
        *_library, [assets = _assets.get()](const QString& url) { return assets->fetch_site_icon(url); });
}

Session::~Session() = default;

void Session::set_language(const QString& lang_code)
{
    set_lang(lang_code);
    // Stored as given: an unknown code is kept in the file and reads as English next time.
    _settings.set(LANG_SETTING, lang_code);
    emit language_changed(LANG.str());
}

void Session::set_theme(const QString& theme_name)
{
    _theme = THEME_SETTING.normalise(theme_name);
    _settings.set(THEME_SETTING, _theme);
    emit theme_changed(_theme);
}

void Session::on_close()
{
    emit close_requested();
}

void Session::close()
{
    _closing = true;
    // A download in flight is cut off; the window goes now, not when the transfer ends.
    _update->shutdown();
    // Its thread writes through a connection of its own: it ends before the file closes.
    _sync->shutdown();
    _link_checker->cancel();
    if (_busy > 0) {
        return;
    }
    // The window goes regardless: a connection that fails to close has nothing left to lose.
    ignore_failure([this] { _library->close(); });
}

Session::Busy::Busy(Session& session) : _session(&session)
{
    ++session._busy;
}

Session::Busy::~Busy()
{
    if (_session && --_session->_busy == 0 && _session->_closing) {
        _session->close();
    }
}

ImportSummary Session::import_bookmarks(const std::vector<Bookmark>& bookmarks, const ImportOptions& options)
{
    // A failed copy does not stop the import, which undo can still take back while the window runs.
    try {
        _backups.make_backup(BackupKind::Import);
    } catch (const std::exception& e) {
        _report_backup_failure(t(QStringLiteral("backup_skipped")).arg(QString::fromUtf8(e.what())));
    }
    return _library->import_bookmarks(bookmarks, options);
}

void Session::_report_backup_failure(const QString& text)
{
    if (_backup_problem_said || _closing) {
        return;
    }
    _backup_problem_said = true;
    emit backup_problem(text);
}

void Session::start_daily_backup()
{
    // The copy made before an older file was upgraded, when opening, may have failed.
    if (_backups.claim_failure_report()) {
        _report_backup_failure(_backups.last_failure());
    }
    // Its own store and connection: a large library takes a while to copy, and the window goes on.
    _jobs.run(
        this, [dir = _data_dir](const JobControl&) { BackupStore(dir).backup_if_due(); }, [] {},
        [this](const QString& failure) { _report_backup_failure(failure); });
}

void Session::restore_backup(const QString& file)
{
    const Busy busy(*this);
    _backups.restore(_library->db(), file);
    _library->clear_history();
    _library->announce_reload();
}

}  // namespace pellio

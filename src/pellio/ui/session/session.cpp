#include "pellio/ui/session/session.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/links/library_index.h"
#include "pellio/core/links/link_checker.h"
#include "pellio/core/sync/sync_service.h"
#include "pellio/core/update/update_service.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/style/theme.h"

namespace pellio {

Session::Session(const QString& data_dir, QObject* parent)
    : QObject(parent), _workspace(std::make_unique<Workspace>(data_dir, this))
{
    setObjectName(QStringLiteral("session"));
    set_lang(settings().value(LANG_SETTING));
    _theme = settings().value(THEME_SETTING);
    set_appearance_mode(_theme == QLatin1StringView("dark") ? QStringLiteral("Dark")
                                                            : QStringLiteral("Light"));
    pellio::set_theme(_theme);
    connect(_workspace.get(), &Workspace::backup_problem, this, &Session::backup_problem);
    _assets = std::make_unique<AssetManager>(data_dir);
    _sync = std::make_unique<SyncService>(library(), data_dir, settings());
    _update = std::make_unique<UpdateService>(settings());
    _link_checker = std::make_unique<LinkChecker>(
        library(), [assets = _assets.get()](const QString& url) { return assets->fetch_site_icon(url); });
    // Built off the window's thread while the first page is shown from the file.
    _index = std::make_unique<LibraryIndex>(library());
    _index->start();
}

Session::~Session() = default;

void Session::set_language(const QString& lang_code)
{
    set_lang(lang_code);
    // Stored as given: an unknown code is kept in the file and reads as English next time.
    settings().set(LANG_SETTING, lang_code);
    emit language_changed(LANG.str());
}

void Session::set_theme(const QString& theme_name)
{
    _theme = THEME_SETTING.normalise(theme_name);
    settings().set(THEME_SETTING, _theme);
    emit theme_changed(_theme);
}

void Session::on_close()
{
    emit close_requested();
}

void Session::close()
{
    // A download in flight is cut off; the window goes now, not when the transfer ends.
    _update->shutdown();
    // Its thread writes through a connection of its own: it ends before the file closes.
    _sync->shutdown();
    _link_checker->cancel();
    _workspace->close();
}

void Session::start_daily_backup()
{
    _workspace->start_daily_backup();
}

void Session::restore_backup(const QString& file)
{
    _workspace->restore_backup(file);
}

}  // namespace pellio

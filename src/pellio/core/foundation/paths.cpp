#include "pellio/core/foundation/paths.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/json_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>

namespace pellio {

QString app_data_dir()
{
    // An empty LOCALAPPDATA is used as it is: the folder lands in the working directory.
    const QString base = qEnvironmentVariableIsSet("LOCALAPPDATA")
                             ? qEnvironmentVariable("LOCALAPPDATA")
                             : QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Local"));
    QString dir = base.isEmpty() ? APP_SLUG : QDir(base).filePath(APP_SLUG);
    if (!QDir().mkpath(dir)) {
        throw std::runtime_error("Cannot create the data folder " +
                                 QDir::toNativeSeparators(dir).toStdString());
    }
    return dir;
}

Settings parse_app_settings(const QByteArray& bytes)
{
    // The parser would skip a byte-order mark silently; the file format has none.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return Settings::object();
    }
    Settings settings = Settings::object();
    // A file that is not JSON, or nests beyond the bound, is read as no settings: the defaults
    // apply and the next save writes a good file.
    ignore_failure([&] {
        Settings parsed = parse_json_bounded(std::string_view(bytes.constData(), bytes.size()));
        if (parsed.is_object()) {
            settings = std::move(parsed);
        }
    });
    return settings;
}

Settings load_app_settings(const QString& data_dir)
{
    QFile file(QDir(data_dir).filePath(SETTINGS_NAME));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return Settings::object();
    }
    return parse_app_settings(file.readAll());
}

std::string format_settings(const Settings& settings)
{
    return settings.dump(2, ' ', false, Settings::error_handler_t::strict);
}

void save_app_settings(const QString& data_dir, const Settings& settings)
{
    // Saving the settings is best effort by design: the choice still applies to this run.
    ignore_failure([&] {
        const std::string text = format_settings(settings);
        const QString final_path = QDir(data_dir).filePath(SETTINGS_NAME);
        const QString tmp_path = final_path + QStringLiteral(".tmp");
        QFile tmp(tmp_path);
        if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return;
        }
        const auto size = static_cast<qint64>(text.size());
        if (tmp.write(text.data(), size) != size || !tmp.flush()) {
            tmp.close();
            return;
        }
        tmp.close();
        // std::filesystem::rename replaces the target in one step on every platform we ship to.
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(tmp_path.toStdU16String()),
                                std::filesystem::path(final_path.toStdU16String()), ec);
    });
}

QString resource_path_for(const QString& app_dir, const QString& rel_name)
{
    // Installed forms: a "resources" folder beside the executable (the Windows installer), or
    // <prefix>/share/pellio beside <prefix>/bin (the Debian package). Otherwise the source tree's.
    const QDir exe_dir(app_dir);
    for (const QString& packaged : {QStringLiteral("resources"), QStringLiteral("../share/pellio")}) {
        const QString dir = QDir::cleanPath(exe_dir.filePath(packaged));
        if (QFileInfo(dir).isDir()) {
            return QDir(dir).filePath(rel_name);
        }
    }
    return QDir(QStringLiteral(PELLIO_SOURCE_RESOURCES)).filePath(rel_name);
}

QString resource_path(const QString& rel_name)
{
    if (QCoreApplication::instance() == nullptr) {
        return QDir(QStringLiteral(PELLIO_SOURCE_RESOURCES)).filePath(rel_name);
    }
    return resource_path_for(QCoreApplication::applicationDirPath(), rel_name);
}

}  // namespace pellio

/*
 * Holds the loaded settings in memory, saves whatever is set, and announces a key only when its
 * stored text differs.
 */
#include "pellio/core/foundation/app_settings.h"

#include <utility>

namespace pellio {

AppSettings::AppSettings(QString data_dir, QObject* parent)
    : QObject(parent), _data_dir(std::move(data_dir)), _settings(load_app_settings(_data_dir))
{
    setObjectName(QStringLiteral("settings"));
}

void AppSettings::set(const SettingKey& key, const QString& value)
{
    const auto it = _settings.is_object() ? _settings.find(std::string(key.name().data(), key.name().size()))
                                          : _settings.end();
    // Compared before saving, while _settings still holds the old text; a missing or non-string
    // member counts as changed.
    const bool same =
        it != _settings.end() && it->is_string() && it->get<std::string>() == value.toStdString();
    save_setting(_data_dir, _settings, key, value);
    if (!same) {
        emit changed(QString(key.name()));
    }
}

}  // namespace pellio

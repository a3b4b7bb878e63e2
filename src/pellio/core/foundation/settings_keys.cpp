/*
 * Turns raw members of the settings object into values the program accepts, and stores new ones.
 * read() passes a member through normalise(), which trims and lower-cases it before the key's own
 * function judges it, while text() skips all that. save_setting() changes the object in memory
 * first and then writes the file.
 */
#include "pellio/core/foundation/settings_keys.h"

#include "pellio/core/foundation/ignore_failure.h"

#include <QRegularExpression>
#include <exception>

namespace pellio {

namespace {

QString language_code(const QString& code)
{
    return code == QLatin1StringView("ar") ? code : QStringLiteral("en");
}

QString theme_name(const QString& name)
{
    return name == QLatin1StringView("light") ? name : QStringLiteral("dark");
}

QString kept_as_is(const QString& text)
{
    return text;
}

QString device_id(const QString& id)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    return hex32.match(id).hasMatch() ? id : QString();
}

// Eighteen digits at most keeps the number within a signed 64-bit integer; a sign, a fraction or a
// 19th digit gives empty text.
QString whole_seconds(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch() ? text : QString();
}

}  // namespace

const SettingKey LANG_SETTING("lang", "en", language_code);
const SettingKey THEME_SETTING("theme", "dark", theme_name);
const SettingKey SYNC_FOLDER_SETTING("sync_folder", "", kept_as_is);
const SettingKey SYNC_DEVICE_ID_SETTING("sync_device_id", "", device_id);
const SettingKey UPDATE_ISSUED_AT_SETTING("update_issued_at", "", whole_seconds);

QString SettingKey::normalise(const QString& text) const
{
    const QString key = text.trimmed().toLower();
    // The fallback skips the key's function, so it must already be in accepted form. " AR "
    // becomes "ar" before the language check and is kept.
    return key.isEmpty() ? QString(fallback()) : _normalise(key);
}

QString SettingKey::read(const Settings& settings) const
{
    if (!settings.is_object()) {
        return QString(fallback());
    }
    const auto it = settings.find(_name);
    if (it == settings.end() || it->is_null()) {
        return QString(fallback());
    }
    // A bare number still works: 1700000000 without quotes dumps to the same digits and passes
    // whole_seconds, while true becomes "true" and is rejected there.
    const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    return normalise(QString::fromStdString(text));
}

QString SettingKey::text(const Settings& settings) const
{
    if (!settings.is_object()) {
        return QString(fallback());
    }
    const auto it = settings.find(_name);
    if (it == settings.end() || !it->is_string() || it->get<std::string>().empty()) {
        return QString(fallback());
    }
    return QString::fromStdString(it->get<std::string>());
}

void SettingKey::write(Settings& settings, const QString& value) const
{
    // Indexing an array or a scalar by name would throw, so any other value is replaced by an
    // empty object, losing what it held.
    if (!settings.is_object()) {
        settings = Settings::object();
    }
    settings[_name] = value.toStdString();
}

void save_setting(const QString& data_dir, Settings& settings, const SettingKey& key, const QString& value)
{
    // Settings are best effort: the choice still applies to this run.
    ignore_failure([&] {
        key.write(settings, value);
        save_app_settings(data_dir, settings);
    });
}

}  // namespace pellio

#pragma once

#include "pellio/core/foundation/paths.h"

#include <QLatin1StringView>
#include <QString>

namespace pellio {

// One member of settings.json: its name, the value used when it is missing or empty, and how a
// stored text becomes a value the program accepts. Reading and writing go through the key, so
// the member name and its normalisation live in one place.
class SettingKey {
public:
    using Normalise = QString (*)(const QString& trimmed_lower);

    constexpr SettingKey(const char* name, const char* fallback, Normalise normalise)
        : _name(name), _fallback(fallback), _normalise(normalise)
    {
    }

    QLatin1StringView name() const { return QLatin1StringView(_name); }
    QLatin1StringView fallback() const { return QLatin1StringView(_fallback); }

    // The accepted form of a text: trimmed and lower-cased; empty gives the fallback, a text the
    // key does not accept gives what the key's normalisation makes of it.
    QString normalise(const QString& text) const;

    // The member's value, normalised. Missing, null, empty and a non-object give the fallback; a
    // value that is not text (a hand-edited file) is normalised from its JSON form.
    QString read(const Settings& settings) const;

    // The member's text exactly as stored, for values whose case matters (a folder): missing, null,
    // empty and a value that is not text give the fallback.
    QString text(const Settings& settings) const;

    // Stores the text as given: an existing member keeps its place, a new one goes last, and all
    // other members stay as they are.
    void write(Settings& settings, const QString& value) const;

private:
    const char* _name;
    const char* _fallback;
    Normalise _normalise;
};

// "lang": "en" or "ar"; anything else reads as "en".
extern const SettingKey LANG_SETTING;
// "theme": "dark" or "light"; anything else reads as "dark".
extern const SettingKey THEME_SETTING;

// "sync_folder": the folder a file-sync service keeps, as chosen; empty means sync is off. Read
// with text(): a path keeps its case.
extern const SettingKey SYNC_FOLDER_SETTING;
// "sync_device_id": this computer's name under the sync folder, 32 lower-case hex digits made once;
// anything else reads as empty, so a hand-edited value never reaches a path.
extern const SettingKey SYNC_DEVICE_ID_SETTING;

// "update_issued_at": the issue time (seconds since 1970) of the newest signed update manifest this
// computer has accepted; anything but digits reads as empty. An older manifest is a replay.
extern const SettingKey UPDATE_ISSUED_AT_SETTING;

// Writes the value under the key into `settings` and saves the file. Settings are best effort:
// a failure leaves the program running with the value in memory.
void save_setting(const QString& data_dir, Settings& settings, const SettingKey& key, const QString& value);

}  // namespace pellio

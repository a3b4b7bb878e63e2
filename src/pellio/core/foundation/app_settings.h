#pragma once

#include "pellio/core/foundation/paths.h"
#include "pellio/core/foundation/settings_keys.h"

#include <QObject>
#include <QString>

namespace pellio {

// The one owner of settings.json for a data folder: every reader and writer of a setting goes
// through it, so two parts of the program never save different copies of the file, and a part
// that depends on a setting hears when it changes. Lives on the window's thread; a job that needs
// a value is handed it when it starts.
class AppSettings : public QObject {
    Q_OBJECT
public:
    // Reads the file of `data_dir`; a missing or unreadable file gives the defaults.
    explicit AppSettings(QString data_dir, QObject* parent = nullptr);

    // The key's value, normalised (see SettingKey::read).
    QString value(const SettingKey& key) const { return key.read(_settings); }
    // The key's text as stored, for values whose case matters (see SettingKey::text).
    QString text(const SettingKey& key) const { return key.text(_settings); }
    // Stores the text as given and saves the file (best effort: a failure keeps the value for this
    // run). Announces the key when its stored text changed.
    void set(const SettingKey& key, const QString& value);

    // The whole object, members in file order.
    const Settings& object() const { return _settings; }
    const QString& data_dir() const { return _data_dir; }

signals:
    // The member name of a key whose stored text changed.
    void changed(const QString& key);

private:
    QString _data_dir;
    Settings _settings;
};

}  // namespace pellio

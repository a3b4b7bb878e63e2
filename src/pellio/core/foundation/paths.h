#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace pellio {

// The settings file's object, members in file order.
using Settings = nlohmann::ordered_json;

// The per-user data folder, created when missing. Throws std::runtime_error when it cannot be made.
QString app_data_dir();

// The settings object from "settings.json", or an empty object when the file is missing,
// unreadable, not UTF-8, not JSON, not an object, or starts with a byte-order mark.
Settings load_app_settings(const QString& data_dir);

// The settings object that the bytes of a settings file hold, or an empty object (the reading
// rules of load_app_settings, without the file).
Settings parse_app_settings(const QByteArray& bytes);

// Writes the object through "settings.json.tmp" and a rename; never reports a failure.
void save_app_settings(const QString& data_dir, const Settings& settings);

// The exact bytes that save_app_settings writes.
std::string format_settings(const Settings& settings);

// Path of a shipped resource file; whether it exists is not tested.
QString resource_path(const QString& rel_name);

// resource_path for an executable in the folder app_dir: its installed resource folder when there
// is one, else the source tree's.
QString resource_path_for(const QString& app_dir, const QString& rel_name);

}  // namespace pellio

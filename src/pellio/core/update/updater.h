#pragma once

#include "pellio/core/foundation/constants.h"
#include "pellio/core/update/manifest.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace pellio {

// The result of an update check.
struct UpdateInfo {
    QString latest_version;  // never empty, surrounding white space removed
    QString download_url;
    std::optional<QString> sha256;     // 64 lower-case hex digits, only when the server gave a good one
    std::optional<qint64> size_bytes;  // as the server gave it; informational
    // Set from a signed manifest: the size and digest are then the manifest's and binding, and
    // this is its issue time.
    std::optional<qint64> signed_issued_at;
};

// Bounds on what an update exchange may cost, whatever the server does. The defaults are the
// program's; tests shrink them.
struct UpdateLimits {
    int check_deadline_ms = 32000;  // the whole check, redirects included: four of its 8 s waits
    // A download whose size the check gave may pass it by a margin (see _download_size_bound);
    // without a size this is the cap.
    qint64 unannounced_max_bytes = qint64(1) << 30;
    // The slowest download tolerated: on average fewer bytes a second than this over a whole window.
    qint64 min_bytes_per_s = 1024;
    int rate_window_ms = 60000;
};

// (major, minor, patch); compared element by element.
using VersionTriple = std::array<quint64, 3>;

// "(\d+)(?:\.(\d+))?(?:\.(\d+))?"
extern const QRegularExpression VERSION_RE;

// "v1.0.4", "V1.0.4" and "1.0.4" all give (1, 0, 4); missing parts count as 0, no digits as (0, 0, 0).
VersionTriple _normalize_version(const std::optional<QString>& v);
bool is_newer_version(const QString& latest, const QString& current = APP_VERSION);

// Body bytes as UTF-8 (invalid bytes dropped), trimmed, and the JSON object they hold if they hold one.
std::pair<std::optional<nlohmann::ordered_json>, QString> _json_or_text(const QByteArray& body);

// The check answer turned into an UpdateInfo; InvalidValueError when it names no version, or a
// text that does not look like one.
UpdateInfo _update_info_from_answer(const std::optional<nlohmann::ordered_json>& object, const QString& text);

// A signed check answer turned into an UpdateInfo from its manifest (see check_for_updates).
UpdateInfo _signed_update_info(const std::optional<nlohmann::ordered_json>& object, const QString& text,
                               const UpdateTrust& trust);

// Exactly 64 lower-case hexadecimal digits.
bool _is_sha256_hex(const QString& text);

// Plain HTTP is allowed to this machine only ("localhost", "127.0.0.1"); InvalidValueError(message)
// otherwise. A redirect from HTTPS must stay on HTTPS, wherever it goes.
void _require_https(const QString& url, const char* message);

// GET with the updater's User-Agent; the answer is read up to 1 MiB, a larger one is an
// InvalidValueError. Redirect hops obey the same HTTPS rule as the check URL. The whole exchange
// ends after `deadline_ms` (0: no bound). Network errors pass through as HttpError.
std::pair<std::optional<nlohmann::ordered_json>, QString> _http_get_json_or_text(
    const QString& url, int timeout_s = 8, int deadline_ms = UpdateLimits().check_deadline_ms);

// With keys in `trust`, only a signed answer is taken, and its manifest gives the version, the
// download URL, the size and the digest; a signed version not newer than the running one while the
// answer claims a newer one is refused as a rollback. A check over HTTPS never names a plain HTTP
// download.
UpdateInfo check_for_updates(const QString& check_url = UPDATE_CHECK_URL, const UpdateLimits& limits = {},
                             const UpdateTrust& trust = {});

// The installer's file name chosen from the response headers: letters, digits, ".", "_" and "-"
// only, never a folder part, always ending in its extension, and never a name the update folder
// uses for itself (the script, a partial download).
QString _installer_file_name(const QByteArray& content_type, const QByteArray& content_disposition);

// "run_update.bat": the script in the update folder that runs the installer.
extern const QString UPDATE_SCRIPT_NAME;

// The folder that holds the downloaded installer and the script; created when missing.
QString _updates_dir();

// The most bytes a download may bring: the size the check announced with a margin (a tenth, at
// least 1 MiB), or the fixed cap when it announced none; a signed size exactly.
qint64 _download_size_bound(std::optional<qint64> announced_size, const UpdateLimits& limits = {},
                            bool signed_size = false);

// Streams the installer into the update folder and returns its full path. The name is chosen from
// the answer's headers before its body is read. A transfer that breaks off, passes the size bound
// (`announced_size` is the check's size_bytes) or falls under the rate floor throws and takes its
// partial file along. With `signed_size` the announced size is a signed manifest's: reading stops
// at it and a shorter installer fails. `on_progress`, when given, hears the bytes written so far
// after each chunk.
QString download_update(const QString& download_url = UPDATE_DOWNLOAD_URL, int timeout_s = 30,
                        std::optional<qint64> announced_size = std::nullopt, const UpdateLimits& limits = {},
                        const std::function<void(qint64)>& on_progress = {}, bool signed_size = false);

QString _sha256_file(const QString& path);
void verify_installer_sha256(const QString& installer_path, const std::optional<QString>& expected_sha256);

// The path that starts the application again.
QString _current_app_path();

// The exact bytes of "run_update.bat" for these two paths. A path that is not plain ASCII is
// written as %PELLIO_UPDATE_INSTALLER% or %PELLIO_UPDATE_APP%, which launch_installer_and_restart
// sets for cmd.exe.
QByteArray _update_script(const QString& installer_path, const QString& app_path);

// Writes "run_update.bat" and starts it detached through cmd.exe.
void launch_installer_and_restart(const QString& installer_path);

}  // namespace pellio

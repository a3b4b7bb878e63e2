#include "pellio/core/update/updater.h"

#include "pellio/core/foundation/device_write.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/json_reader.h"
#include "pellio/core/foundation/url_text.h"
#include "pellio/core/net/http.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>
#include <cmath>
#include <limits>

namespace pellio {

// Unicode digits count too, as a server may send them; each is read by its digit value.
const QRegularExpression VERSION_RE(QStringLiteral("(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"),
                                    QRegularExpression::UseUnicodePropertiesOption);

namespace {

const QByteArray USER_AGENT = QByteArrayLiteral("VORNA-Pellio-Updater");
const QString UPDATES_FOLDER = QStringLiteral("vorna_pellio_updates");
constexpr qint64 MAX_CHECK_ANSWER_BYTES = 1048576;
constexpr qint64 DOWNLOAD_CHUNK_BYTES = 262144;
// An announced size may be off a little (a re-signed installer); the bound allows a tenth more, at
// least this much.
constexpr qint64 MIN_SIZE_MARGIN_BYTES = 1048576;

// A digit run as a number; one too long for 64 bits saturates, so it still compares as huge.
quint64 digits_value(const QString& run)
{
    quint64 value = 0;
    for (const QChar c : run) {
        const auto d = static_cast<quint64>(c.digitValue());
        if (value > (std::numeric_limits<quint64>::max() - d) / 10) {
            return std::numeric_limits<quint64>::max();
        }
        value = value * 10 + d;
    }
    return value;
}

// Python-like truthiness: null, false, zero and empty containers are empty.
bool is_empty_value(const nlohmann::ordered_json& v)
{
    switch (v.type()) {
        case nlohmann::json::value_t::null:
            return true;
        case nlohmann::json::value_t::boolean:
            return !v.get<bool>();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return v.get<double>() == 0.0;
        case nlohmann::json::value_t::string:
            return v.get_ref<const std::string&>().empty();  // json::empty() is false for every string
        case nlohmann::json::value_t::array:
        case nlohmann::json::value_t::object:
            return v.empty();
        default:
            return true;
    }
}

QString json_to_text(const nlohmann::ordered_json& v)
{
    if (v.is_string()) {
        return QString::fromStdString(v.get<std::string>());
    }
    if (v.is_boolean()) {
        return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return QString::fromStdString(v.dump());
}

// The first member of `keys` that is present and not empty.
const nlohmann::ordered_json* first_present(const nlohmann::ordered_json& object,
                                            std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !is_empty_value(*it)) {
            return &*it;
        }
    }
    return nullptr;
}

std::optional<qint64> to_whole_number(const nlohmann::ordered_json& v)
{
    if (v.is_number_integer() || v.is_boolean()) {
        if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return v.get<qint64>();
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<qint64>(d);
    }
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok) {
            return n;
        }
    }
    return std::nullopt;
}

bool is_https(const QString& url)
{
    return split_url(url).scheme.toLower() == QLatin1StringView("https");
}

bool is_local_host(QString host)
{
    host = host.toLower();
    return host == QLatin1StringView("localhost") || host == QLatin1StringView("127.0.0.1");
}

// The host of a URL by the generic split: no user info, no port, no IPv6 brackets.
QString split_host(const QString& url)
{
    QString host = split_url(url).netloc;
    host = host.mid(host.lastIndexOf(u'@') + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        return close < 0 ? host.mid(1) : host.mid(1, close - 1);
    }
    const qsizetype colon = host.indexOf(u':');
    return colon < 0 ? host : host.left(colon);
}

// GET with the updater's header and per-wait time-out. Every redirect hop must obey the HTTPS rule,
// not only the URL we started from; a refused hop fails like a refused URL.
HttpResponse fetch(const QString& url, HttpOptions options, int timeout_s, const char* https_message,
                   QIODevice* sink = nullptr)
{
    options.headers.append({QByteArrayLiteral("User-Agent"), USER_AGENT});
    options.timeout_ms = timeout_s * 1000;
    bool refused = false;
    options.on_redirect = [&refused, https_message](const QUrl& from, const QUrl& to) {
        refused = true;
        const QString target = to.toString(QUrl::FullyEncoded);
        // Plain HTTP to this machine is for a URL given as such, never a step down from HTTPS.
        if (is_https(from.toString(QUrl::FullyEncoded)) && !is_https(target)) {
            throw InvalidValueError(https_message);
        }
        _require_https(target, https_message);
        refused = false;
    };
    try {
        return sink ? http_download(url, options, *sink, DOWNLOAD_CHUNK_BYTES) : http_get(url, options);
    } catch (const HttpError&) {
        if (refused) {
            throw InvalidValueError(https_message);
        }
        throw;
    }
}

// A body sent as it is, so its Content-Length counts its bytes.
bool is_identity(const QByteArray& content_encoding)
{
    const QByteArray encoding = content_encoding.trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

std::string seconds_text(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4).toStdString() + " s";
}

// Percent-decoding of a header's file name as UTF-8. An escape that is not "%" and two hex digits
// stays as written ("100%.exe" keeps its dot).
QString percent_decoded(const QString& text)
{
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const int high = in[i] == '%' && i + 2 < in.size() ? hex(in[i + 1]) : -1;
        const int low = high >= 0 ? hex(in[i + 2]) : -1;
        if (low >= 0) {
            out.append(char(high * 16 + low));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);
}

// A name that names no installer: nothing, dots alone, or no letter or digit after its last dot.
bool is_unusable_file_name(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        return name.isEmpty();
    }
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        if (name.at(i).isLetterOrNumber()) {
            return false;
        }
    }
    return true;
}

// Passes every write on to the file and says how much has been written.
class ProgressSink : public QIODevice {
public:
    ProgressSink(QIODevice& file, const std::function<void(qint64)>& on_progress)
        : _file(file), _on_progress(on_progress)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 written = _file.write(data, size);
        if (written < 0) {
            setErrorString(_file.errorString());
        } else if (written > 0) {
            _written += written;
            _on_progress(_written);
        }
        return written;
    }

private:
    QIODevice& _file;
    const std::function<void(qint64)>& _on_progress;
    qint64 _written = 0;
};

// Names the update folder uses for itself: the script and the partial downloads. Windows file
// names ignore letter case.
bool is_reserved_file_name(const QString& name)
{
    static const QRegularExpression part(
        QRegularExpression::anchoredPattern(QStringLiteral("download-.*\\.part")),
        QRegularExpression::CaseInsensitiveOption);
    return name.compare(UPDATE_SCRIPT_NAME, Qt::CaseInsensitive) == 0 || part.match(name).hasMatch();
}

QString clean_name_part(QString text)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9._-]+"));
    return text.replace(outside, QStringLiteral("_"));
}

}  // namespace

VersionTriple _normalize_version(const std::optional<QString>& v)
{
    QString text = v.value_or(QString()).trimmed().toLower();
    if (text.startsWith(u'v')) {
        text.remove(0, 1);
    }
    const QRegularExpressionMatch m = VERSION_RE.match(text);
    if (!m.hasMatch()) {
        return {0, 0, 0};
    }
    return {digits_value(m.captured(1)), digits_value(m.captured(2)), digits_value(m.captured(3))};
}

bool is_newer_version(const QString& latest, const QString& current)
{
    return _normalize_version(latest) > _normalize_version(current);
}

std::pair<std::optional<nlohmann::ordered_json>, QString> _json_or_text(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull);
    QString text = decoder.decode(body);
    text.remove(QChar(u'\0'));
    text = text.trimmed();
    std::optional<nlohmann::ordered_json> object;
    // Text that is not JSON (or nests beyond the bound) is no object: its text then stands as the
    // version, so a failed parse is an answer, not an error.
    ignore_failure([&] {
        auto parsed = parse_json_bounded(text.toStdString());
        if (parsed.is_object()) {
            object = std::move(parsed);
        }
    });
    return {std::move(object), text};
}

UpdateInfo _update_info_from_answer(const std::optional<nlohmann::ordered_json>& object, const QString& text)
{
    if (!object) {
        if (text.isEmpty()) {
            throw InvalidValueError("Update API returned empty response");
        }
        // A maintenance page or any other text is no version.
        if (!_is_version_text(text)) {
            throw InvalidValueError("Update API did not include a version");
        }
        return {text, UPDATE_DOWNLOAD_URL, std::nullopt, std::nullopt, std::nullopt};
    }
    UpdateInfo info;
    // Chosen before trimming: a "version" of spaces wins over "tag" and then counts as missing.
    if (const auto* version = first_present(*object, {"version", "tag", "latest"})) {
        info.latest_version = json_to_text(*version).trimmed();
    }
    if (!_is_version_text(info.latest_version)) {
        throw InvalidValueError("Update API did not include a version");
    }
    const auto* url = first_present(*object, {"download_url", "url"});
    info.download_url = url ? json_to_text(*url).trimmed() : UPDATE_DOWNLOAD_URL.trimmed();

    const auto sha = object->find("sha256");
    if (sha != object->end() && !sha->is_null()) {
        const QString digest = json_to_text(*sha).trimmed().toLower();
        if (_is_sha256_hex(digest)) {
            info.sha256 = digest;
        }
    }
    const auto size = object->find("size_bytes");
    if (size != object->end() && !size->is_null()) {
        info.size_bytes = to_whole_number(*size);
    }
    return info;
}

bool _is_sha256_hex(const QString& text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return re.match(text).hasMatch();
}

void _require_https(const QString& url, const char* message)
{
    if (is_https(url)) {
        return;
    }
    // Both readings of the host must be local, so no parser quirk can smuggle another host past us.
    if (!is_local_host(split_host(url)) || !is_local_host(QUrl(url).host())) {
        throw InvalidValueError(message);
    }
}

std::pair<std::optional<nlohmann::ordered_json>, QString> _http_get_json_or_text(const QString& url,
                                                                                 int timeout_s,
                                                                                 int deadline_ms)
{
    // One byte past the limit is kept, so an answer over it is told apart from one exactly at it.
    HttpOptions options;
    options.max_body_bytes = MAX_CHECK_ANSWER_BYTES + 1;
    options.truncate_at_cap = true;
    // Each wait is bounded by the time-out; a server that trickles would keep the whole going.
    options.deadline_ms = std::max(0, deadline_ms);
    HttpResponse response;
    try {
        response = fetch(url, options, timeout_s, "Update check URL must be https");
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::Deadline) {
            throw HttpError(
                "The update check took longer than " + seconds_text(deadline_ms) + " and was stopped",
                HttpError::Kind::Deadline);
        }
        throw;
    }
    if (response.body.size() > MAX_CHECK_ANSWER_BYTES) {
        throw InvalidValueError("Update API response is larger than 1 MiB");
    }
    return _json_or_text(response.body);
}

UpdateInfo check_for_updates(const QString& check_url, const UpdateLimits& limits, const UpdateTrust& trust)
{
    const QString url = normalize_http_url(check_url);
    _require_https(url, "Update check URL must be https");
    const auto [object, text] = _http_get_json_or_text(url, 8, limits.check_deadline_ms);
    UpdateInfo info;
    if (trust.signed_updates()) {
        info = _signed_update_info(object, text, trust);
    } else {
        info = _update_info_from_answer(object, text);
    }
    // The server named the download: from an HTTPS check it is a hop like a redirect. A URL that
    // cannot be read fails when the download starts, with its own message.
    QString named;
    ignore_failure([&] { named = normalize_http_url(info.download_url); });
    if (is_https(url) && !named.isEmpty() && !is_https(named)) {
        throw InvalidValueError("Download URL must be https");
    }
    return info;
}

UpdateInfo _signed_update_info(const std::optional<nlohmann::ordered_json>& object, const QString& text,
                               const UpdateTrust& trust)
{
    if (!object) {
        throw InvalidValueError("The update is not signed");
    }
    const UpdateManifest manifest = verify_signed_answer(*object, trust);
    if (!is_newer_version(manifest.version, trust.current_version)) {
        // An older signed installer offered as a newer version is a rollback; the same version is
        // simply up to date.
        std::optional<QString> claimed;
        ignore_failure([&] { claimed = _update_info_from_answer(object, text).latest_version; });
        if (claimed && is_newer_version(*claimed, trust.current_version)) {
            throw InvalidValueError("The update is not newer than the running version " +
                                    trust.current_version.toStdString());
        }
    }
    return {manifest.version, manifest.download_url, manifest.sha256, manifest.size_bytes,
            manifest.issued_at};
}

QString _installer_file_name(const QByteArray& content_type, const QByteArray& content_disposition)
{
    static const QRegularExpression encoded(QStringLiteral("filename\\*=UTF-8''([^;]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral("filename=\"?([^\";]+)\"?"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Header bytes are read as Latin-1, as HTTP defines them.
    const QString disposition = QString::fromLatin1(content_disposition);
    QString file_name;
    if (const auto m = encoded.match(disposition); m.hasMatch()) {
        file_name = percent_decoded(m.captured(1));
    }
    if (file_name.isEmpty()) {
        if (const auto m = plain.match(disposition); m.hasMatch()) {
            file_name = m.captured(1);
        }
    }

    QString ext;
    if (file_name.contains(u'.')) {
        ext = file_name.mid(file_name.lastIndexOf(u'.'));
    } else if (QString::fromLatin1(content_type).toLower().contains(QLatin1StringView("msi"))) {
        ext = QStringLiteral(".msi");
    } else {
        ext = QStringLiteral(".exe");
    }

    QString name = clean_name_part(file_name.isEmpty() ? QStringLiteral("PellioSetup") + ext : file_name);
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && (name.at(begin) == u'.' || name.at(begin) == u'_')) {
        ++begin;
    }
    while (end > begin && (name.at(end - 1) == u'.' || name.at(end - 1) == u'_')) {
        --end;
    }
    name = name.mid(begin, end - begin);
    ext = clean_name_part(ext);
    if (!name.toLower().endsWith(ext.toLower())) {
        name += ext;
    }
    // ".", ".." or "u." would name the update folder itself or a file without an extension; the
    // script's name would be overwritten by the script, which would then run itself.
    if (is_unusable_file_name(name) || is_reserved_file_name(name)) {
        return _installer_file_name(content_type, QByteArray());
    }
    return name;
}

QString _updates_dir()
{
    QString dir = QDir(QDir::tempPath()).filePath(UPDATES_FOLDER);
    if (!QDir().mkpath(dir)) {
        throw std::runtime_error(
            QString("Cannot create the folder " + QDir::toNativeSeparators(dir)).toStdString());
    }
    return dir;
}

qint64 _download_size_bound(std::optional<qint64> announced_size, const UpdateLimits& limits,
                            bool signed_size)
{
    if (!announced_size || *announced_size < 0) {
        return limits.unannounced_max_bytes;
    }
    if (signed_size) {
        return *announced_size;
    }
    const qint64 margin = std::max<qint64>(MIN_SIZE_MARGIN_BYTES, *announced_size / 10);
    return *announced_size > std::numeric_limits<qint64>::max() - margin ? std::numeric_limits<qint64>::max()
                                                                         : *announced_size + margin;
}

QString download_update(const QString& download_url, int timeout_s, std::optional<qint64> announced_size,
                        const UpdateLimits& limits, const std::function<void(qint64)>& on_progress,
                        bool signed_size)
{
    const QString url = normalize_http_url(download_url);
    _require_https(url, "Download URL must be https");
    const QDir dir(_updates_dir());

    const qint64 bound = _download_size_bound(announced_size, limits, signed_size);
    const bool announced = announced_size && *announced_size >= 0;
    const auto too_large = [&]() {
        return HttpError(
            announced
                ? "Download stopped: the installer is larger than the " + std::to_string(*announced_size) +
                      (signed_size ? " bytes its signed manifest gives"
                                   : " bytes the update server announced")
                : "Download stopped: the installer is larger than " + std::to_string(bound) + " bytes",
            HttpError::Kind::TooLarge);
    };

    // The name comes from the answer's headers, so the body goes to a temporary file first; the
    // installer's own name only ever holds a complete transfer. A broken one takes its file along.
    QTemporaryFile part(dir.filePath(QStringLiteral("download-XXXXXX.part")));
    if (!part.open()) {
        throw std::runtime_error(
            QString("Cannot write to " + QDir::toNativeSeparators(dir.path()) + ": " + part.errorString())
                .toStdString());
    }
    HttpOptions options;
    options.max_body_bytes = bound;
    options.min_bytes_per_s = limits.min_bytes_per_s;
    options.rate_window_ms = limits.rate_window_ms;
    // Everything that the headers already decide is settled before a byte of the body is read.
    QString target;
    options.on_response = [&](const HttpResponse& head) {
        bool has_length = false;
        const qint64 length = head.header("Content-Length").trimmed().toLongLong(&has_length);
        if (has_length && is_identity(head.header("Content-Encoding")) && length > bound) {
            throw too_large();
        }
        target = dir.filePath(
            _installer_file_name(head.header("Content-Type"), head.header("Content-Disposition")));
        if (QFileInfo(target).isDir()) {
            throw std::runtime_error(
                QString("Cannot replace " + QDir::toNativeSeparators(target)).toStdString());
        }
    };
    HttpResponse response;
    try {
        std::optional<ProgressSink> counting;
        if (on_progress) {
            counting.emplace(part, on_progress);
        }
        response = fetch(url, options, timeout_s, "Download URL must be https",
                         counting ? static_cast<QIODevice*>(&*counting) : &part);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::TooLarge) {
            throw too_large();
        }
        if (e.kind() == HttpError::Kind::TooSlow) {
            throw HttpError("Download stopped: less than " + std::to_string(limits.min_bytes_per_s) +
                                " bytes a second arrived over " + seconds_text(limits.rate_window_ms),
                            HttpError::Kind::TooSlow);
        }
        throw;
    }
    if (!flush_all(part) || part.error() != QFileDevice::NoError) {
        throw std::runtime_error(QString("Cannot write the installer: " + write_failure(part)).toStdString());
    }
    // A body cut short on a connection without framing errors can still end "cleanly".
    bool has_length = false;
    const qint64 length = response.header("Content-Length").trimmed().toLongLong(&has_length);
    if (has_length && is_identity(response.header("Content-Encoding")) && part.size() != length) {
        throw HttpError("Download incomplete: received " + std::to_string(part.size()) + " of " +
                        std::to_string(length) + " bytes");
    }

    if (signed_size && part.size() != *announced_size) {
        throw HttpError("The installer's size differs from its signed manifest: received " +
                        std::to_string(part.size()) + " of " + std::to_string(*announced_size) + " bytes");
    }
    if (target.isEmpty()) {
        target = dir.filePath(
            _installer_file_name(response.header("Content-Type"), response.header("Content-Disposition")));
    }
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        throw std::runtime_error(QString("Cannot replace " + QDir::toNativeSeparators(target)).toStdString());
    }
    if (!part.rename(target)) {
        throw std::runtime_error(QString("Cannot save the installer as " + QDir::toNativeSeparators(target) +
                                         ": " + part.errorString())
                                     .toStdString());
    }
    part.setAutoRemove(false);
    return QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
}

}  // namespace pellio

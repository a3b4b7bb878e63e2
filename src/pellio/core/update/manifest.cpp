/*
 * Turns the signed part of an update answer into an UpdateManifest, or throws InvalidValueError at
 * the first rule it breaks. verify_signed_answer decodes the three base64 members, checks the key
 * and then the signature over the raw decoded bytes, and only then lets parse_manifest read those
 * bytes as JSON. Product, channel and times are judged last, on the parsed values. Nothing is
 * remembered here: the caller supplies the present time and the newest accepted issue time through
 * UpdateTrust.
 */
#include "pellio/core/update/manifest.h"

#include "pellio/core/foundation/errors.h"
#include "pellio/core/update/signature.h"

#include <QRegularExpression>
#include <QUrl>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace pellio {

const QString UPDATE_PRODUCT = QStringLiteral("pellio");
const QString UPDATE_CHANNEL = QStringLiteral(PELLIO_UPDATE_CHANNEL);

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void unreadable(const std::string& why)
{
    throw InvalidValueError("The update's manifest cannot be read: " + why);
}

// Refuses a member named twice (the parser would keep one of them silently) and any nested
// value: every member of a manifest is a plain value.
Json parse_flat_object(const QByteArray& bytes)
{
    // The parser would skip a byte-order mark without a word, so it has to be looked for
    // beforehand.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        unreadable("it begins with a byte-order mark");
    }
    // One set is enough for the whole text, because a second level of nesting is refused before
    // its keys are reached.
    std::set<std::string> names;
    int depth = 0;
    const Json::parser_callback_t check = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // The outer object brings the depth to 1, so {"a":{}} reaches 2 and is refused. An
                // outer array also gets to 1 and is left for the is_object check below.
                if (++depth > 1) {
                    unreadable("a member holds a nested value");
                }
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                --depth;
                break;
            case Json::parse_event_t::key:
                if (!names.insert(parsed.get<std::string>()).second) {
                    unreadable("the member \"" + parsed.get<std::string>() + "\" is given twice");
                }
                break;
            case Json::parse_event_t::value:
                break;
        }
        // False would drop the value from the result.
        return true;
    };
    Json object;
    try {
        // Empty input is a parse error too. The refusals thrown inside the callback are not the
        // parser's exceptions, so they pass the catch with their own message.
        object = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), check);
    } catch (const nlohmann::json::exception&) {
        unreadable("it is not JSON text in UTF-8");
    }
    if (!object.is_object()) {
        unreadable("it is not a JSON object");
    }
    return object;
}

// The reference points into `object`, which must outlive it.
const Json& member(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end()) {
        unreadable(std::string("the member \"") + name + "\" is missing");
    }
    return *it;
}

QString text_member(const Json& object, const char* name)
{
    const Json& value = member(object, name);
    // An empty string is refused like a wrong type, so callers need no check for emptiness.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        unreadable(std::string("the member \"") + name + "\" is not a text");
    }
    return QString::fromStdString(value.get<std::string>());
}

qint64 count_member(const Json& object, const char* name)
{
    const Json& value = member(object, name);
    // The parser stores only integers written without a sign as unsigned, so -1, 1.0 and 1e3 are
    // all refused. The upper bound, 9223372036854775807, keeps the conversion to qint64 from
    // wrapping.
    if (!value.is_number_unsigned() || value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        unreadable(std::string("the member \"") + name + "\" is not a whole number");
    }
    return value.get<qint64>();
}

// The three members that carry the signature, decoded; empty when any is missing.
std::vector<QByteArray> signed_parts(const Json& answer)
{
    std::vector<QByteArray> parts;
    // verify_signed_answer takes the parts by position, so this order must stay.
    for (const char* name : {"manifest", "signature", "key"}) {
        const auto it = answer.find(name);
        if (it == answer.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
            return {};
        }
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(it->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // Broken base64 throws instead of returning empty, so that a damaged signature is not
        // reported as a missing one.
        if (!decoded) {
            throw InvalidValueError("The update's signature is not valid");
        }
        parts.push_back(*decoded);
    }
    return parts;
}

}  // namespace

bool _is_version_text(const QString& text)
{
    // Unicode digits count, as the version reader takes them.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
                                           "[vV]?\\d+(?:\\.\\d+)*(?:[-+~]?[0-9A-Za-z][0-9A-Za-z.+~-]*)?")),
                                       QRegularExpression::UseUnicodePropertiesOption);
    // The whole text must match: "1.4rc2" passes, since the sign before a suffix is optional, but
    // "1.4 rc2" fails at the space.
    return text.size() <= 64 && re.match(text).hasMatch();
}

QList<QByteArray> parse_update_keys(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QList<QByteArray> keys;
    // Empty parts come from separators at either end. Text without any key gives an empty list,
    // which UpdateTrust takes as unsigned updates.
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const auto key =
            QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // One bad entry refuses the whole list, so a mistyped key is never dropped silently.
        if (!key || key.decoded.size() != ED25519_PUBLIC_KEY_BYTES) {
            throw InvalidValueError("Not an Ed25519 public key in base64: " + part.toStdString());
        }
        keys.append(*key);
    }
    return keys;
}

QList<QByteArray> built_in_update_keys()
{
    // UpdateService calls this to initialize a member, so a malformed built-in key throws while
    // the service is being constructed.
    return parse_update_keys(QStringLiteral(PELLIO_UPDATE_KEYS));
}

UpdateManifest parse_manifest(const QByteArray& bytes)
{
    // Members not asked for below are ignored, provided they are plain values and not repeated.
    const Json object = parse_flat_object(bytes);
    UpdateManifest m;
    m.product = text_member(object, "product");
    m.channel = text_member(object, "channel");
    m.version = text_member(object, "version");
    if (!_is_version_text(m.version)) {
        unreadable("the version is not a version");
    }
    m.download_url = text_member(object, "download_url");
    const QUrl url(m.download_url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1StringView("https") || url.host().isEmpty()) {
        unreadable("the download URL is not an https URL");
    }
    m.size_bytes = count_member(object, "size_bytes");
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    m.sha256 = text_member(object, "sha256");
    if (!hex.match(m.sha256).hasMatch()) {
        unreadable("the SHA-256 is not 64 hexadecimal digits");
    }
    m.sha256 = m.sha256.toLower();
    m.issued_at = count_member(object, "issued_at");
    m.expires_at = count_member(object, "expires_at");
    return m;
}

UpdateManifest verify_signed_answer(const Json& answer, const UpdateTrust& trust)
{
    const std::vector<QByteArray> parts = signed_parts(answer);
    if (parts.empty()) {
        throw InvalidValueError("The update is not signed");
    }
    const QByteArray& bytes = parts[0];
    const QByteArray& signature = parts[1];
    const QByteArray& key = parts[2];
    if (key.size() != ED25519_PUBLIC_KEY_BYTES || signature.size() != ED25519_SIGNATURE_BYTES) {
        throw InvalidValueError("The update's signature is not valid");
    }
    // The key arrives with the answer itself, so a matching signature means nothing unless the key
    // is also in the trusted list.
    if (!trust.keys.contains(key)) {
        throw InvalidValueError("The update is signed with a key this program does not trust");
    }
    if (!ed25519_verify(bytes, signature, key)) {
        throw InvalidValueError("The update's signature is not valid");
    }
    const UpdateManifest m = parse_manifest(bytes);
    if (m.product != trust.product || m.channel != trust.channel) {
        throw InvalidValueError("The update is for another product or channel");
    }
    // The expiry second itself is already too late: with expires_at 1000, a check at 999 passes
    // and one at 1000 is refused.
    if (m.expires_at <= trust.now) {
        throw InvalidValueError("The update's manifest has expired");
    }
    // An equal time passes, so the manifest accepted last can be checked again: after 500, another
    // 500 is taken and 499 is refused.
    if (m.issued_at < trust.newest_issued_at) {
        throw InvalidValueError("The update's manifest is older than one this computer has already accepted");
    }
    return m;
}

}  // namespace pellio

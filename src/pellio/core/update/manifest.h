#pragma once

#include "pellio/core/foundation/constants.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace pellio {

// The product and channel this build takes updates for.
extern const QString UPDATE_PRODUCT;
extern const QString UPDATE_CHANNEL;

// A version as a person writes one: digits and dots, an optional "v" before and an optional suffix
// after ("2.0.0-beta.1"), at most 64 characters. Markup, a page or a sentence is none.
bool _is_version_text(const QString& text);

// What the maker signs for one installer. The check answer carries its exact bytes (base64 in
// "manifest"), the Ed25519 signature over them ("signature") and the public key that made it
// ("key"), both base64. Times are whole seconds since 1970 (UTC).
struct UpdateManifest {
    QString product;
    QString channel;
    QString version;
    QString download_url;
    qint64 size_bytes = 0;
    QString sha256;  // 64 lower-case hex digits
    qint64 issued_at = 0;
    qint64 expires_at = 0;
};

// What a check needs to judge a signed answer.
struct UpdateTrust {
    // Raw 32-byte public keys; with none, updates are not signed and the answer is taken as it is.
    QList<QByteArray> keys;
    QString product = UPDATE_PRODUCT;
    QString channel = UPDATE_CHANNEL;
    QString current_version = APP_VERSION;
    // The newest issued-at this computer has accepted; an older manifest is a replay.
    qint64 newest_issued_at = 0;
    qint64 now = 0;

    bool signed_updates() const { return !keys.isEmpty(); }
};

// The keys this build was made with (PELLIO_UPDATE_KEYS), decoded.
QList<QByteArray> built_in_update_keys();

// Base64 keys separated by commas, semicolons or white space; InvalidValueError on a key that is
// not 32 bytes of base64.
QList<QByteArray> parse_update_keys(const QString& text);

// A manifest's bytes read strictly: one JSON object of UTF-8 text without a byte-order mark, no
// member twice, every member present with its type; InvalidValueError naming what is wrong.
UpdateManifest parse_manifest(const QByteArray& bytes);

// The signed part of a check answer judged against `trust` (which must hold keys): the signature
// by a listed key, then the manifest's product, channel, expiry and issue time. Refusals are
// InvalidValueErrors with a message a person can read. Whether the version is newer is the
// caller's to judge.
UpdateManifest verify_signed_answer(const nlohmann::ordered_json& answer, const UpdateTrust& trust);

}  // namespace pellio

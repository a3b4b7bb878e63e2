// The maker's signing command for updates.
//
//   pellio-sign keygen SECRET_KEY_FILE
//       Makes a key pair. Writes the secret key to the file (readable by its owner only; an
//       existing file is never replaced) and prints the public key for PELLIO_UPDATE_KEYS.
//   pellio-sign sign SECRET_KEY_FILE INSTALLER VERSION DOWNLOAD_URL [CHANNEL [DAYS]]
//       Prints the check answer for the installer: its manifest (product, channel, version, URL,
//       size, SHA-256, issued now, expiring after DAYS, 30 by default), the signature over the
//       manifest's exact bytes and the public key.

#include "pellio/core/update/manifest.h"
#include "pellio/core/update/updater.h"

#include <sodium.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

int usage()
{
    std::fputs(
        "usage: pellio-sign keygen SECRET_KEY_FILE\n"
        "       pellio-sign sign SECRET_KEY_FILE INSTALLER VERSION DOWNLOAD_URL [CHANNEL [DAYS]]\n",
        stderr);
    return 2;
}

std::string base64(const unsigned char* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).toBase64().toStdString();
}

int keygen(const QString& path)
{
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(public_key, secret_key);
    QFile file(path);
    // NewOnly: a key pair already made is never lost by a second run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        sodium_memzero(secret_key, sizeof secret_key);
        throw std::runtime_error("Cannot create " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    const std::string encoded = base64(secret_key, sizeof secret_key) + "\n";
    sodium_memzero(secret_key, sizeof secret_key);
    if (file.write(encoded.data(), qint64(encoded.size())) != qint64(encoded.size()) || !file.flush()) {
        throw std::runtime_error("Cannot write " + path.toStdString());
    }
    std::printf("%s\n", base64(public_key, sizeof public_key).c_str());
    return 0;
}

QByteArray read_secret_key(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    const auto key =
        QByteArray::fromBase64Encoding(file.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != crypto_sign_SECRETKEYBYTES) {
        throw std::runtime_error(path.toStdString() + " holds no secret key of pellio-sign");
    }
    return *key;
}

int sign(const QStringList& args)
{
    const QByteArray secret_key = read_secret_key(args[0]);
    const QString installer = args[1];
    const qint64 days = args.size() > 5 ? args[5].toLongLong() : 30;
    if (!QFileInfo(installer).isFile() || days <= 0) {
        return usage();
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json manifest;
    manifest["product"] = pellio::UPDATE_PRODUCT.toStdString();
    manifest["channel"] = (args.size() > 4 ? args[4] : pellio::UPDATE_CHANNEL).toStdString();
    manifest["version"] = args[2].toStdString();
    manifest["download_url"] = args[3].toStdString();
    manifest["size_bytes"] = QFileInfo(installer).size();
    manifest["sha256"] = pellio::_sha256_file(installer).toStdString();
    manifest["issued_at"] = now;
    manifest["expires_at"] = now + days * 86400;
    const std::string bytes = manifest.dump();
    // What the program will accept, checked before anything is signed.
    (void)pellio::parse_manifest(QByteArray::fromStdString(bytes));

    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), reinterpret_cast<const unsigned char*>(secret_key.constData()));
    Json answer;
    answer["version"] = manifest["version"];
    answer["download_url"] = manifest["download_url"];
    answer["size_bytes"] = manifest["size_bytes"];
    answer["sha256"] = manifest["sha256"];
    answer["manifest"] = QByteArray::fromStdString(bytes).toBase64().toStdString();
    answer["signature"] = base64(signature, sizeof signature);
    // The public half sits at the end of a libsodium secret key.
    answer["key"] =
        base64(reinterpret_cast<const unsigned char*>(secret_key.constData()) + crypto_sign_SEEDBYTES,
               crypto_sign_PUBLICKEYBYTES);
    std::printf("%s\n", answer.dump(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    if (sodium_init() < 0) {
        std::fputs("pellio-sign: the signature library could not start\n", stderr);
        return 1;
    }
    try {
        if (args.size() == 2 && args[0] == QLatin1StringView("keygen")) {
            return keygen(args[1]);
        }
        if (args.size() >= 5 && args.size() <= 7 && args[0] == QLatin1StringView("sign")) {
            return sign(args.mid(1));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pellio-sign: %s\n", e.what());
        return 1;
    }
    return usage();
}

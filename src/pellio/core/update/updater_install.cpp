// Digest check and the hand-over to the installer.
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/update/updater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace pellio {

const QString UPDATE_SCRIPT_NAME = QStringLiteral("run_update.bat");

namespace {

constexpr qint64 DIGEST_CHUNK_BYTES = 1048576;

QString quote_for_batch(const QString& path)
{
    // cmd expands %NAME% even inside quotes; a doubled percent is a literal one.
    QString escaped = QDir::toNativeSeparators(path);
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + u'"';
}

// cmd reads a batch file in the console's code page, never as UTF-8, so a path with anything but
// plain ASCII in it (an Arabic or accented profile name) reaches the script as a variable that
// cmd.exe inherits from this process; cmd keeps such a value as it is.
const char* const INSTALLER_VARIABLE = "PELLIO_UPDATE_INSTALLER";
const char* const APP_VARIABLE = "PELLIO_UPDATE_APP";

bool plain_ascii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

QString batch_path(const QString& path, const char* variable)
{
    if (plain_ascii(path)) {
        return quote_for_batch(path);
    }
    return u"\"%" + QLatin1StringView(variable) + u"%\"";
}

void set_inherited_variable(const char* name, const QString& value)
{
#ifdef Q_OS_WIN
    // The wide call keeps every character; the narrow one would go through the ANSI code page.
    _wputenv_s(reinterpret_cast<const wchar_t*>(QString::fromLatin1(name).utf16()),
               reinterpret_cast<const wchar_t*>(value.utf16()));
#else
    qputenv(name, value.toUtf8());
#endif
}

}  // namespace

QString _sha256_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QString("Cannot read " + QDir::toNativeSeparators(path) + ": " + file.errorString())
                .toStdString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (true) {
        const QByteArray chunk = file.read(DIGEST_CHUNK_BYTES);
        // read() gives an empty array both at the end of the file and on an error, so the error
        // state has to tell them apart; otherwise a partial read would yield a digest that looks
        // valid.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                throw std::runtime_error(
                    QString("Cannot read " + QDir::toNativeSeparators(path) + ": " + file.errorString())
                        .toStdString());
            }
            break;
        }
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

void verify_installer_sha256(const QString& installer_path, const std::optional<QString>& expected_sha256)
{
    // A missing digest becomes an empty text and is refused below, before the file is read, so no
    // digest never means "skip the check". Lower-casing comes first because _is_sha256_hex accepts
    // only a-f.
    const QString expected = expected_sha256.value_or(QString()).trimmed().toLower();
    if (!_is_sha256_hex(expected)) {
        throw InvalidValueError("Invalid expected sha256");
    }
    if (_sha256_file(installer_path).toLower() != expected) {
        throw InvalidValueError("Installer integrity check failed (sha256 mismatch)");
    }
}

QString _current_app_path()
{
    if (QCoreApplication::instance() != nullptr) {
        return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    }
    // Without an application object (a tool or a test that made none), ask the system.
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    // The call returns 0 on failure and the full buffer size when the path was cut off, so both
    // ends are excluded.
    if (n > 0 && n < std::size(buffer)) {
        return QString::fromWCharArray(buffer, int(n));
    }
    return QString();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

QByteArray _update_script(const QString& installer_path, const QString& app_path)
{
    const QString file_name = QFileInfo(installer_path).fileName();
    // Leading dots start a hidden name; they do not begin an extension.
    qsizetype first = 0;
    while (first < file_name.size() && file_name.at(first) == u'.') {
        ++first;
    }
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const bool msi =
        dot > first && file_name.mid(dot).compare(QLatin1StringView(".msi"), Qt::CaseInsensitive) == 0;

    const QStringList lines = {
        QStringLiteral("@echo off"),
        QStringLiteral("setlocal"),
        (msi ? QStringLiteral("start \"\" /wait msiexec /i ") : QStringLiteral("start \"\" /wait ")) +
            batch_path(installer_path, INSTALLER_VARIABLE),
        QStringLiteral("timeout /t 2 /nobreak >nul"),
        QStringLiteral("start \"\" ") + batch_path(app_path, APP_VARIABLE),
        QStringLiteral("endlocal"),
    };
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

void launch_installer_and_restart(const QString& installer_path)
{
    const QString app_path = _current_app_path();
    const QString script = QDir::toNativeSeparators(QDir(_updates_dir()).filePath(UPDATE_SCRIPT_NAME));
    QSaveFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(_update_script(installer_path, app_path)) < 0 ||
        !file.commit()) {
        throw std::runtime_error(QString("Cannot write " + script + ": " + file.errorString()).toStdString());
    }
    set_inherited_variable(INSTALLER_VARIABLE, QDir::toNativeSeparators(installer_path));
    set_inherited_variable(APP_VARIABLE, QDir::toNativeSeparators(app_path));
    if (!seam().start_detached(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), script})) {
        throw std::runtime_error(QString("Cannot start cmd.exe for " + script).toStdString());
    }
}

}  // namespace pellio

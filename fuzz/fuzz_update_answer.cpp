// The update client's readers of server input: the check answer, and the installer's file name
// from Content-Type and Content-Disposition.
#include "pellio/core/foundation/errors.h"
#include "pellio/core/update/updater.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Check answer: an UpdateInfo or one of its two refusals.
    const auto [object, text] = pellio::_json_or_text(bytes);
    try {
        const pellio::UpdateInfo info = pellio::_update_info_from_answer(object, text);
        require(!info.latest_version.isEmpty());
        require(info.latest_version == info.latest_version.trimmed());
        require(!info.sha256 || pellio::_is_sha256_hex(*info.sha256));
        (void)pellio::is_newer_version(info.latest_version);
    } catch (const pellio::InvalidValueError&) {
    }

    // Headers: the first line is the type, the rest the disposition.
    const qsizetype cut = bytes.indexOf('\n');
    const QByteArray type = cut < 0 ? QByteArray() : bytes.left(cut);
    const QByteArray disposition = cut < 0 ? bytes : bytes.mid(cut + 1);
    const QString name = pellio::_installer_file_name(type, disposition);
    static const QRegularExpression allowed(
        QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*\\.[A-Za-z0-9._-]*[A-Za-z0-9][A-Za-z0-9._-]*$"));
    require(allowed.match(name).hasMatch());
    require(name != QLatin1StringView(".") && name != QLatin1StringView(".."));
    return 0;
}

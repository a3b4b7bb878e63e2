// The settings file: any bytes give an object (maybe empty) without a crash, and what was read is
// written back so that reading it again gives the same object.
#include "pellio/core/foundation/paths.h"
#include "pellio/core/foundation/settings_keys.h"

#include <QByteArray>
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
    const pellio::Settings settings = pellio::parse_app_settings(bytes);
    require(settings.is_object());

    const std::string written = pellio::format_settings(settings);
    const pellio::Settings again = pellio::parse_app_settings(QByteArray::fromStdString(written));
    require(again == settings);
    require(pellio::format_settings(again) == written);

    // Whatever the file holds, the two keys read as values the program knows.
    const QString lang = pellio::LANG_SETTING.read(settings);
    require(lang == QLatin1StringView("en") || lang == QLatin1StringView("ar"));
    const QString theme = pellio::THEME_SETTING.read(settings);
    require(theme == QLatin1StringView("dark") || theme == QLatin1StringView("light"));
    return 0;
}

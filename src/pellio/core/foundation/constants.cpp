/*
 * Holds the program's titles, file names and web addresses in one place, partly built from macros
 * that the build has to supply as string literals.
 */
#include "pellio/core/foundation/constants.h"

namespace pellio {

const QString APP_TITLE = QStringLiteral("Pellio - VORNA Pro");
const QString APP_SLUG = QStringLiteral("voRNA_pro_pellio");
// "v" and the version of CMake's project(), where the version is written once.
const QString APP_VERSION = QStringLiteral("v" PELLIO_VERSION);
// The two literals join with no separator added: a base of "X" gives "X/api/pellio/check".
const QString UPDATE_CHECK_URL = QStringLiteral(PELLIO_UPDATE_BASE_URL "/api/pellio/check");
const QString UPDATE_DOWNLOAD_URL = QStringLiteral(PELLIO_UPDATE_BASE_URL "/api/pellio/download");
const QString DB_NAME = QStringLiteral("data.db");
const QString SETTINGS_NAME = QStringLiteral("settings.json");
const QString LOGO_FILENAME = QStringLiteral("ai-logo.png");
const QString ICON_ICO_FILENAME = QStringLiteral("logo.ico");
const QString MAKER_URL = QString::fromUtf8(PELLIO_MAKER_URL);
const QString MAKER_NOTICE = QString::fromUtf8(PELLIO_MAKER_NOTICE);

}  // namespace pellio

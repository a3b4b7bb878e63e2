#pragma once

#include <QString>

namespace pellio {

extern const QString APP_TITLE;
extern const QString APP_SLUG;
extern const QString APP_VERSION;
extern const QString UPDATE_CHECK_URL;
extern const QString UPDATE_DOWNLOAD_URL;
extern const QString DB_NAME;
extern const QString SETTINGS_NAME;
extern const QString LOGO_FILENAME;
extern const QString ICON_ICO_FILENAME;
// The maker's web site and the footer notice that names it (build-time settings).
extern const QString MAKER_URL;
extern const QString MAKER_NOTICE;

}  // namespace pellio

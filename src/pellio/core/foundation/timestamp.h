#pragma once

#include <QDateTime>
#include <QString>

namespace pellio {

// Current UTC time as "YYYY-MM-DD HH:MM:SS"; fractions are cut off.
QString now_iso();
QString format_iso(const QDateTime& when);

}  // namespace pellio

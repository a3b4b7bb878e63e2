/*
 * Converts a time to UTC and writes it as text, dropping the milliseconds.
 */
#include "pellio/core/foundation/timestamp.h"

namespace pellio {

QString format_iso(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString now_iso()
{
    return format_iso(QDateTime::currentDateTimeUtc());
}

}  // namespace pellio

#include "pellio/core/foundation/device_write.h"

#include <QCoreApplication>

namespace pellio {

bool write_all(QIODevice& device, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = device.write(data + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

bool flush_all(QFileDevice& file)
{
    // The first flush may have written part of the buffer; the second meets the refusal.
    return file.flush() || file.flush();
}

QString write_failure(const QIODevice& device)
{
    QString reason = device.errorString();
    // QIODevice's own text when nobody set one.
    if (reason.isEmpty() || reason == QCoreApplication::translate("QIODevice", "Unknown error")) {
        return QStringLiteral("only part of it could be written (the disk may be full)");
    }
    return reason;
}

}  // namespace pellio

#pragma once

#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace pellio {

// Writes all `size` bytes. A file whose disk fills up takes part of a write and reports nothing
// (its error text stays "Unknown error"); asking it again for the rest makes the system refuse,
// so the device then carries the system's own reason ("No space left on device").
bool write_all(QIODevice& device, const char* data, qint64 size);

// Flushes a file's buffer, asking again after a partial write for the same reason.
bool flush_all(QFileDevice& file);

// Why the last write_all or flush_all of `device` failed: the system's reason when it gave one.
QString write_failure(const QIODevice& device);

}  // namespace pellio

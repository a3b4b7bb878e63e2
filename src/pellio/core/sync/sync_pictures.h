#pragma once

// Pictures travel as files named by the SHA-256 of their content, written once into the sending
// device's "pictures" folder and copied on receipt into the local picture store
// ("<data>/images/<sha256><.ext>"), so one picture is stored once however many links show it.

#include "pellio/core/sync/sync_store.h"

#include <QString>
#include <QStringList>

namespace pellio::sync {

// A picture larger than this does not travel.
constexpr qint64 MAX_PICTURE_BYTES = qint64{64} * 1024 * 1024;

// The content name of a stored picture ("<sha256><.ext>"), remembered per path; empty when the
// file is missing or too large.
QString picture_name_of(SyncStore& store, const QString& data_dir, const QString& image_path);

// What publish_picture returns when the picture is readable here but could not be written out (a
// full or failing drive); -1 means it cannot travel at all (missing here, too large).
constexpr qint64 PICTURE_NOT_WRITTEN = -2;

// Puts the picture into `pictures_dir` unless it is there whole; the bytes written, -1 or
// PICTURE_NOT_WRITTEN.
qint64 publish_picture(const QString& data_dir, const QString& image_path, const QString& pictures_dir,
                       const QString& name);

// Makes sure the picture is in the local store, copying it from the first of `sources` that holds it
// with the right content; its image path ("images/<name>"), or empty when no source has it whole yet.
QString receive_picture(const QString& data_dir, const QStringList& sources, const QString& name);

}  // namespace pellio::sync

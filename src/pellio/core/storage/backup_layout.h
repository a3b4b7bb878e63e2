#pragma once

#include <QString>
#include <QStringList>

namespace pellio {

// What the database at `path` holds beside the layout a new library of this program has, one
// phrase each, read without writing; empty when it holds nothing else. The program's layout is the
// same tables with the same columns and constraints, the same indexes, and the header values
// (user_version, application_id, encoding, auto_vacuum) left as the program leaves them. A table of
// the program's own may be absent (an older layout); anything else (a trigger, a view, a virtual or
// extra table, a changed column) is named. Sync's tables ("sync_...") and their indexes are passed
// over: a restore puts this computer's own in their place, whatever the file holds. A file whose
// layout cannot be read fails with BackupError.
QStringList layout_differences(const QString& path);

// The create statement `sql` with letter case, runs of white space and spaces beside punctuation
// made uniform, so that texts SQLite stored from the same statement compare equal.
QString normalized_schema_sql(const QString& sql);

}  // namespace pellio

#pragma once

#include <QString>

namespace pellio {

// The tables named "sync_*" describe this computer, not the library: its device's progress through
// the others' files, its clock, and what it last exchanged of each row. A restore gives the copy
// `copy_path` those of the live library `live_path`, so a backup never rewinds them and what the
// restore changed goes out as changes made then; the copy also never hands out a row id the live
// library gave already. Fails with std::exception.
void keep_local_tables(const QString& live_path, const QString& copy_path);

}  // namespace pellio

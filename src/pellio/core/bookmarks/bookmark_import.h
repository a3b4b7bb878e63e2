#pragma once

#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/storage/rows.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellio {

class Database;

// What one import did.
struct ImportSummary {
    int imported = 0;        // links added
    int new_categories = 0;  // categories created for them
    int duplicates = 0;      // already in the library, or earlier in the same file
    int non_web = 0;         // not http or https addresses
    AddedRows added;         // the rows made, to take the import back
};

struct ImportOptions {
    // Stores a decoded icon's bytes (at most 64 KiB) as a picture; gives its image reference, or no
    // value when the bytes are not a picture. Without it, icons are ignored.
    std::function<std::optional<QString>(const QByteArray& bytes)> store_icon;
    // Told how far the import is; answering false cancels it and nothing is stored.
    std::function<bool(qint64 done, qint64 total)> progress;
};

// An import that its progress callback cancelled; the library is as it was.
class ImportCancelled : public std::runtime_error {
public:
    ImportCancelled() : std::runtime_error("The import was cancelled.") {}
};

// Largest icon picture taken from a bookmark file.
constexpr qsizetype MAX_ICON_BYTES = qsizetype{64} * 1024;

// The picture bytes of a "data:image/...;base64," URI, or no value when it is something else or
// decodes to more than MAX_ICON_BYTES.
std::optional<QByteArray> decode_icon_data_uri(const QString& uri);

// Adds the bookmarks as links in one transaction: all of them or, on any failure or a cancel,
// none. Duplicates (by canonical_url_key) and addresses that are not web addresses are counted
// and skipped. Links are added oldest first, so the newest bookmark lists first.
ImportSummary import_bookmarks(Database& db, const std::vector<Bookmark>& bookmarks,
                               const ImportOptions& options = {});

// read_bookmark_file, then import_bookmarks.
ImportSummary import_bookmark_file(Database& db, const QString& path, const ImportOptions& options = {});

}  // namespace pellio

#pragma once

#include "pellio/core/storage/db.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace pellio {

struct ExportOptions {
    // A link picture as small PNG bytes, or empty for none. Without it, no icons are written.
    std::function<QByteArray(const QString& image_path)> icon_png;
};

// The bookmark-file HTML of these links: uncategorised links at the top level, then one folder per
// category in the given order, links oldest first. `links` come newest first, as list_links gives them.
QByteArray bookmark_html(const std::vector<LinkRow>& links, const std::vector<CategoryRow>& categories,
                         const ExportOptions& options = {});

// Writes every link of the library to `path` through a temporary file and a rename, so a failure
// leaves no half-written file under that name. Returns the number of links; throws
// std::runtime_error naming the reason.
int export_bookmarks(Database& db, const QString& path, const ExportOptions& options = {});

}  // namespace pellio

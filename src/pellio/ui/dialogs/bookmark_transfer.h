#pragma once

#include "pellio/core/bookmarks/bookmark_export.h"
#include "pellio/core/bookmarks/bookmark_import.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QMimeData;
class QWidget;

namespace pellio {

class AssetManager;
class Session;

// Stores icon bytes from a bookmark file in the image store when they decode as a picture; the
// image reference, or no value.
std::optional<QString> store_bookmark_icon(AssetManager& assets, const QByteArray& bytes);
// A link picture for an exported bookmark: PNG fitted in 32 x 32, or empty when there is none.
QByteArray bookmark_icon_png(const AssetManager& assets, const QString& image_path);

// Import and export options that carry icons through the image store.
ImportOptions bookmark_import_options(AssetManager& assets);
ExportOptions bookmark_export_options(const AssetManager& assets);

// "Imported ... links into ... new categories. ..." in the current language.
QString import_summary_text(const ImportSummary& summary);

// Starts importing one file for a person, off the window's thread: a progress window with Cancel
// shows when it takes longer than half a second, then an error box naming the file and the reason,
// or the summary box. Closing `parent` or the main window meanwhile cancels it (nothing is stored,
// nothing is said).
void import_bookmarks_for_user(QWidget* parent, Session& session, const QString& path);

// Asks for a file through the seam, then starts importing it as above.
void choose_and_import_bookmarks(QWidget* parent, Session& session);
// Asks for a file to write through the seam, exports the library to it and says how it went.
void choose_and_export_bookmarks(QWidget* parent, Session& session);

// The one local file that a drag carries, or no value.
std::optional<QString> dropped_bookmark_file(const QMimeData* mime);

}  // namespace pellio

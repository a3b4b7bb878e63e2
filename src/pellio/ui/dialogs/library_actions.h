#pragma once

class QWidget;

namespace pellio {

class Session;

// The row of the settings dialog's "Library" section: "Import bookmarks…" (btn_import_bookmarks)
// and "Export bookmarks…" (btn_export_bookmarks), and below them "Restore a backup…"
// (btn_restore_backup), which opens the list of backups. Both choose their file through the seam; after an
// import the links page renders again. The buttons stand side by side when both texts fit whole in
// `width`, else one above the other.
QWidget* build_library_actions(QWidget* parent, Session* session, int width);

}  // namespace pellio

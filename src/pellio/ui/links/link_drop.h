#pragma once

// Adding a link from the browser: a link dropped on the links page, or an address pasted there,
// opens the add dialog with the address filled in.

#include <QString>
#include <optional>

class QMimeData;
class QShortcut;
class QWidget;

namespace pellio {

class Session;

// The one web address that dropped or copied data holds: a text/uri-list of exactly one http(s)
// URL, or else plain text that is exactly one http(s) address once trimmed. No value for files,
// several links, other schemes or text that is more than an address.
std::optional<QString> single_web_address(const QMimeData* mime);

// Opens the add dialog over `window` with `address` in it; an error is shown as any other.
void open_add_dialog_with_address(QWidget* window, Session* session, const QString& address);

// Ctrl+V (the platform's paste keys) on `page`, while it is shown in the active window: opens the
// add dialog when the clipboard holds one web address, and does nothing otherwise. An entry with
// the focus keeps the keys for its own paste. The shortcut is named shortcut_paste_link.
QShortcut* install_paste_link_shortcut(QWidget* page, Session* session);

}  // namespace pellio

#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace pellio {

class Database;

// Before a link is stored: when another stored link has the same address (by its canonical key),
// asks whether to store it anyway, naming that link's title. True when the save may go on: no such
// link, or the person answered yes. Nothing is asked while the title or the address is empty,
// since the save reports those itself.
bool confirm_address_is_new(QWidget* parent, Database& db, const QString& title, const QString& url,
                            std::optional<qint64> except_id = std::nullopt);

}  // namespace pellio

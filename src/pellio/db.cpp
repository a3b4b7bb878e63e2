#include "pellio/db.h"

// Placeholder until the storage layer lands.
namespace pellio {
Database::Database(const QString& path) : db_path(path) {}
Database::~Database() = default;
}  // namespace pellio

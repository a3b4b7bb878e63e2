#pragma once

namespace pellio {

class Database;

// --check-links: checks every link of the library as the window does (8 requests at once, 2 per
// host), stores the results, prints one line per broken or moved link and then the counts.
// Needs no window; blocks until the last link is checked.
void check_links_for_command_line(Database& db);

}  // namespace pellio

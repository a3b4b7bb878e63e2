// Writes to a database without end, for the crash test: before each write it prints the write it is
// about to make ("do ..."), and after the write has returned it prints "ok" (with the new id for an
// insert). The test kills it at a random moment; every write followed by "ok" must then be in the file.
//
// Usage: db_crash_child <db path> <seed>
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

void say(const std::string& line)
{
    // One short write per line, so a kill never leaves half an "ok".
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <db path> <seed>\n", argv[0]);
        return 2;
    }
    try {
        pellio::Database db(QString::fromLocal8Bit(argv[1]));
        const std::string seed = argv[2];
        std::mt19937 rng(static_cast<unsigned>(std::stoul(seed)));

        std::vector<qint64> link_ids;
        std::vector<qint64> note_ids;
        for (const auto& row : db.list_links()) {
            link_ids.push_back(row.id);
        }
        for (const auto& row : db.list_notes()) {
            note_ids.push_back(row.id);
        }
        say("ready");

        const char* colors[] = {"Yellow", "Red", "Blue", "Green"};
        for (long n = 0;; ++n) {
            const std::string tag = seed + "-" + std::to_string(n);
            const int kind = static_cast<int>(rng() % 5);
            if (kind == 0 || link_ids.empty()) {
                // An added link is found by its unique title.
                const std::string title = "link " + tag;
                say("do add_link " + title);
                db.add_link(QString::fromStdString(title), QString::fromStdString("example.com/" + tag),
                            std::nullopt, std::nullopt);
                link_ids.push_back(connection_of(db).getLastInsertRowid());
                say("ok " + std::to_string(link_ids.back()));
            } else if (kind == 1) {
                const qint64 id = link_ids[rng() % link_ids.size()];
                const std::string title = "edited " + tag;
                say("do update_link " + std::to_string(id) + " " + title);
                db.update_link(id, QString::fromStdString(title),
                               QString::fromStdString("example.org/" + tag), std::nullopt, std::nullopt);
                say("ok");
            } else if (kind == 2 || note_ids.empty()) {
                const std::string content = "note " + tag;
                say("do add_note " + content);
                const qint64 id = db.add_note(QString::fromStdString(content), QString::fromLatin1("Blue"));
                note_ids.push_back(id);
                say("ok " + std::to_string(id));
            } else if (kind == 3) {
                const qint64 id = note_ids[rng() % note_ids.size()];
                const std::string content = "text " + tag;
                const char* color = colors[rng() % 4];
                const int pinned = static_cast<int>(rng() % 2);
                say("do update_note " + std::to_string(id) + " " + color + " " + std::to_string(pinned) +
                    " " + content);
                db.update_note(id, QString::fromStdString(content), QString::fromLatin1(color), pinned != 0);
                say("ok");
            } else {
                const qint64 id = note_ids[rng() % note_ids.size()];
                const int x = static_cast<int>(rng() % 1000);
                const int y = static_cast<int>(rng() % 1000);
                say("do update_note_position " + std::to_string(id) + " " + std::to_string(x) + " " +
                    std::to_string(y));
                db.update_note_position(id, x, y);
                say("ok");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_crash_child: %s\n", e.what());
        return 1;
    }
}

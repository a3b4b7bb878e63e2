/*
 * Models several computers inside one temporary directory, each with a database, an engine and a
 * clock, joined by one shared folder. A test makes them with computer(), changes data through a
 * computer's library, runs exchange() or single sync() calls, and compares the rows() of two
 * computers. Ids and picture file names may differ between databases, so rows() replaces them with
 * category names and content hashes. Time moves only when sync() or the test changes `now`.
 */
#pragma once

// Computers on one machine that share a sync folder: each a data folder with its own library file,
// a library to change it through, an engine and a clock of its own that the test sets.

#include "pellio/core/library/library.h"
#include "pellio/core/sync/sync_engine.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>

namespace pellio::testing {

constexpr qint64 MINUTE_MS = qint64{60} * 1000;
// The qint64 factors keep the product and its multiples in 64 bits: 25 days are 2,160,000,000 ms,
// more than a 32-bit int holds.
constexpr qint64 DAY_MS = qint64{24} * 60 * MINUTE_MS;
// 2026-12-16 12:00 UTC: a fixed start for every clock.
constexpr qint64 START_MS = qint64{1797422400} * 1000;

// The engine's clock lambda captures `this`, so a Computer must stay at one address; a moved one
// would keep reading `now` from the old object. This is why computer() returns a unique_ptr.
struct Computer {
    Computer(const QString& root, const QString& name, const QString& folder)
        : data_dir(QDir(root).filePath(name)), device(QStringLiteral("dev-") + name)
    {
        // The folder has to exist before the library opens data.db in it. For the name "a" that is
        // <root>/a/data.db, and the device is "dev-a".
        QDir().mkpath(data_dir);
        library = std::make_unique<Library>(db_path());
        engine = std::make_unique<SyncEngine>(db_path(), data_dir, folder, device, [this] { return now; });
    }

    QString db_path() const { return QDir(data_dir).filePath(QStringLiteral("data.db")); }

    SyncOutcome sync(bool everything = true)
    {
        // Moves the clock on by one second per run, so two runs of one computer do not share a
        // time; the first sees START_MS + 1000.
        now += 1000;
        SyncRequest request;
        request.everything = everything;
        return engine->run(request);
    }

    // Every row as values, ids aside: a link's category by name and its picture by content.
    std::multiset<std::string> rows() const
    {
        // A connection of its own reads what is committed in the file, not what the library holds
        // in memory. The multiset ignores row order but still counts duplicates.
        SQLite::Database db(db_path().toStdString(), SQLite::OPEN_READONLY);
        std::multiset<std::string> out;
        SQLite::Statement categories(db, "SELECT name, created_at FROM categories");
        while (categories.executeStep()) {
            out.insert("c|" + categories.getColumn(0).getString() + "|" +
                       categories.getColumn(1).getString());
        }
        // The LEFT JOIN keeps links without a category; their NULL name becomes an empty field.
        SQLite::Statement links(db,
                                "SELECT l.title, l.url, c.name, l.image_path, l.created_at FROM links l "
                                "LEFT JOIN categories c ON c.id = l.category_id");
        while (links.executeStep()) {
            out.insert("l|" + links.getColumn(0).getString() + "|" + links.getColumn(1).getString() + "|" +
                       links.getColumn(2).getString() + "|" + picture(links.getColumn(3)) + "|" +
                       links.getColumn(4).getString());
        }
        SQLite::Statement notes(
            db, "SELECT content, color, pinned, pos_x, pos_y, created_at, updated_at FROM notes");
        while (notes.executeStep()) {
            std::string row = "n";
            for (int i = 0; i < 7; ++i) {
                row += "|" + notes.getColumn(i).getString();
            }
            out.insert(row);
        }
        return out;
    }

    // Gives "-" for no picture, "missing" when the file cannot be opened, otherwise the SHA-256 of
    // its bytes, so a lost file differs from a link that never had one.
    std::string picture(const SQLite::Column& path) const
    {
        if (path.isNull()) {
            return "-";
        }
        QFile file(QDir(data_dir).filePath(QString::fromStdString(path.getString())));
        if (!file.open(QIODevice::ReadOnly)) {
            return "missing";
        }
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    }

    // Returns the first match in list order, or 0 when no link has this title.
    qint64 link_id(const QString& title)
    {
        for (const LinkRow& row : library->db().list_links()) {
            if (row.title == title) {
                return row.id;
            }
        }
        return 0;
    }

    qint64 category_id(const QString& name)
    {
        for (const CategoryRow& row : library->db().list_categories()) {
            if (row.name == name) {
                return row.id;
            }
        }
        return 0;
    }

    QString data_dir;
    QString device;
    qint64 now = START_MS;
    std::unique_ptr<Library> library;
    std::unique_ptr<SyncEngine> engine;
};

class SyncTest : public ::testing::Test {
protected:
    // Declared before `folder`, whose initializer reads it. The directory is removed with the
    // fixture, after the computers held by the test body are gone.
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("shared"));

    SyncTest() { QDir().mkpath(folder); }

    std::unique_ptr<Computer> computer(const QString& name)
    {
        return std::make_unique<Computer>(root.path(), name, folder);
    }

    QString device_dir(const Computer& c) const
    {
        return QDir(folder).filePath(QStringLiteral("Pellio/") + c.device);
    }

    // Every computer syncs twice in turn: afterwards each has seen everything.
    static void exchange(std::initializer_list<Computer*> computers)
    {
        for (int round = 0; round < 2; ++round) {
            // With {a, b}, a's first run comes before b's, so only a's second run can pick up what
            // b wrote. A failed ASSERT ends this function, not the test that called it.
            for (Computer* c : computers) {
                const SyncOutcome outcome = c->sync();
                ASSERT_EQ(outcome.problem, SyncOutcome::Problem::none) << outcome.detail.toStdString();
                ASSERT_EQ(outcome.files_skipped, 0);
            }
        }
    }
};

}  // namespace pellio::testing

#pragma once

// A data folder with a real library, a backup store on a clock the test sets, and ways to look at
// files behind the store's back.

#include "pellio/core/storage/backups.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace pellio::testing {

class BackupTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QDateTime now{QDate(2026, 12, 15), QTime(21, 34, 0)};
    BackupStore store{dir.path(), [this] { return now; }};

    QString data_dir() const { return dir.path(); }
    QString db_path() const { return dir.filePath(QStringLiteral("data.db")); }
    QString backups_dir() const { return dir.filePath(QStringLiteral("backups")); }

    // Adds `links` links and `notes` notes in one transaction each.
    static void fill(Database& db, int links, int notes, const QString& tag = QStringLiteral("link"))
    {
        SQLite::Transaction tx(connection_of(db));
        for (int i = 0; i < links; ++i) {
            SQLite::Statement st(
                connection_of(db),
                "INSERT INTO links(title, url, created_at) VALUES (?, ?, '2024-05-01 12:00:00');");
            st.bind(
                1,
                QString(tag + QStringLiteral(" %1 with a longer title to fill pages").arg(i)).toStdString());
            st.bind(2, QStringLiteral("https://example.com/%1/%2").arg(tag).arg(i).toStdString());
            st.exec();
        }
        for (int i = 0; i < notes; ++i) {
            connection_of(db).exec(
                "INSERT INTO notes(content, color, created_at, updated_at) "
                "VALUES ('a note', 'Yellow', '2024-05-01 12:00:00', '2024-05-01 12:00:00');");
        }
        tx.commit();
    }

    // Every row of the library's tables as text, to show that nothing changed.
    static std::string dump(const QString& path)
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        std::string out;
        for (const char* sql : {"SELECT type, name, sql FROM sqlite_master ORDER BY name",
                                "SELECT * FROM categories ORDER BY id", "SELECT * FROM links ORDER BY id",
                                "SELECT * FROM notes ORDER BY id"}) {
            try {
                SQLite::Statement st(db, sql);
                while (st.executeStep()) {
                    for (int i = 0; i < st.getColumnCount(); ++i) {
                        out += st.getColumn(i).isNull() ? std::string("NULL") : st.getColumn(i).getString();
                        out += '|';
                    }
                    out += '\n';
                }
            } catch (const SQLite::Exception&) {
                out += "no table\n";  // an older layout
            }
        }
        return out;
    }

    static qint64 count(const QString& path, const char* table)
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet(std::string("SELECT count(*) FROM ") + table + ";").getInt64();
    }

    // The names in the backups folder, every file, sorted.
    std::vector<std::string> backup_files() const
    {
        std::vector<std::string> names;
        for (const QString& name : QDir(backups_dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            names.push_back(name.toStdString());
        }
        return names;
    }

    static QByteArray read_bytes(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static void write_bytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A database file whose header still reads as SQLite but whose last pages are noise.
    static void damage(const QString& path)
    {
        QByteArray bytes = read_bytes(path);
        ASSERT_GT(bytes.size(), 4 * 4096);
        std::mt19937 rng(7);
        for (qsizetype i = bytes.size() - 2 * 4096; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(rng());
        }
        write_bytes(path, bytes);
    }
};

}  // namespace pellio::testing

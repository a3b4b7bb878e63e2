// Fills a data folder for the end-to-end runs: e2e_seed DATA_DIR LINKS [NOTES]
// Adds three categories and LINKS links; every fourth link gets a picture of its own. NOTES sticky
// notes go in all four colours, some pinned, some overlapping, some in Arabic or too long for a card.
#include "pellio/core/storage/db.h"

#include <sqlite3.h>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QUuid>
#include <cstdio>
#include <vector>

namespace {

// The same links as the loop in main, in one transaction: a durable commit per link would take
// minutes for a library of 100,000. Pictures are copies of four encoded files under names of their own.
void seed_bulk(const QString& dir, int count, const std::vector<pellio::CategoryRow>& cats,
               const QColor* colours)
{
    QByteArray encoded[4];
    for (int k = 0; k < 4; ++k) {
        QImage pic(96, 96, QImage::Format_ARGB32);
        // A new QImage starts with undefined pixels, so the fill is what leaves the corners
        // outside the rounded square transparent.
        pic.fill(Qt::transparent);
        QPainter p(&pic);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colours[k]);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 4, 88, 88), 20, 20);
        // Painting must be over before the image is encoded; without this the painter would stay
        // active on pic until the end of the iteration.
        p.end();
        QBuffer buffer(&encoded[k]);
        buffer.open(QIODevice::WriteOnly);
        pic.save(&buffer, "PNG");
    }
    sqlite3* h = nullptr;
    // This is a second connection to the file that main already holds open through its Database,
    // and the INSERT below needs the links table to be there by then.
    sqlite3_open(QDir(dir).filePath("data.db").toUtf8().constData(), &h);
    sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO links(title, url, category_id, image_path, created_at) "
                       "VALUES(?, ?, ?, ?, '2026-01-01 00:00:00');",
                       -1, &st, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray title = QString("Example site %1").arg(i + 1).toUtf8();
        const QByteArray url = QString("https://example%1.org/page").arg(i + 1).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, because title and url are
        // gone after this iteration while the binding stays on the statement.
        sqlite3_bind_text(st, 1, title.constData(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, url.constData(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
        // Every fifth link, from the first, has no category; the others rotate. With three
        // categories, i = 1, 2, 3, 4 take cats[1], cats[2], cats[0], cats[1], and i = 5 takes
        // none. cats must not be empty, as its size is the divisor.
        if (i % 5 != 0) {
            sqlite3_bind_int64(st, 3, cats[static_cast<std::size_t>(i) % cats.size()].id);
        } else {
            // The null has to be bound explicitly: sqlite3_reset keeps earlier bindings, so the
            // row would otherwise inherit the category of the link before it.
            sqlite3_bind_null(st, 3);
        }
        if (i % 4 == 0) {
            // The row stores this path relative to the data folder, while the file is written
            // under the full path. The images folder must already exist, since QFile does not
            // create folders.
            const QString rel = "images/" + QUuid::createUuid().toString(QUuid::Id128) + ".png";
            QFile f(QDir(dir).filePath(rel));
            if (f.open(QIODevice::WriteOnly)) {
                // i is a multiple of 4 here, so i % 4 would pick the first picture every time.
                // Dividing first gives 0, 1, 2, 3 for i = 0, 4, 8, 12, and 0 again for 16.
                f.write(encoded[(i / 4) % 4]);
            }
            const QByteArray r = rel.toUtf8();
            sqlite3_bind_text(st, 4, r.constData(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(st, 4);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // prepared statement is left.
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

}  // namespace

// Creates the folders, the database and the categories first, since both ways of adding links
// depend on them, then adds the links and last the notes. A wrong number of arguments returns 2
// before anything is written; a count that is not a number reads as 0 and adds nothing.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: e2e_seed DATA_DIR LINKS [NOTES]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    // mkpath also creates the data folder itself as the parent, so the database file below has
    // somewhere to go.
    QDir().mkpath(QDir(dir).filePath("images"));
    pellio::Database db(QDir(dir).filePath("data.db"));
    for (const char* name : {"Work", "Reading", "Tools"}) {
        db.add_category(QString::fromLatin1(name));
    }
    const auto cats = db.list_categories();
    const QColor colours[] = {QColor("#57E6FF"), QColor("#B35CFF"), QColor("#FF4FD8"), QColor("#3DFFB4")};
    // 2000 links still go through add_link one by one; from 2001 on seed_bulk writes them and the
    // loop below is skipped.
    const bool bulk = count > 2000;
    if (bulk) {
        seed_bulk(dir, count, cats, colours);
    }
    for (int i = 0; !bulk && i < count; ++i) {
        std::optional<QString> image;
        if (i % 4 == 0) {
            QImage pic(96, 96, QImage::Format_ARGB32);
            pic.fill(Qt::transparent);
            QPainter p(&pic);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(colours[(i / 4) % 4]);
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(4, 4, 88, 88), 20, 20);
            p.end();
            const QString rel = "images/" + QUuid::createUuid().toString(QUuid::Id128) + ".png";
            pic.save(QDir(dir).filePath(rel));
            image = rel;
        }
        std::optional<qint64> cat;
        if (i % 5 != 0) {
            cat = cats[static_cast<std::size_t>(i) % cats.size()].id;
        }
        db.add_link(QString("Example site %1").arg(i + 1), QString("example%1.org/page").arg(i + 1), cat,
                    image);
    }
    const int notes = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    const char* colours_of_notes[] = {"Yellow", "Red", "Blue", "Green"};
    const QString texts[] = {
        QString("Buy milk, bread and coffee"),
        QString("Call the plumber\nabout the kitchen sink\nbefore Friday"),
        QString("ملاحظة باللغة العربية: اجتماع الفريق يوم الأحد"),
        QString("A long note that runs past the lower edge of its card. ").repeated(6),
        QString("Ideas:\n- dark mode\n- export\n- sync"),
        QString("Short"),
    };
    for (int i = 0; i < notes; ++i) {
        // The six texts repeat, and from the seventh note on a number tells the copies apart: i =
        // 6 gives the first text with " #7" added.
        const qint64 id = db.add_note(texts[i % 6] + (i >= 6 ? QString(" #%1").arg(i + 1) : QString()),
                                      QString::fromLatin1(colours_of_notes[i % 4]));
        if (i % 5 == 0) {
            db.update_note(id, texts[i % 6], QString::fromLatin1(colours_of_notes[i % 4]), true);
        }
        // Two rows of five, the last ones over their neighbours.
        const int x = i < 10 ? 30 + (i % 5) * 250 : 120 + (i - 10) * 260;
        // For example, i = 7 lands at x = 530, y = 230, in the second row. From i = 10 on, y stays
        // at 110, between the two rows, and x grows by 260 from 120.
        const int y = i < 10 ? 30 + (i / 5) * 200 : 110;
        db.update_note_position(id, x, y);
    }
    return 0;
}

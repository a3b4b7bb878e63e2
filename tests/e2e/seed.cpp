// Fills a data folder for the end-to-end runs: e2e_seed DATA_DIR LINKS
// Adds three categories and LINKS links; every fourth link gets a picture of its own.
#include "pellio/core/storage/db.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QUuid>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_seed DATA_DIR LINKS\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    QDir().mkpath(QDir(dir).filePath("images"));
    pellio::Database db(QDir(dir).filePath("data.db"));
    for (const char* name : {"Work", "Reading", "Tools"}) {
        db.add_category(QString::fromLatin1(name));
    }
    const auto cats = db.list_categories();
    const QColor colours[] = {QColor("#57E6FF"), QColor("#B35CFF"), QColor("#FF4FD8"), QColor("#3DFFB4")};
    for (int i = 0; i < count; ++i) {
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
        db.add_link(QString("Example site %1").arg(i + 1), QString("example%1.org/page").arg(i + 1), cat, image);
    }
    return 0;
}

// Writes the logo as the square icons that desktop menus and task bars look up:
//   logo_sizes LOGO OUT_DIR NAME SIZE...  ->  OUT_DIR/<SIZE>x<SIZE>/apps/NAME.png
// Built and run in the tree, so making the package needs nothing beyond Qt.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: logo_sizes LOGO OUT_DIR NAME SIZE...\n", stderr);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage logo = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (logo.isNull()) {
        std::fprintf(stderr, "logo_sizes: cannot read %s: %s\n", argv[1],
                     reader.errorString().toLocal8Bit().constData());
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int side = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || side <= 0) {
            std::fprintf(stderr, "logo_sizes: not a size: %s\n", argv[i]);
            return 2;
        }
        // A logo that is not square is centred on a transparent square, never stretched.
        const QImage fitted = logo.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.drawImage((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted);
        painter.end();
        const QString folder = QStringLiteral("%1x%1/apps").arg(side);
        const QString path = out.filePath(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
        if (!out.mkpath(folder) || !icon.save(path, "PNG")) {
            std::fprintf(stderr, "logo_sizes: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}

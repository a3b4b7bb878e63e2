// The picture store and its thumbnails, on real files in a temporary data folder.
#include "pellio/core/foundation/errors.h"
#include "pellio/ui/images/assets.h"
#include "support/assets_access.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

using pellio::AssetManager;

namespace {

class AssetsTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString data_dir = QDir(tmp.path()).filePath(QStringLiteral("deep/data"));
    AssetManager assets{data_dir};

    QString src(const QString& name) const { return QDir(tmp.path()).filePath(name); }

    static void write_bytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static void write_picture(const QString& path, int w, int h, const char* format = "PNG")
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(path, format));
    }

    // A stored picture under images/, as a reference.
    QString store(const QString& name, int w, int h, const char* format = "PNG")
    {
        write_picture(QDir(assets.images_dir).filePath(name), w, h, format);
        return QStringLiteral("images/") + name;
    }
};

const QRegularExpression REF_RE(QStringLiteral("^images/[0-9a-f]{32}\\.png$"));

}  // namespace

TEST_F(AssetsTest, ConstructionCreatesTheImagesFolder)
{
    EXPECT_TRUE(QFileInfo(QDir(data_dir).filePath(QStringLiteral("images"))).isDir());
    AssetManager again(data_dir);  // an existing folder is fine
    EXPECT_EQ(again.images_dir, assets.images_dir);
}

TEST_F(AssetsTest, ImportCopiesUnderAFreshNameWithTheSourceTimes)
{
    const QString photo = src(QStringLiteral("photo.PNG"));
    write_picture(photo, 8, 8);
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    const QDateTime accessed = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    {
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        ASSERT_TRUE(f.setFileTime(accessed, QFileDevice::FileAccessTime));
    }
    const QString ref = assets.import_image(photo);
    EXPECT_TRUE(REF_RE.match(ref).hasMatch()) << ref.toStdString();
    const QFileInfo copy(QDir(data_dir).filePath(ref));
    EXPECT_EQ(copy.lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
    EXPECT_EQ(copy.lastRead().toSecsSinceEpoch(), accessed.toSecsSinceEpoch());
    QFile a(photo), b(copy.filePath());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    const QString second = assets.import_image(photo);
    EXPECT_NE(second, ref);
    EXPECT_EQ(QDir(assets.images_dir).entryList(QDir::Files).size(), 2);
}

TEST_F(AssetsTest, ImportRefusals)
{
    write_bytes(src(QStringLiteral("anim.gif")), "GIF89a\x01\x00\x01\x00");
    write_bytes(src(QStringLiteral(".png")), "hidden");
    struct Case {
        QString path;
        const char* message;
    };
    const Case cases[] = {
        {src(QStringLiteral("anim.gif")), "Unsupported image format."},
        {src(QStringLiteral(".png")), "Unsupported image format."},  // a dot file has no extension
        {src(QStringLiteral("missing.png")), "Image file not found."},
        {src(QStringLiteral("missing.gif")), "Image file not found."},  // existence is tested first
        {QString(), "Image file not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            assets.import_image(c.path);
            ADD_FAILURE() << "imported";
        } catch (const pellio::NotFoundError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_STREQ(c.message, "Image file not found.");
        } catch (const pellio::InvalidValueError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_STREQ(c.message, "Unsupported image format.");
        }
    }
    EXPECT_TRUE(QDir(assets.images_dir).entryList(QDir::Files).isEmpty());
}

TEST_F(AssetsTest, ContentIsNotCheckedOnImportButGivesNoThumbnail)
{
    const QString fake = src(QStringLiteral("notes.png"));
    write_bytes(fake, "just some text, not a picture");
    const QString ref = assets.import_image(fake);
    EXPECT_TRUE(REF_RE.match(ref).hasMatch());
    EXPECT_FALSE(assets.load_image(ref).has_value());
    EXPECT_FALSE(assets.thumb(ref, 56).has_value());
}

TEST_F(AssetsTest, LoadDecodesByContent)
{
    const QString as_ico = store(QStringLiteral("icon.ico"), 20, 10, "PNG");  // a PNG named .ico
    const auto image = assets.load_image(as_ico);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(20, 10));
    EXPECT_TRUE(assets.thumb(as_ico, 56).has_value());

    EXPECT_FALSE(assets.load_image(std::nullopt).has_value());
    EXPECT_FALSE(assets.load_image(QString()).has_value());
    EXPECT_FALSE(assets.load_image(QStringLiteral("images/none.png")).has_value());
    EXPECT_FALSE(assets.load_image(QStringLiteral("images")).has_value());  // a folder
}

TEST_F(AssetsTest, GiganticDeclaredSizeIsRefused)
{
    // A BMP header promising 12000 x 9000 pixels of 32 bits (432 MB, past the 100 megapixels taken
    // in) and a few bytes. Without the bound it would be allocated and decoded as a mostly blank
    // picture.
    QByteArray bmp;
    QDataStream out(&bmp, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(54 + 16) << quint16(0) << quint16(0) << quint32(54);
    out << quint32(40) << qint32(12000) << qint32(9000) << quint16(1) << quint16(32) << quint32(0)
        << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    out.writeRawData("\xff\x00\x00\xff\xff\x00\x00\xff\xff\x00\x00\xff\xff\x00\x00\xff", 16);
    write_bytes(QDir(assets.images_dir).filePath(QStringLiteral("huge.bmp")), bmp);
    EXPECT_FALSE(assets.load_image(QStringLiteral("images/huge.bmp")).has_value());
    EXPECT_FALSE(assets.thumb(QStringLiteral("images/huge.bmp"), 56).has_value());
}

TEST_F(AssetsTest, ThumbnailFitsThenFillsTheSquare)
{
    const qreal ratio = qGuiApp->devicePixelRatio();
    struct Case {
        int w, h;
        QSize fitted;
    };
    // The free side is rounded to the whole number that keeps the aspect ratio best, never cut down.
    const Case cases[] = {{64, 32, {56, 28}}, {16, 16, {16, 16}},   {30, 300, {6, 56}},  {56, 56, {56, 56}},
                          {71, 71, {56, 56}}, {110, 110, {56, 56}}, {142, 71, {56, 28}}, {300, 30, {56, 6}},
                          {100, 3, {56, 2}},  {1000, 1, {56, 1}},   {57, 40, {56, 39}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const QString ref = store(QStringLiteral("p%1x%2.png").arg(c.w).arg(c.h), c.w, c.h);
        const auto fitted = pellio::AssetManagerTestAccess::thumb_image(assets, ref, 56);
        ASSERT_TRUE(fitted.has_value());
        EXPECT_EQ(fitted->size(), c.fitted);
        EXPECT_EQ(fitted->format(), QImage::Format_RGBA8888);
        const auto pm = assets.thumb(ref, 56);
        ASSERT_TRUE(pm.has_value());
        // Stretched (or enlarged) to the whole square at the display size.
        EXPECT_EQ(pm->size(), QSize(56, 56) * ratio);
        EXPECT_EQ(pm->deviceIndependentSize(), QSizeF(56, 56));
        // The corner is filled with the picture (smooth scaling may round a channel by one).
        const QColor corner = pm->toImage().pixelColor(pm->width() - 1, pm->height() - 1);
        EXPECT_GE(corner.red(), 254);
        EXPECT_EQ(corner.green(), 0);
        EXPECT_EQ(corner.blue(), 0);
        EXPECT_GE(corner.alpha(), 254);
    }
}

TEST_F(AssetsTest, ThumbnailCacheKeepsSuccessesOnly)
{
    const QString ref = store(QStringLiteral("a.png"), 40, 40);
    const auto first = assets.thumb(ref, 56);
    const auto again = assets.thumb(ref, 56);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->cacheKey(), again->cacheKey());
    const auto other_size = assets.thumb(ref, 32);
    ASSERT_TRUE(other_size.has_value());
    EXPECT_NE(other_size->cacheKey(), first->cacheKey());

    // A cached thumbnail is served without touching the file.
    const QString path = QDir(data_dir).filePath(ref);
    const QString aside = path + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(path, aside));
    EXPECT_EQ(assets.thumb(ref, 56)->cacheKey(), first->cacheKey());

    assets.clear_cache();
    EXPECT_FALSE(assets.thumb(ref, 56).has_value());  // gone: no value, and nothing cached
    ASSERT_TRUE(QFile::rename(aside, path));
    const auto back = assets.thumb(ref, 56);
    ASSERT_TRUE(back.has_value());
    EXPECT_NE(back->cacheKey(), first->cacheKey());
    EXPECT_EQ(assets.thumb(ref, 56)->cacheKey(), back->cacheKey());

    EXPECT_FALSE(assets.thumb(std::nullopt, 56).has_value());
    EXPECT_FALSE(assets.thumb(QString(), 56).has_value());
    // Handed-out pixmaps stay valid after the cache is emptied.
    assets.clear_cache();
    EXPECT_FALSE(first->isNull());
}

// The shipped logo and window icon: our pictures must have transparent corners at every size, or
// they show as dark squares on the light palette.

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/paths.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <set>

using namespace pellio;

namespace {

// The four corner pixels are clear, and the middle of the top edge of the rounded square (a fifth
// down, clear of the chain) is opaque.
void expect_rounded(const QImage& image)
{
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.hasAlphaChannel());
    const int w = image.width();
    const int h = image.height();
    const QPoint corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (const QPoint& p : corners) {
        EXPECT_LE(qAlpha(image.pixel(p)), 8) << "corner " << p.x() << "," << p.y();
    }
    EXPECT_EQ(qAlpha(image.pixel(w / 2, h / 5)), 255);
    EXPECT_EQ(qAlpha(image.pixel(w / 5, h / 2)), 255);
}

}  // namespace

TEST(Logo, PngHasTransparentCorners)
{
    const QString path = resource_path(LOGO_FILENAME);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(256, 256));
    expect_rounded(image.convertToFormat(QImage::Format_ARGB32));
}

TEST(Logo, EverySizeOfTheIconHasTransparentCorners)
{
    const QString path = resource_path(ICON_ICO_FILENAME);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QImageReader reader(path, "ico");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    std::set<int> sizes;
    const int count = reader.imageCount();
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        SCOPED_TRACE(image.width());
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), image.height());
        sizes.insert(image.width());
        expect_rounded(image.convertToFormat(QImage::Format_ARGB32));
    }
    // The sizes a desktop asks a window icon for, from the title bar to the task switcher.
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
}

#include "pellio/ui/images/app_icons.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/paths.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace pellio {

namespace {

QHash<QPair<int, int>, std::optional<QPixmap>>& logo_cache()
{
    static QHash<QPair<int, int>, std::optional<QPixmap>> LOGO_IMG_CACHE;
    return LOGO_IMG_CACHE;
}

int g_logo_decodes = 0;

// The logo file, read once: every size and the window icon are made from this picture. Read as
// the PNG it is: guessing the format from the content would load every image plugin to ask it.
const QImage& logo_source()
{
    static const QImage SOURCE = [] {
        QImageReader reader(resource_path(LOGO_FILENAME), "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    return SOURCE;
}

qreal screen_ratio()
{
    return qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
}

}  // namespace

QImage shrink_to_fit(const QImage& image, int w, int h)
{
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.width() <= w && rgba.height() <= h) {
        return rgba;
    }
    return rgba.scaled(fitted_size(rgba.size(), w, h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize fitted_size(QSize source, int w, int h)
{
    if (source.width() <= 0 || source.height() <= 0 || (source.width() <= w && source.height() <= h)) {
        return source;
    }
    // The box's side that binds stays whole; the other is whichever whole number next to the exact
    // value keeps the aspect ratio best, and at least 1. Truncating instead loses a pixel whenever
    // the exact value lands a hair under an integer (71 x 71 into 56 would give 55).
    const double aspect = static_cast<double>(source.width()) / source.height();
    const auto nearest = [](double exact, auto error) {
        const double lo = std::floor(exact);
        const double hi = std::ceil(exact);
        return static_cast<int>(std::max(1.0, error(hi) < error(lo) ? hi : lo));
    };
    if (static_cast<double>(w) / h >= aspect) {
        return {nearest(h * aspect, [&](double n) { return std::abs(aspect - n / h); }), h};
    }
    return {w, nearest(w / aspect, [&](double n) { return n == 0 ? 0.0 : std::abs(aspect - w / n); })};
}

QPixmap display_pixmap(const QImage& image, QSize display, qreal device_pixel_ratio)
{
    const QSize device = display * device_pixel_ratio;
    QPixmap pm = QPixmap::fromImage(image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pm.setDevicePixelRatio(device_pixel_ratio);
    return pm;
}

std::optional<QPixmap> get_app_logo_image(QSize size)
{
    const QPair<int, int> key(size.width(), size.height());
    auto& cache = logo_cache();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    std::optional<QPixmap> result;
    if (QFile::exists(resource_path(LOGO_FILENAME))) {
        ++g_logo_decodes;
        const QImage& decoded = logo_source();
        if (!decoded.isNull()) {
            result = display_pixmap(shrink_to_fit(decoded, key.first, key.second), size, screen_ratio());
        }
    }
    cache.insert(key, result);
    return result;
}

int logo_decode_count()
{
    return g_logo_decodes;
}

namespace {

// The icon file and the logo, decoded once for every window.
const QIcon& app_icon()
{
    // Never destroyed: windows may still hold it while the application object goes away.
    static const QIcon* const ICON = [] {
        auto* icon = new QIcon;
        // Each picture of the icon file, read as the icon file it is: asking every image plugin
        // to guess the format would load them all.
        QImageReader reader(resource_path(ICON_ICO_FILENAME), "ico");
        reader.setAutoDetectImageFormat(false);
        for (int i = 0; i < reader.imageCount(); ++i) {
            // The largest size is the logo itself, added below; its entry in the icon file is
            // a PNG that the icon reader hands to every image plugin in turn.
            if (reader.jumpToImage(i) && reader.size().width() < logo_source().width()) {
                const QImage image = reader.read();
                if (!image.isNull()) {
                    icon->addPixmap(QPixmap::fromImage(image));
                }
            }
        }
        if (!logo_source().isNull()) {
            icon->addPixmap(QPixmap::fromImage(logo_source()));
        }
        return icon;
    }();
    return *ICON;
}

void apply_icon_now(QWidget* win)
{
    const QIcon& icon = app_icon();
    if (icon.isNull()) {
        return;
    }
    // Putting the same icon on again would only convert every size for the window system anew.
    if (!win->testAttribute(Qt::WA_SetWindowIcon) || win->windowIcon().cacheKey() != icon.cacheKey()) {
        win->setWindowIcon(icon);
    }
    // Every window created later gets it by default (after this one has its own, so that it is
    // not converted twice).
    if (QApplication::windowIcon().cacheKey() != icon.cacheKey()) {
        QApplication::setWindowIcon(icon);
    }
}

}  // namespace

void apply_window_icon(QWidget* win)
{
    if (win == nullptr) {
        return;
    }
    apply_icon_now(win);
    QPointer<QWidget> guard(win);
    QTimer::singleShot(0, win, [guard] {
        if (guard) {
            apply_icon_now(guard);
        }
    });
}

}  // namespace pellio

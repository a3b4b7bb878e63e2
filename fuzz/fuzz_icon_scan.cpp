// Site icon discovery's page scan: the hand-written link-tag search must find exactly what the
// pattern it implements finds, and the candidate list must stay well formed, on any page.
#include "pellio/core/net/icon_candidates.h"

#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The tags as the regular expression finds them: left to right, without overlap.
QList<std::pair<qsizetype, qsizetype>> tags_by_pattern(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("<link[^>]+rel=[\"']?(?:shortcut icon|icon|apple-touch-icon)[\"']?[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<qsizetype, qsizetype>> tags;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        tags.append({m.capturedStart(0), m.capturedLength(0)});
    }
    return tags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pages arrive as bytes and are decoded as UTF-8 with invalid bytes dropped.
    const QString page =
        pellio::decode_page_text(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    // The pattern is quadratic on some pages; compare on pages small enough for it.
    if (page.size() <= 4096) {
        require(pellio::find_icon_link_tags(page) == tags_by_pattern(page));
    }

    const QString base = QStringLiteral("https://Ex.com");
    const QStringList candidates = pellio::collect_icon_candidates(page, base);
    const QStringList fixed = pellio::fixed_icon_candidates(base);
    require(candidates.size() >= fixed.size());
    require(candidates.mid(candidates.size() - fixed.size()) == fixed);
    require(QSet<QString>(candidates.cbegin(), candidates.cend()).size() == candidates.size());

    // The extension of an icon file never holds more than a name may.
    const qsizetype cut = page.indexOf(u'\n');
    const QString type = cut < 0 ? page : page.left(cut);
    const QString url = cut < 0 ? QString() : page.mid(cut + 1);
    const QString ext = pellio::icon_extension(type.toLatin1(), url);
    static const QRegularExpression safe(QStringLiteral("^\\.[A-Za-z0-9_+.-]+$"));
    require(safe.match(ext).hasMatch());
    require(!ext.contains(u'/') && !ext.contains(u'\\'));
    return 0;
}

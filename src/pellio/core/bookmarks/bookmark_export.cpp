#include "pellio/core/bookmarks/bookmark_export.h"

#include <QDateTime>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>

#include <optional>
#include <ranges>

namespace pellio {

namespace {

void append_escaped(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

// Seconds since 1970 of a stored "YYYY-MM-DD HH:MM:SS" UTC time, read by hand: a format-driven
// parse per link costs more than the rest of the export.
std::optional<qint64> timestamp_secs(const QString& text)
{
    if (text.size() != 19) {
        return std::nullopt;
    }
    auto number = [&](int from, int len) {
        int value = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9') {
                return -1;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid() || text.at(4) != u'-' || text.at(7) != u'-' ||
        text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':') {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

void append_link(QByteArray& out, const LinkRow& link, const char* indent, const ExportOptions& options)
{
    out += indent;
    out += "<DT><A HREF=\"";
    append_escaped(out, link.url);
    out += '"';
    if (const auto secs = timestamp_secs(link.created_at)) {
        out += " ADD_DATE=\"" + QByteArray::number(*secs) + '"';
    }
    if (options.icon_png && link.image_path && !link.image_path->isEmpty()) {
        const QByteArray png = options.icon_png(*link.image_path);
        if (!png.isEmpty()) {
            out += " ICON=\"data:image/png;base64," + png.toBase64() + '"';
        }
    }
    out += '>';
    append_escaped(out, link.title);
    out += "</A>\n";
}

}  // namespace

QByteArray bookmark_html(const std::vector<LinkRow>& links, const std::vector<CategoryRow>& categories,
                         const ExportOptions& options)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(links.size()) * 160 + 1024);
    out +=
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n";

    // Links grouped by category name (names are unique), oldest first within each group.
    QHash<QString, std::vector<const LinkRow*>> by_category;
    std::vector<const LinkRow*> loose;
    for (const LinkRow& link : std::views::reverse(links)) {
        if (link.category_name) {
            by_category[*link.category_name].push_back(&link);
        } else {
            loose.push_back(&link);
        }
    }
    for (const LinkRow* link : loose) {
        append_link(out, *link, "    ", options);
    }
    for (const CategoryRow& category : categories) {
        // A bare heading: browsers put times on theirs, which is how a reader tells their root
        // folders from a category that happens to share a root folder's name.
        out += "    <DT><H3>";
        append_escaped(out, category.name);
        out += "</H3>\n    <DL><p>\n";
        for (const LinkRow* link : by_category.value(category.name)) {
            append_link(out, *link, "        ", options);
        }
        out += "    </DL><p>\n";
    }
    out += "</DL><p>\n";
    return out;
}

int export_bookmarks(Database& db, const QString& path, const ExportOptions& options)
{
    const std::vector<LinkRow> links = db.list_links();
    const QByteArray html = bookmark_html(links, db.list_categories(), options);
    // QSaveFile writes beside the target and renames over it only once everything is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    if (file.write(html) != html.size() || !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + reason);
    }
    return static_cast<int>(links.size());
}

}  // namespace pellio

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellio {

// One bookmark as a browser's file holds it, before it is mapped onto a link.
struct Bookmark {
    QString url;    // trimmed, otherwise as written
    QString title;  // as written
    // The innermost folder's name; none directly in a root container (toolbar, menu, other, mobile).
    std::optional<QString> folder;
    std::optional<qint64> added_secs;  // seconds since 1970 UTC, when the file has a usable time
    QString icon;                      // the data URI of an HTML file's ICON, or empty
};

enum class BookmarkFormat { Html, ChromiumJson, FirefoxPlaces };

struct BookmarkFile {
    BookmarkFormat format = BookmarkFormat::Html;
    std::vector<Bookmark> bookmarks;
};

// A file that cannot be imported; what() is the reason in English, without the file's name.
class BookmarkFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger files are refused before they are read.
constexpr qint64 MAX_BOOKMARK_FILE_BYTES = 256LL * 1024 * 1024;

// Reads a bookmark file of any of the three formats, recognised from its content.
BookmarkFile read_bookmark_file(const QString& path);

// Deepest nesting of elements a bookmark-file HTML may have: far beyond any real folder tree.
inline constexpr qsizetype MAX_HTML_NESTING = 1000;

// The bookmark-file HTML ("NETSCAPE-Bookmark-file-1"), parsed as a browser parses HTML; a file
// nested deeper than MAX_HTML_NESTING is refused.
std::vector<Bookmark> parse_bookmark_html(const QByteArray& data);
// A Chromium-family "Bookmarks" JSON file.
std::vector<Bookmark> parse_chromium_bookmarks(const QByteArray& data);
// A Firefox-family places.sqlite, opened read-only and immutable: never written, locks ignored.
std::vector<Bookmark> read_places_database(const QString& path);

// Seconds since 1970 from a bookmark file's ADD_DATE text: seconds, or milliseconds or microseconds
// as some exporters write them; none for text that is not a plausible time.
std::optional<qint64> parse_add_date(const QString& text);

}  // namespace pellio

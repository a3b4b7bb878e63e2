#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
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

// A read that its progress callback cancelled.
class BookmarkReadCancelled : public std::runtime_error {
public:
    BookmarkReadCancelled() : std::runtime_error("The import was cancelled.") {}
};

// Larger files are refused before they are read.
constexpr qint64 MAX_BOOKMARK_FILE_BYTES = 256LL * 1024 * 1024;

struct ReadOptions {
    // Called now and then on the reading thread, which may be a worker: `done` of `total` steps of
    // the whole read, never going back. Answering false cancels the read, which then throws
    // BookmarkReadCancelled. Without it, a read runs to its end.
    std::function<bool(qint64 done, qint64 total)> progress;
};

// Reads a bookmark file of any of the three formats, recognised from its content.
BookmarkFile read_bookmark_file(const QString& path, const ReadOptions& options = {});

// Deepest nesting of elements a bookmark-file HTML may have: a real folder tree takes about two
// levels a folder, so this is far beyond any.
inline constexpr qsizetype MAX_HTML_NESTING = 1000;

// The bookmark-file HTML ("NETSCAPE-Bookmark-file-1"), parsed as a browser parses HTML. A file
// nested deeper than MAX_HTML_NESTING is refused before it is parsed, and one the parser cannot
// get through in time proportional to its size is refused as well: any file is read or refused in
// linear time.
std::vector<Bookmark> parse_bookmark_html(const QByteArray& data, const ReadOptions& options = {});
// A Chromium-family "Bookmarks" JSON file.
std::vector<Bookmark> parse_chromium_bookmarks(const QByteArray& data, const ReadOptions& options = {});
// A Firefox-family places.sqlite. It and its write-ahead log are copied to a temporary folder and
// the copy is read, so that the newest bookmarks, which a running browser keeps in the log, are
// there; the browser's files are never written and its locks never waited on.
std::vector<Bookmark> read_places_database(const QString& path, const ReadOptions& options = {});

// Seconds since 1970 from a bookmark file's ADD_DATE text: seconds, or milliseconds or microseconds
// as some exporters write them; none for text that is not a plausible time.
std::optional<qint64> parse_add_date(const QString& text);

}  // namespace pellio

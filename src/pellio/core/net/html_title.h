#pragma once

// The title of a web page: found in its text, cleaned for a person to read, and fetched.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace pellio {

// The longest title kept, in UTF-16 code units; a longer one is cut at a character boundary.
inline constexpr qsizetype PAGE_TITLE_MAX_CHARS = 300;

// The raw content of the page's first <title> element (character references not yet decoded),
// or no value. Comments, scripts and style sheets before it are passed over; a title that is not
// closed runs to the end of the text. Linear in the text.
std::optional<QStringView> find_title_element(QStringView page);

// A title as a person reads it: character references decoded (named and numeric, invalid code
// points replaced), white space collapsed to single spaces and trimmed, control characters
// dropped, and cut to at most `max_chars` without splitting a character. Only the first
// TITLE_SCAN_CHARS of `raw` are read.
QString clean_title(QStringView raw, qsizetype max_chars = PAGE_TITLE_MAX_CHARS);
inline constexpr qsizetype TITLE_SCAN_CHARS = qsizetype{64} * 1024;

// The cleaned title of a page given as the bytes and Content-Type a server sent; no value when it
// has none, or only white space.
std::optional<QString> html_page_title(const QByteArray& body, const QByteArray& content_type);

// Bounds of one title fetch, which runs while the person fills in the add dialog.
struct PageTitleLimits {
    int deadline_ms = 10000;                // the whole fetch, redirects included
    qint64 max_bytes = qint64{256} * 1024;  // the title is in the page's head
};

// Fetches the page at `url` (http or https; redirects followed, certificates verified) and reads
// its title. Blocks; run it off the window's thread. No value when the page has no title; throws
// HttpError when the fetch fails or the answer is not an HTML page, InvalidValueError for an
// address that cannot be requested.
std::optional<QString> fetch_page_title(const QString& url, const PageTitleLimits& limits = {});

}  // namespace pellio

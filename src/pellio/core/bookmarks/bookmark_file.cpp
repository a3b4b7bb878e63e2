/*
 * Recognises a bookmark file by its content, not its name, and turns it into a flat list of
 * bookmarks. read_bookmark_file refuses missing or oversized files, peeks for the SQLite header,
 * and otherwise loads the file whole and lets its first characters choose between the HTML and the
 * JSON parser. The JSON parser is here too: it builds the full document, then walks its folders.
 * One ReadProgress goes through the reading and the parsing, so both count towards a single total.
 */
#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/bookmarks/read_progress.h"

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <ranges>

namespace pellio {

namespace {

// The latest second that still formats as a four-digit year.
constexpr qint64 MAX_SECS = 253402300799LL;
// Microseconds between 1601-01-01 and 1970-01-01, the epoch of Chromium's times.
constexpr qint64 WINDOWS_EPOCH_OFFSET_US = 11644473600LL * 1000000LL;

// Zero and negative values count as no time at all, so a file's "0" becomes none and not 1970.
std::optional<qint64> plausible_secs(qint64 secs)
{
    if (secs <= 0 || secs > MAX_SECS) {
        return std::nullopt;
    }
    return secs;
}

// A missing key and a value of another type both give a null string, so a malformed node costs one
// field and not the whole read.
QString text_of(const nlohmann::json& node, const char* key)
{
    const auto it = node.find(key);
    if (it == node.end() || !it->is_string()) {
        return QString();
    }
    return QString::fromStdString(it->get_ref<const std::string&>());
}

// Takes microseconds since 1601, as a string or as a number. "13253932800000000" less the offset
// is 1609459200000000, which divided by 1000000 gives 1609459200, the start of 2021.
std::optional<qint64> chromium_time(const nlohmann::json& node)
{
    const auto it = node.find("date_added");
    if (it == node.end()) {
        return std::nullopt;
    }
    qint64 micros = 0;
    if (it->is_string()) {
        bool ok = false;
        micros = QString::fromStdString(it->get_ref<const std::string&>()).toLongLong(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else if (it->is_number_integer()) {
        micros = it->get<qint64>();
    } else {
        return std::nullopt;
    }
    // Checked before the subtraction, so times up to 1970 give none and the difference is always
    // positive.
    if (micros <= WINDOWS_EPOCH_OFFSET_US) {
        return std::nullopt;
    }
    return plausible_secs((micros - WINDOWS_EPOCH_OFFSET_US) / 1000000);
}

// The length is compared first: with fewer bytes left than the prefix has, the answer is false.
bool starts_with_ci(const QByteArray& data, qsizetype from, const char* prefix)
{
    const QByteArray p(prefix);
    return data.size() - from >= p.size() && data.mid(from, p.size()).toLower() == p.toLower();
}

// A character pointer that leaves where it is for the parser's callback to see.
struct TracedChar {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    // Shared by all copies of the iterator. The parser takes its iterators by value, so a position
    // kept in the object alone would be out of the callback's reach.
    const char** latest = nullptr;

    reference operator*() const { return *at; }
    TracedChar& operator++()
    {
        *latest = ++at;
        return *this;
    }
    // Goes through the prefix form, so this way of advancing is recorded as well.
    TracedChar operator++(int)
    {
        TracedChar before = *this;
        ++*this;
        return before;
    }
    // Position alone decides, which is what lets the parser meet the end iterator.
    bool operator==(const TracedChar& other) const { return at == other.at; }
};

// Parses the JSON, telling how far into the bytes it is every few thousand values (the first of
// the parser's three steps, which are the bytes read twice over).
nlohmann::json parse_json_with_progress(const QByteArray& data, ReadProgress& progress)
{
    const char* latest = data.constData();
    const TracedChar first{data.constData(), &latest};
    const TracedChar last{data.constData() + data.size(), &latest};
    std::size_t events = 0;
    const auto step = [&](int, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (++events % 4096 == 0) {
            progress.at(2 * (latest - data.constData()));
        }
        // True keeps the value just parsed; false would drop it from the document.
        return true;
    };
    try {
        return nlohmann::json::parse(first, last, step);
    } catch (const nlohmann::json::exception& e) {
        // Only the JSON library's own exceptions are reworded. BookmarkReadCancelled is not one of
        // them, so a cancelled read is not reported as a damaged file.
        throw BookmarkFileError(std::string("the file is damaged or truncated (") + e.what() + ")");
    }
}

}  // namespace

// The unit is judged by magnitude, largest first: 1609459200000000 is over 10^14 and is divided by
// 1000000, 1609459200000 is over 10^11 and is divided by 1000, and both give 1609459200. With the
// tests swapped, microseconds would be taken for milliseconds.
std::optional<qint64> parse_add_date(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // 10^11 seconds is beyond the year 5000, so larger values are finer units.
    if (value > 100000000000000LL) {
        return plausible_secs(value / 1000000);
    }
    if (value > 100000000000LL) {
        return plausible_secs(value / 1000);
    }
    return plausible_secs(value);
}

// The walk uses its own stack instead of recursion, so deeply nested folders cannot exhaust the
// call stack. Its frames point into `doc`, which must stay unchanged until the walk ends.
std::vector<Bookmark> parse_chromium_bookmarks(const QByteArray& data, ReadProgress& progress)
{
    nlohmann::json doc = parse_json_with_progress(data, progress);
    const auto roots = doc.is_object() ? doc.find("roots") : doc.end();
    if (!doc.is_object() || roots == doc.end() || !roots->is_object()) {
        throw BookmarkFileError("the file is JSON but not a browser's bookmark file (it has no \"roots\")");
    }

    std::vector<Bookmark> out;
    struct Frame {
        const nlohmann::json* node;
        std::optional<QString> folder;
    };
    std::vector<Frame> stack;
    // Roots in reverse so that the stack hands them out in file order.
    std::vector<const nlohmann::json*> root_nodes;
    for (const auto& [name, root] : roots->items()) {
        if (root.is_object()) {
            root_nodes.push_back(&root);
        }
    }
    // The stack is last in, first out, so children are pushed backwards too. Roots holding [1, 2]
    // and [3] are pushed as 3, 2, 1 and come off as 1, 2, 3.
    for (const auto* root : std::views::reverse(root_nodes)) {
        // A root container's own children have no category.
        const auto children = root->find("children");
        if (children != root->end() && children->is_array()) {
            for (auto c = children->rbegin(); c != children->rend(); ++c) {
                stack.push_back({&*c, std::nullopt});
            }
        }
    }
    // Two of the three parts are done; the walk itself reports nothing.
    progress.at(2 * data.size());
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const nlohmann::json& node = *frame.node;
        if (!node.is_object()) {
            continue;
        }
        const QString type = text_of(node, "type");
        if (type == QLatin1StringView("url")) {
            out.push_back(Bookmark{text_of(node, "url").trimmed(), text_of(node, "name"), frame.folder,
                                   chromium_time(node), QString()});
        } else if (type == QLatin1StringView("folder")) {
            const auto children = node.find("children");
            if (children != node.end() && children->is_array()) {
                // The name replaces the outer folder's instead of extending it: a link in "Java"
                // inside "Work" gets "Java".
                const QString name = text_of(node, "name");
                for (auto c = children->rbegin(); c != children->rend(); ++c) {
                    stack.push_back({&*c, name});
                }
            }
        }
    }
    return out;
}

// For a call without a file read before it, so the total is the parser's three parts alone.
std::vector<Bookmark> parse_chromium_bookmarks(const QByteArray& data, const ReadOptions& options)
{
    ReadProgress progress(options, 3 * data.size());
    return parse_chromium_bookmarks(data, progress);
}

namespace {

// The whole file in one buffer of its own size, read in chunks that tell the progress. A file
// that grew past the limit since its size was looked at is refused, not cut.
QByteArray read_whole(QFile& file, ReadProgress& progress)
{
    QByteArray data;
    data.reserve(std::min(file.size(), MAX_BOOKMARK_FILE_BYTES) + 1);
    constexpr qint64 CHUNK = qint64{4} << 20;
    for (;;) {
        // Allows one byte beyond the limit. With exactly 256 MiB read, this asks for 1 more: if it
        // arrives the file is too large, if not the loop ends. It never reaches 0, since a larger
        // buffer has already thrown.
        const qint64 want = std::min(CHUNK, MAX_BOOKMARK_FILE_BYTES + 1 - data.size());
        const QByteArray chunk = file.read(want);
        if (chunk.isEmpty()) {
            break;
        }
        data += chunk;
        if (data.size() > MAX_BOOKMARK_FILE_BYTES) {
            throw BookmarkFileError("the file is larger than 256 MiB");
        }
        progress.at(data.size());
    }
    // An empty chunk means either the end or a failure, and only the error state tells them apart.
    // Without this test a failed read would pass for a short file.
    if (file.error() != QFileDevice::NoError) {
        throw BookmarkFileError("the file cannot be read (" + file.errorString().toStdString() + ")");
    }
    return data;
}

}  // namespace

// Steps: the file's bytes as they are read, then three times its size for the parser.
BookmarkFile read_bookmark_file(const QString& path, const ReadOptions& options)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw BookmarkFileError("the file does not exist");
    }
    if (!info.isFile()) {
        throw BookmarkFileError("it is not a file");
    }
    if (info.size() > MAX_BOOKMARK_FILE_BYTES) {
        throw BookmarkFileError("the file is larger than 256 MiB");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw BookmarkFileError("the file cannot be read (" + file.errorString().toStdString() + ")");
    }
    // At least 1, so that an empty file does not give a total of zero.
    const qint64 size = std::max<qint64>(1, info.size());
    ReadProgress progress(options, 4 * size);
    progress.at(0);
    // Peeking leaves the position at the start, so read_whole still gets these bytes.
    const QByteArray head = file.peek(16);
    if (head.size() == 16 && head.startsWith(QByteArrayLiteral("SQLite format 3"))) {
        // The database reader works from the path, so this handle is no longer needed.
        file.close();
        return BookmarkFile{BookmarkFormat::FirefoxPlaces, read_places_database(path, progress)};
    }
    const QByteArray data = read_whole(file, progress);
    // The parser counts its own steps from zero. For a 10 MiB file its 0 to 30 MiB follow the 10
    // already read, 40 in all.
    progress.set_base(size);
    // `at` serves recognition only; the parsers get the whole buffer, byte order mark included.
    qsizetype at = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < data.size() &&
           (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n')) {
        ++at;
    }
    if (starts_with_ci(data, at, "<!DOCTYPE NETSCAPE-Bookmark-file-1")) {
        return BookmarkFile{BookmarkFormat::Html, parse_bookmark_html(data, progress)};
    }
    // Any JSON object goes this way; one without "roots" is refused by the parser with a more
    // exact reason.
    if (at < data.size() && data[at] == '{') {
        return BookmarkFile{BookmarkFormat::ChromiumJson, parse_chromium_bookmarks(data, progress)};
    }
    if (data.isEmpty()) {
        throw BookmarkFileError("the file is empty");
    }
    throw BookmarkFileError(
        "it is not a bookmark file (expected an HTML bookmark file, a Chromium \"Bookmarks\" file "
        "or a Firefox places.sqlite)");
}

}  // namespace pellio

// The bookmark-file HTML reader on nested and malformed HTML. The input is read twice: as it is,
// and as a unit repeated up to some thousands of times inside a bookmark list, so that a few bytes
// become a deep or wide tree. Every input must be read or refused with BookmarkFileError, in time
// that the fuzzer's own time-out bounds, and never crash.
// Run with the dictionary: build/asan/fuzz/fuzz_bookmark_html -dict=fuzz/bookmark_html.dict corpus/
#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/bookmarks/html_nesting.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void read(const QByteArray& html)
{
    try {
        const auto marks = pellio::parse_bookmark_html(html);
        for (const auto& b : marks) {
            require(!b.folder || !b.folder->isNull());
        }
    } catch (const pellio::BookmarkFileError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    read(bytes);
    require(pellio::html_nesting_bound(bytes, pellio::MAX_HTML_NESTING) >= 3);
    if (size >= 2) {
        const int repeats = 1 + ((data[0] | (data[1] << 8)) % 4096);
        const QByteArray unit = bytes.mid(2);
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        html += unit.repeated(repeats);
        html += "\n<DT><A HREF=\"https://end.example/\">end</A>\n</DL><p>\n";
        read(html);
    }
    return 0;
}

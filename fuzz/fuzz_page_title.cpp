// A page's title from any bytes and any Content-Type: always well-formed text within the cap,
// without white space at its ends, runs of white space or control characters.
#include "pellio/core/net/html_charset.h"
#include "pellio/core/net/html_title.h"

#include <QByteArray>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line is the Content-Type, the rest the body.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\n');
    const QByteArray content_type = cut < 0 ? QByteArray() : input.left(cut);
    const QByteArray body = cut < 0 ? input : input.mid(cut + 1);

    require(!pellio::page_charset(body, content_type).isEmpty());
    const auto title = pellio::html_page_title(body, content_type);
    if (!title) {
        return 0;
    }
    require(!title->isEmpty() && title->size() <= pellio::PAGE_TITLE_MAX_CHARS);
    require(title->isValidUtf16());
    require(!title->front().isSpace() && !title->back().isSpace());
    for (qsizetype i = 0; i < title->size(); ++i) {
        const QChar c = title->at(i);
        require(c.category() != QChar::Other_Control);
        require(!(c.isSpace() && c != u' '));
        require(!(c == u' ' && i > 0 && title->at(i - 1) == u' '));
    }
    return 0;
}

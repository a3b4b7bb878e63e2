#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace pellio {

// How deep an HTML parser's stack of open elements can get on `data`, counted from its tags
// without building a tree, and stopped as soon as the count passes `limit`. It counts at least as
// deep as the parser nests: tags the way the parser's tokenizer cuts them (comments, quoted
// attribute values, "/>" that only void elements honour), end tags only where they close what is
// open, the elements the parser adds by itself (html, head, body, table sections) and the link
// element that it may carry over into a cell. Where it cannot follow the parser (raw text inside
// a select, a frameset or SVG and MathML content) it counts every later tag as one more level.
qsizetype html_nesting_bound(QByteArrayView data, qsizetype limit);

struct HtmlNesting {
    qsizetype depth = 0;  // as html_nesting_bound
    // At most how many elements the parser makes as copies of formatting elements (<b>, <a>, ...)
    // that it re-opens after whatever closed them: with many of them open, each later tag costs
    // that many more elements, however flat the file.
    qsizetype copies = 0;
    // The sum over the tags of how deep each stands: about how many steps the parser takes
    // walking its stack of open elements. A file nested near the limit with a tag every few
    // bytes makes the parser slow however it ends.
    qsizetype work = 0;
};
struct HtmlNestingLimits {
    qsizetype depth = 0;
    qsizetype work = 0;
    qsizetype copies = 0;
};

// Counts all three, and stops as soon as one passes its limit; so the count itself never takes
// much more than the work and copies it allows.
HtmlNesting html_nesting(QByteArrayView data, const HtmlNestingLimits& limits);

}  // namespace pellio

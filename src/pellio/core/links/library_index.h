#pragma once

#include "pellio/core/foundation/background.h"
#include "pellio/core/links/link_query.h"

#include <QObject>
#include <QSet>
#include <vector>

namespace pellio {

class Library;
struct LibraryChange;

// Every link of the library in memory, in the "Newest" order, with each link's folded search text
// and the category order: what a search or the category sort runs over instead of the file. One
// per session, shared by every page and dialog that searches. Built off the window's thread when
// the session opens, and kept current from the library's changes: the links a change names are
// read again and put in place, and only a reload reads everything again.
//
// Between a change and the update it causes the index is behind the library; its getters then give
// nothing, and a reader goes to the file meanwhile.
class LibraryIndex : public QObject {
    Q_OBJECT
public:
    using Rows = LinkQueryRead::Rows;
    using Texts = LinkQueryRead::Texts;
    using Order = LinkQueryRead::Order;

    explicit LibraryIndex(Library& library, QObject* parent = nullptr);
    ~LibraryIndex() override;
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    // Starts the first build; until then, and until it ends, the getters give nothing.
    void start();

    // The library as it is now, or null while the index is behind it. The folded texts and the
    // category order come a little after the rows.
    Rows rows() const { return _current() ? _rows : nullptr; }
    Texts texts() const { return _current() ? _texts : nullptr; }
    Order order() const { return _current() ? _order : nullptr; }
    // Whether rows, texts and order are all there for the library as it is now.
    bool complete() const { return _current() && _rows && _texts && _order; }
    // Whether rows, texts or an order for the library as it is now are on their way: a reader may
    // wait for them rather than go to the file.
    bool building() const { return _started && !complete() && (_busy || _has_rows); }

signals:
    // Rows, texts or an order arrived for the library as it is now, or a build failed.
    void updated();

private:
    struct Built;
    // Links changed more than this at once (an import) are read again in one pass instead.
    static constexpr int MAX_REREAD_IDS = 2000;

    bool _current() const;
    void _changed(const LibraryChange& change);
    void _next();
    void _build();
    void _update();
    void _take(Rows rows, Texts texts, quint64 generation);
    // The folded texts and the category order of _rows, on pool threads.
    void _fold();
    void _make_order();

    Library& _library;
    // The library's generation that _rows reflects.
    quint64 _generation = 0;
    bool _has_rows = false;
    Rows _rows;
    Texts _texts;
    Order _order;
    bool _started = false;
    bool _busy = false;
    // What changed since _rows was taken: links to read again, or everything.
    QSet<qint64> _dirty;
    bool _all_dirty = false;
    // Last: its jobs end before what they were given goes.
    Background _jobs;
};

}  // namespace pellio

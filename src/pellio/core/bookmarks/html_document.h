#pragma once

#include "pellio/core/bookmarks/read_progress.h"

#include <gumbo.h>
#include <QByteArray>
#include <QElapsedTimer>

#include <csetjmp>
#include <cstddef>
#include <exception>

namespace pellio {

// An HTML document as gumbo parses it, in memory of our own: every block gumbo takes sits on one
// list, so the tree is freed by walking that list. (gumbo frees a tree recursively, which a tree
// nested deep enough takes past the end of the stack.) The allocations are also where a parse
// that is cancelled, or runs far past the time its size should take, is stopped.
class HtmlDocument {
public:
    // Parses `data`; throws BookmarkReadCancelled when `progress` says stop, and BookmarkFileError
    // when the parse takes longer than PARSE_MS_BASE plus PARSE_MS_PER_MIB for each MiB.
    HtmlDocument(const QByteArray& data, ReadProgress& progress);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    const GumboNode* root() const { return _output->root; }

    // gumbo reads a real bookmark file at 4 MiB a second on a loaded machine; a parse ten times
    // slower than that is not reading a bookmark file but being walked through a tangle that the
    // nesting count did not foresee.
    static constexpr qint64 PARSE_MS_BASE = 5000;
    static constexpr qint64 PARSE_MS_PER_MIB = 2500;

private:
    struct alignas(std::max_align_t) Block {
        Block* prev;
        Block* next;
    };
    enum class Stop { None, Cancelled, TooSlow, OutOfMemory };

    static void* allocate(void* self, size_t size);
    static void deallocate(void* self, void* pointer);
    // Keeps gumbo from running on; returns only to let it go on.
    void check();
    GumboOutput* run(const GumboOptions& options, const QByteArray& data);
    void free_all();

    ReadProgress& _progress;
    qint64 _budget_ms;
    QElapsedTimer _clock;
    Block _list{&_list, &_list};
    std::size_t _calls = 0;
    Stop _stop = Stop::None;
    std::jmp_buf _leave{};
    GumboOutput* _output = nullptr;
};

}  // namespace pellio

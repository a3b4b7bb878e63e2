#include "pellio/core/bookmarks/html_document.h"

#include <cstdlib>
#include <new>

namespace pellio {

HtmlDocument::HtmlDocument(const QByteArray& data, ReadProgress& progress)
    : _progress(progress), _budget_ms(PARSE_MS_BASE + data.size() * PARSE_MS_PER_MIB / (1024 * 1024))
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &HtmlDocument::allocate;
    options.deallocator = &HtmlDocument::deallocate;
    options.userdata = this;
    // Bookmark files are full of what HTML calls errors (<p> in lists, unclosed <DT>); keep none.
    options.max_errors = 0;
    _clock.start();
    _output = run(options, data);
    if (_output == nullptr) {
        const Stop stop = _stop;
        free_all();
        switch (stop) {
            case Stop::Cancelled:
                throw BookmarkReadCancelled();
            case Stop::TooSlow:
                throw BookmarkFileError("its markup is too tangled to be read in reasonable time");
            case Stop::OutOfMemory:
                throw std::bad_alloc();
            case Stop::None:
                break;
        }
        throw BookmarkFileError("the file could not be parsed as HTML");
    }
}

HtmlDocument::~HtmlDocument()
{
    free_all();
}

// setjmp here and longjmp from check(): between them lie only gumbo's C frames and allocate(),
// none with anything to destroy. Everything gumbo had taken is on the list and freed after.
GumboOutput* HtmlDocument::run(const GumboOptions& options, const QByteArray& data)
{
    if (setjmp(_leave) != 0) {
        return nullptr;
    }
    return gumbo_parse_with_options(&options, data.constData(), static_cast<size_t>(data.size()));
}

void HtmlDocument::check()
{
    // The clock and the callback are looked at every few thousand blocks: a few milliseconds.
    if (++_calls % 4096 != 0) {
        return;
    }
    if (!_progress.keep_going(0)) {
        _stop = Stop::Cancelled;
    } else if (_clock.elapsed() > _budget_ms) {
        _stop = Stop::TooSlow;
    } else {
        return;
    }
    std::longjmp(_leave, 1);
}

void* HtmlDocument::allocate(void* self, size_t size)
{
    auto* doc = static_cast<HtmlDocument*>(self);
    doc->check();
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) {
        // gumbo does not look for a failed allocation.
        doc->_stop = Stop::OutOfMemory;
        std::longjmp(doc->_leave, 1);
    }
    block->prev = &doc->_list;
    block->next = doc->_list.next;
    doc->_list.next->prev = block;
    doc->_list.next = block;
    return block + 1;
}

void HtmlDocument::deallocate(void* /*self*/, void* pointer)
{
    if (pointer == nullptr) {
        return;
    }
    Block* block = static_cast<Block*>(pointer) - 1;
    block->prev->next = block->next;
    block->next->prev = block->prev;
    std::free(block);
}

void HtmlDocument::free_all()
{
    while (_list.next != &_list) {
        Block* block = _list.next;
        _list.next = block->next;
        std::free(block);
    }
    _list.prev = &_list;
    _output = nullptr;
}

}  // namespace pellio

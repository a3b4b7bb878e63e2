#include "pellio/core/bookmarks/html_nesting.h"

#include "pellio/core/bookmarks/html_tags.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellio {

using namespace html;

namespace {

// The counter's stack of open elements and list of elements that the parser may re-open.
class NestingModel {
public:
    explicit NestingModel(const HtmlNestingLimits& limits) : _limits(limits) {}

    qsizetype deepest() const { return _deepest; }
    bool over() const { return _deepest > _limits.depth || _work > _limits.work || _copies > _limits.copies; }
    bool raw_text_followed() const { return !_raw_unsafe; }

    // Text between tags re-opens the formatting elements that were closed.
    void text()
    {
        _link_dropped = false;
        reopen_formatting();
    }

    // Counts one more level that nothing closes.
    void add_unclosed()
    {
        _unclosed += 1;
        note();
    }

    // Before each token the parser may re-open every element on its list of formatting elements
    // that is no longer open: copies that cost time and memory even when nothing nests.
    // The parser also walks its stack of open elements for most tags: the work of a tag grows
    // with how deep it stands.
    void token()
    {
        _copies += _active_total;
        _work += depth();
    }
    qsizetype copies() const { return _copies; }
    qsizetype work() const { return _work; }

    void start(const Tag& tag)
    {
        const unsigned f = flags_of(tag.name);
        if (tag.name == "html" || tag.name == "head" || tag.name == "body" || (f & VOID) != 0) {
            if (tag.name == "hr") {
                close_p();
            }
            return;
        }
        if (tag.name == "col") {
            if (top() != "colgroup") {
                push("colgroup");
            }
            return;
        }
        if ((f & RAW_UNSAFE) != 0) {
            _raw_unsafe = true;
        }
        if ((f & CLOSES_P) != 0) {
            if (tag.name == "li" || tag.name == "dd" || tag.name == "dt") {
                close_list_item(tag.name);
            }
            close_p();
        }
        if ((f & HEADING) != 0 && (flags_of(top()) & HEADING) != 0) {
            pop();
        }
        if ((tag.name == "option" || tag.name == "optgroup") && top() == "option") {
            pop();
        }
        if (tag.name == "a") {
            start_link();
        } else if (tag.name != "dt" && tag.name != "dd" && tag.name != "li") {
            _link_dropped = false;
        }
        if ((f & KEEPS_FORMATTING_CLOSED) == 0) {
            reopen_formatting();
        }
        if (tag.name == "td" || tag.name == "th" || tag.name == "tr") {
            open_row(tag.name != "tr");
        }
        push(tag.name);
        if ((f & FORMATTING) != 0) {
            _active[tag.name] += 1;
            _active_total += 1;
            note();
        }
    }

    void end(const Tag& tag)
    {
        const std::string& x = tag.name;
        const unsigned f = flags_of(x);
        if (x == "html" || x == "body" || x == "br") {
            return;
        }
        if ((f & FORMATTING) != 0 || (f & TABLE_PART) != 0 ||
            ((f & SPECIAL) != 0 && (f & BLOCK_END) == 0 && x != "p" && (f & HEADING) == 0 && x != "table")) {
            if (top() == x) {
                pop();
                _link_dropped = false;
                if ((f & FORMATTING) != 0 && _active[x] > 0) {
                    _active[x] -= 1;
                    _active_total -= 1;
                }
            }
            return;
        }
        if (x == "table") {
            pop_to(
                find_in_scope([](const std::string& n, unsigned) { return n == "table"; },
                              [](const std::string& n, unsigned) { return n == "template" || n == "html"; }));
        } else if (x == "p") {
            pop_to(find_in_scope([](const std::string& n, unsigned) { return n == "p"; }, button_scope));
        } else if ((f & HEADING) != 0) {
            pop_to(find_in_scope([](const std::string&, unsigned f) { return (f & HEADING) != 0; }, scope));
        } else if ((f & BLOCK_END) != 0) {
            const bool list = x == "li";
            pop_to(find_in_scope([&x](const std::string& n, unsigned) { return n == x; },
                                 [list](const std::string& n, unsigned f) {
                                     return scope(n, f) || (list && (n == "ol" || n == "ul"));
                                 }));
        } else {
            close_any_other(x);
        }
    }

private:
    static bool scope(const std::string&, unsigned f) { return (f & SCOPE) != 0; }
    static bool button_scope(const std::string& n, unsigned f) { return scope(n, f) || n == "button"; }

    const std::string& top() const
    {
        static const std::string none;
        return _open.empty() ? none : _open.back();
    }

    void push(const std::string& name)
    {
        _open.push_back(name);
        _open_flags.push_back(flags_of(name));
        _open_unknown.push_back(gumbo_tag_enum(name.c_str()) == GUMBO_TAG_UNKNOWN);
        if ((_open_flags.back() & FORMATTING) != 0) {
            _open_formatting[name] += 1;
        }
        if (name == "a") {
            _links_open += 1;
        }
        note();
    }

    void pop()
    {
        if (_open.back() == "a") {
            _links_open -= 1;
            _link_dropped = true;
        }
        if ((_open_flags.back() & FORMATTING) != 0) {
            _open_formatting[_open.back()] -= 1;
        }
        _open.pop_back();
        _open_flags.pop_back();
        _open_unknown.pop_back();
    }

    void pop_to(qsizetype index)
    {
        while (index >= 0 && static_cast<qsizetype>(_open.size()) > index) {
            pop();
        }
    }

    qsizetype depth() const
    {
        // html, head and body are always there.
        return 3 + static_cast<qsizetype>(_open.size()) + _active_total + _unclosed;
    }

    void note() { _deepest = std::max(_deepest, depth()); }

    // The index of the topmost element that `match` takes, when no element that `bound` takes
    // lies above it; else -1.
    template <typename Match, typename Bound>
    qsizetype find_in_scope(Match match, Bound bound) const
    {
        for (auto i = static_cast<qsizetype>(_open.size()) - 1; i >= 0; --i) {
            const auto at = static_cast<size_t>(i);
            if (match(_open[at], _open_flags[at])) {
                return i;
            }
            if (bound(_open[at], _open_flags[at])) {
                return -1;
            }
        }
        return -1;
    }

    // Any other end tag closes up to the topmost element of its name, unless a special element lies
    // above that; then it is dropped. gumbo compares tag numbers, and every name it does not know
    // has the same one: such an end tag closes the topmost element of any unknown name. Closing
    // less than the parser here is no safe guess: what stays open can hide a heading or a
    // paragraph from a later end tag, which then closes all that lies above it.
    void close_any_other(const std::string& name)
    {
        const bool unknown = gumbo_tag_enum(name.c_str()) == GUMBO_TAG_UNKNOWN;
        for (auto i = static_cast<qsizetype>(_open.size()) - 1; i >= 0; --i) {
            const auto at = static_cast<size_t>(i);
            if (unknown ? _open_unknown[at] : _open[at] == name) {
                pop_to(i);
                return;
            }
            if ((_open_flags[at] & SPECIAL) != 0) {
                return;
            }
        }
    }

    void close_p()
    {
        pop_to(find_in_scope([](const std::string& n, unsigned) { return n == "p"; }, button_scope));
    }

    // <li> closes an open <li>, <dd> and <dt> an open <dd> or <dt>, unless a special element other
    // than address, div or p lies between.
    void close_list_item(const std::string& name)
    {
        const bool list = name == "li";
        pop_to(find_in_scope(
            [list](const std::string& n, unsigned) { return list ? n == "li" : (n == "dd" || n == "dt"); },
            [](const std::string& n, unsigned f) {
                return (f & SPECIAL) != 0 && n != "address" && n != "div" && n != "p";
            }));
    }

    // A link start closes the link still in the parser's list. That one surely leaves the list
    // when it is the current element, or when a <dt> (say) closed it and nothing since could have
    // re-opened a copy of it; otherwise it may stay, or leave a copy.
    void start_link()
    {
        if (_active["a"] == 0) {
            return;
        }
        const bool current = top() == "a";
        if (current) {
            pop();
        }
        if (current || (_link_dropped && _links_open == 0 && !_raw_unsafe)) {
            _active["a"] -= 1;
            _active_total -= 1;
        }
        _link_dropped = false;
    }

    // Before text and most start tags the parser re-opens, as copies on top of its stack, the
    // formatting elements of its list that something else closed. Where it puts them matters to
    // what a later tag closes, so they are opened here too (in an order of their own, which only
    // ever makes this count close less).
    void reopen_formatting()
    {
        for (const auto& [name, listed] : _active) {
            for (qsizetype open = _open_formatting[name]; open < listed; ++open) {
                push(name);
            }
        }
    }

    // A cell or row outside a row or table section makes the parser add them.
    void open_row(bool cell)
    {
        const std::string& t = top();
        if (cell && t == "tr") {
            return;
        }
        if (t != "tbody" && t != "thead" && t != "tfoot" && !(cell && t == "tr")) {
            push("tbody");
        }
        if (cell) {
            push("tr");
        }
    }

    HtmlNestingLimits _limits;
    qsizetype _deepest = 3;
    std::vector<std::string> _open;
    std::vector<unsigned> _open_flags;                            // flags_of each, looked up once
    std::vector<bool> _open_unknown;                              // a name gumbo does not know
    std::unordered_map<std::string, qsizetype> _active;           // may be in the parser's list
    std::unordered_map<std::string, qsizetype> _open_formatting;  // of those, open here
    qsizetype _active_total = 0;
    qsizetype _links_open = 0;
    bool _link_dropped = false;
    qsizetype _unclosed = 0;
    qsizetype _copies = 0;
    qsizetype _work = 0;
    bool _raw_unsafe = false;
};

// Counts every later "<" and a letter as one more level.
void count_every_tag(const char* p, const char* end, NestingModel& model)
{
    while (!model.over() &&
           (p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
        ++p;
        if (p < end && is_alpha(*p)) {
            model.add_unclosed();
            model.token();
        }
    }
}

}  // namespace

HtmlNesting html_nesting(QByteArrayView data, const HtmlNestingLimits& limits)
{
    const char* p = data.data();
    const char* const end = p + data.size();
    NestingModel model(limits);
    const char* token_end = p;  // where the last tag, comment or doctype ended
    while (!model.over() &&
           (p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
        if (p > token_end) {
            model.text();
        }
        ++p;
        const qsizetype left = end - p;
        if (left >= 3 && p[0] == '!' && p[1] == '-' && p[2] == '-') {
            p = token_end = comment_end(p + 3, end);
            continue;
        }
        if (left >= 1 && (p[0] == '!' || p[0] == '?')) {
            // Outside SVG and MathML (which are not followed) "<![CDATA[" opens a comment as well.
            const void* close = std::memchr(p, '>', static_cast<size_t>(left));
            p = token_end = close == nullptr ? end : static_cast<const char*>(close) + 1;
            continue;
        }
        const bool is_end = left >= 1 && p[0] == '/';
        if (is_end && left >= 2 && !is_alpha(p[1])) {
            // "</>" is dropped; "</" and anything else but a letter is a comment up to ">".
            const void* close = std::memchr(p, '>', static_cast<size_t>(left));
            p = token_end = close == nullptr ? end : static_cast<const char*>(close) + 1;
            continue;
        }
        const char* name = is_end ? p + 1 : p;
        if (name >= end || !is_alpha(*name)) {
            continue;
        }
        const Tag tag = read_tag(name, end, is_end);
        if (tag.after == nullptr) {
            break;  // the input ends inside the tag, which the parser drops
        }
        p = token_end = tag.after;
        model.token();
        if (tag.end) {
            model.end(tag);
            continue;
        }
        const unsigned f = flags_of(tag.name);
        if ((f & UNFOLLOWED) != 0 || ((f & RAW_TEXT) != 0 && !model.raw_text_followed()) ||
            (tag.name == "plaintext" && !model.raw_text_followed())) {
            model.start(tag);
            count_every_tag(p, end, model);
            break;
        }
        if (tag.name == "plaintext") {
            model.start(tag);
            break;  // the rest of the input is its text
        }
        if ((f & RAW_TEXT) != 0) {
            const char* tag_at = nullptr;
            const char* text_end = raw_text_end(p, end, tag.name, &tag_at);
            if (text_end == nullptr) {
                model.start(tag);
                count_every_tag(p, end, model);
                break;
            }
            // The element opens and its end tag closes it: nothing stays open, but the parser may
            // have re-opened formatting elements first.
            model.text();
            p = token_end = tag_at == nullptr ? end : tag_at;
            continue;
        }
        model.start(tag);
    }
    return HtmlNesting{model.deepest(), model.copies(), model.work()};
}

qsizetype html_nesting_bound(QByteArrayView data, qsizetype limit)
{
    constexpr qsizetype NONE = std::numeric_limits<qsizetype>::max();
    return html_nesting(data, HtmlNestingLimits{limit, NONE, NONE}).depth;
}

}  // namespace pellio

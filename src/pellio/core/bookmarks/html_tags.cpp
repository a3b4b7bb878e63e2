/*
 * Supplies the tag knowledge and the small scanners with which html_nesting measures nesting
 * without building a tree. read_tag, comment_end and raw_text_end each start just past what the
 * caller has already recognised and give back the position where scanning resumes, so the caller's
 * pointer only moves forward. read_tag lower-cases the names it reads, and flags_of turns such a
 * name into a set of bits that decide how NestingModel opens and closes elements. Apart from the
 * flag table, which is filled once and then only read, nothing is kept between calls.
 */
#include "pellio/core/bookmarks/html_tags.h"

#include <QByteArrayView>

#include <cstring>
#include <initializer_list>
#include <unordered_map>

namespace pellio::html {

unsigned flags_of(const std::string& name)
{
    // Built on the first call and shared by all later ones; C++ makes this initialisation safe
    // when several threads arrive together.
    static const std::unordered_map<std::string, unsigned> table = [] {
        std::unordered_map<std::string, unsigned> t;
        auto add = [&t](std::initializer_list<const char*> names, unsigned f) {
            for (const char* n : names) {
                // A new entry starts at 0 and each list ORs its bit in, so a name may stand in
                // several lists: "h1" ends up with SPECIAL, CLOSES_P, HEADING and
                // KEEPS_FORMATTING_CLOSED.
                t[n] |= f;
            }
        };
        // NestingModel::start pushes nothing for these. "col" is left out because start handles it
        // earlier, where it may have to add a colgroup.
        add({"area", "base", "basefont", "bgsound", "br", "embed", "frame", "hr", "img", "image", "input",
             "keygen", "link", "meta", "param", "source", "track", "wbr", "menuitem"},
            VOID);
        add({"address",  "applet",     "area",     "article",  "aside",      "base",     "basefont",
             "bgsound",  "blockquote", "body",     "br",       "button",     "caption",  "center",
             "col",      "colgroup",   "dd",       "details",  "dialog",     "dir",      "div",
             "dl",       "dt",         "embed",    "fieldset", "figcaption", "figure",   "footer",
             "form",     "frame",      "frameset", "h1",       "h2",         "h3",       "h4",
             "h5",       "h6",         "head",     "header",   "hgroup",     "hr",       "html",
             "iframe",   "image",      "img",      "input",    "isindex",    "keygen",   "li",
             "link",     "listing",    "main",     "marquee",  "menu",       "menuitem", "meta",
             "nav",      "noembed",    "noframes", "noscript", "object",     "ol",       "p",
             "param",    "plaintext",  "pre",      "script",   "search",     "section",  "select",
             "source",   "style",      "summary",  "table",    "tbody",      "td",       "template",
             "textarea", "tfoot",      "th",       "thead",    "title",      "tr",       "track",
             "ul",       "wbr",        "xmp"},
            SPECIAL);
        // These stop the search for an element to close: in "<li><table><td></li>" the td bounds
        // the search, so the outer li stays open and counted.
        add({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"}, SCOPE);
        // "table" is not listed: a parser in quirks mode keeps a p open around a table, and the
        // count must not fall below the parser's depth.
        add({"address", "article", "aside",     "blockquote", "center", "details", "dialog",  "dir",
             "div",     "dl",      "fieldset",  "figcaption", "figure", "footer",  "header",  "hgroup",
             "main",    "menu",    "nav",       "ol",         "p",      "search",  "section", "summary",
             "ul",      "h1",      "h2",        "h3",         "h4",     "h5",      "h6",      "pre",
             "listing", "form",    "plaintext", "hr",         "xmp",    "dd",      "dt",      "li"},
            CLOSES_P);
        // An end tag of one of these closes everything above its match in scope. "form" is missing
        // on purpose of the count: being SPECIAL only, its end tag pops just a form that is the
        // current element.
        add({"address", "article", "aside",  "blockquote", "button",   "center",     "details",
             "dialog",  "dir",     "div",    "dl",         "fieldset", "figcaption", "figure",
             "footer",  "header",  "hgroup", "listing",    "main",     "menu",       "nav",
             "ol",      "pre",     "search", "section",    "summary",  "ul",         "li",
             "dd",      "dt",      "applet", "marquee",    "object"},
            BLOCK_END);
        // These are counted twice, once on the open stack and once in the list of elements that
        // may be re-opened, and their end tags take effect only on the current element.
        add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"},
            FORMATTING);
        add({"title", "textarea", "style", "xmp", "iframe", "noembed", "noframes", "script"}, RAW_TEXT);
        // After one of these the caller stops modelling and counts each later "<" and letter as
        // one more level.
        add({"svg", "math", "noscript"}, UNFOLLOWED);
        add({"h1", "h2", "h3", "h4", "h5", "h6"}, HEADING);
        add({"tbody", "thead", "tfoot", "tr", "td", "th", "caption", "colgroup"}, TABLE_PART);
        // Inside these the parser may ignore a raw text start tag and read what follows as markup,
        // so once one is seen the caller no longer skips raw text.
        add({"select", "frameset"}, RAW_UNSAFE);
        add({"address",  "article", "aside",    "blockquote", "center",   "details",   "dialog",  "dir",
             "div",      "dl",      "fieldset", "figcaption", "figure",   "footer",    "header",  "hgroup",
             "main",     "menu",    "nav",      "ol",         "p",        "search",    "section", "summary",
             "ul",       "h1",      "h2",       "h3",         "h4",       "h5",        "h6",      "pre",
             "listing",  "form",    "li",       "dd",         "dt",       "plaintext", "table",   "hr",
             "html",     "body",    "head",     "base",       "basefont", "bgsound",   "link",    "meta",
             "noframes", "script",  "style",    "template",   "title",    "caption",   "col",     "colgroup",
             "frame",    "tbody",   "td",       "tfoot",      "th",       "thead",     "tr",      "frameset"},
            KEEPS_FORMATTING_CLOSED);
        return t;
    }();
    const auto it = table.find(name);
    // An unknown name has no flags: it opens as an ordinary element, and its end tag closes it
    // only when it is current.
    return it == table.end() ? 0U : it->second;
}

bool is_space(char c)
{
    // HTML's own whitespace, independent of the locale; a vertical tab is not part of it and stays
    // in a name.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    // Changes ASCII letters only, so the bytes of UTF-8 sequences pass through untouched.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads the tag at `p` (just past "<" or "</"), attributes included: quotes only open a value
// after "=", and a quote anywhere else is part of a name.
Tag read_tag(const char* p, const char* end, bool is_end)
{
    Tag tag;
    tag.end = is_end;
    // Anything but a space, "/" or ">" belongs to the name, even "<": "<a<b>" is one tag called
    // "a<b". The stopping character is left for the state machine below.
    while (p < end && !is_space(*p) && *p != '/' && *p != '>') {
        tag.name += lower(*p++);
    }
    enum {
        BeforeName,
        Name,
        AfterName,
        BeforeValue,
        Quoted,
        Unquoted,
        AfterQuoted,
        SelfClosing
    } state = BeforeName;
    char quote = 0;
    for (; p < end; ++p) {
        const char c = *p;
        switch (state) {
            case BeforeName:
            case AfterName:
                if (c == '/') {
                    state = SelfClosing;
                } else if (c == '>') {
                    tag.after = p + 1;
                    return tag;
                } else if (c == '=' && state == AfterName) {
                    // Reached for "name =" with a space before the sign. With no name yet, "="
                    // begins an attribute name instead, so a quote after it opens no value.
                    state = BeforeValue;
                } else if (!is_space(c)) {
                    state = Name;
                }
                break;
            case Name:
                if (is_space(c)) {
                    state = AfterName;
                } else if (c == '/') {
                    state = SelfClosing;
                } else if (c == '=') {
                    state = BeforeValue;
                } else if (c == '>') {
                    tag.after = p + 1;
                    return tag;
                }
                break;
            case BeforeValue:
                if (c == '"' || c == '\'') {
                    // Until the same quote returns, ">" is plain text: the tag in title="a>b" does
                    // not end inside the value.
                    quote = c;
                    state = Quoted;
                } else if (c == '>') {
                    tag.after = p + 1;
                    return tag;
                } else if (!is_space(c)) {
                    state = Unquoted;
                }
                break;
            case Quoted:
                if (c == quote) {
                    state = AfterQuoted;
                }
                break;
            // "/" has no meaning here, so "<a href=x/>" has the value "x/" and is not
            // self-closing.
            case Unquoted:
                if (is_space(c)) {
                    state = BeforeName;
                } else if (c == '>') {
                    tag.after = p + 1;
                    return tag;
                }
                break;
            case AfterQuoted:
            case SelfClosing:
                if (c == '>') {
                    // Only "/" directly before ">" counts; in "<br/ >" the space leads back to
                    // BeforeName and the flag stays unset.
                    tag.self_closing = state == SelfClosing;
                    tag.after = p + 1;
                    return tag;
                }
                state = BeforeName;
                if (c == '/') {
                    state = SelfClosing;
                } else if (!is_space(c)) {
                    state = Name;
                }
                break;
        }
    }
    // The input ended inside the tag, so `after` was never set; the caller tests it for null and
    // stops there.
    return tag;
}

// Just past the comment whose "<!--" ends right before `p`: the tokenizer's own rules, so "<!-->"
// and "<!--->" are whole comments and "--!>" ends one too.
const char* comment_end(const char* p, const char* end)
{
    if (p < end && *p == '>') {
        return p + 1;
    }
    if (end - p >= 2 && p[0] == '-' && p[1] == '>') {
        return p + 2;
    }
    // Advancing one byte at a time matters for longer runs of dashes: in "--->" the first dash
    // fails because a third dash follows, and the second one matches "-->".
    for (; p < end; ++p) {
        if (*p != '-' || end - p < 3 || p[1] != '-') {
            continue;
        }
        if (p[2] == '>') {
            return p + 3;
        }
        if (p[2] == '!' && end - p >= 4 && p[3] == '>') {
            return p + 4;
        }
    }
    // An unclosed comment swallows the rest of the input.
    return end;
}

// Where the raw text that a `name` start tag opened ends: at "</name" followed by a space, "/" or
// ">". Null when the counter cannot tell (script text that opens "<!--" may run past it).
const char* raw_text_end(const char* p, const char* end, const std::string& name, const char** tag_at)
{
    const char* const start = p;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
        const auto left = static_cast<size_t>(end - p);
        // The 3 stands for "</" and the one byte after the name, which keeps the read of `after`
        // in bounds: a title needs at least 8 bytes, as in "</title>".
        if (left >= name.size() + 3 && p[1] == '/') {
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i) {
                // Only the input is lowered, so `name` must already be lower case, as read_tag
                // leaves it.
                same = lower(p[2 + i]) == name[i];
            }
            const char after = p[2 + name.size()];
            // Without a delimiter the name is merely a prefix: "</titles>" does not end a title.
            if (same && (is_space(after) || after == '/' || after == '>')) {
                if (name == "script" && QByteArrayView(start, p - start).contains("<!--")) {
                    return nullptr;
                }
                *tag_at = p;
                // Points at the "<" of the end tag, not past it, so the caller reads that tag next
                // as an ordinary one.
                return p;
            }
        }
        ++p;
    }
    *tag_at = nullptr;
    // No end tag was found, so all the remaining input is text; the null `tag_at` tells this apart
    // from a match.
    return end;
}

}  // namespace pellio::html

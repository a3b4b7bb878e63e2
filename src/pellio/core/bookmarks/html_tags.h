#pragma once

#include <string>

// The pieces of HTML's tokenizer that the nesting count needs, cut the way a parser cuts them.
namespace pellio::html {

// Properties of the tag names that the parser treats in a way of their own.
enum Flag : unsigned {
    VOID = 1U << 0,        // never holds others
    SPECIAL = 1U << 1,     // stops the parser's walks for <li>, <dt> and stray end tags
    SCOPE = 1U << 2,       // bounds "in scope" for end tags
    CLOSES_P = 1U << 3,    // a start tag that first closes an open <p>
    BLOCK_END = 1U << 4,   // an end tag that closes everything above its element when in scope
    FORMATTING = 1U << 5,  // kept in the list that the parser re-opens
    RAW_TEXT = 1U << 6,    // content is text up to the matching end tag
    UNFOLLOWED = 1U << 7,  // content the counter does not follow: count every later tag
    HEADING = 1U << 8,
    TABLE_PART = 1U << 9,   // only their own end tag closes them here
    RAW_UNSAFE = 1U << 10,  // inside it, raw-text tags may not switch the tokenizer
    // A start tag before which the parser does not re-open closed formatting elements.
    KEEPS_FORMATTING_CLOSED = 1U << 11,
};

unsigned flags_of(const std::string& name);

bool is_space(char c);
bool is_alpha(char c);
char lower(char c);

// One tag as the tokenizer cuts it.
struct Tag {
    std::string name;  // lower case
    bool end = false;
    bool self_closing = false;
    const char* after = nullptr;  // just past its ">", or null when the input ends inside it
};

// Reads the tag at `p` (just past "<" or "</"), attributes included: quotes only open a value
// after "=", and a quote anywhere else is part of a name.
Tag read_tag(const char* p, const char* end, bool is_end);

// Just past the comment whose "<!--" ends right before `p`: the tokenizer's own rules, so "<!-->"
// and "<!--->" are whole comments and "--!>" ends one too.
const char* comment_end(const char* p, const char* end);

// Where the raw text that a `name` start tag opened ends: at "</name" followed by a space, "/" or
// ">" (`*tag_at` then points at it, else it is null and the text runs to the end). Null when the
// count cannot tell (script text that opens "<!--" may run past it).
const char* raw_text_end(const char* p, const char* end, const std::string& name, const char** tag_at);

}  // namespace pellio::html

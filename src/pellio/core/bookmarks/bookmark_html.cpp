#include "pellio/core/bookmarks/bookmark_file.h"

#include <gumbo.h>
#include <QStringList>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace pellio {

namespace {

// Names that browsers give their root containers when they write them as folders.
bool is_root_container_name(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("bookmarks bar"),    QStringLiteral("bookmarks toolbar"),
        QStringLiteral("bookmarks menu"),   QStringLiteral("other bookmarks"),
        QStringLiteral("mobile bookmarks"), QStringLiteral("favorites bar"),
        QStringLiteral("other favorites"),
    };
    return names.contains(name.trimmed().toLower());
}

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* attr = gumbo_get_attribute(&element.attributes, name);
    return attr ? QString::fromUtf8(attr->value) : QString();
}

bool has_true_attribute(const GumboElement& element, const char* name)
{
    return attribute(element, name).trimmed().compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}

// All text below a node, entities already decoded by the parser.
QString text_content(const GumboNode* root)
{
    QByteArray out;
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            out += node->v.text.text;
        } else if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboVector& children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i) {
                stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
            }
        }
    }
    return QString::fromUtf8(out);
}

// Tags that never hold others open: the void ones, and those a sibling of their kind closes.
bool never_nests(QByteArrayView tag)
{
    static const QByteArrayView tags[] = {"area", "base", "br",     "col",    "embed", "hr",  "img", "input",
                                          "link", "meta", "param",  "source", "track", "wbr", "dt",  "dd",
                                          "p",    "li",   "option", "tr",     "td",    "th"};
    for (const QByteArrayView t : tags) {
        if (tag.compare(t, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// How deep the elements of `data` can nest at most, counted from its tags without building a
// tree, and stopped as soon as it passes `limit`. It may count more than a parser would (unclosed
// formatting tags, say), never less. The parser takes time in proportion to the depth for every
// tag, and frees its tree recursively, so a file nested without end must not reach it.
qsizetype nesting_depth(const QByteArray& data, qsizetype limit)
{
    const char* p = data.constData();
    const char* const end = p + data.size();
    qsizetype depth = 0;
    qsizetype deepest = 0;
    while ((p = static_cast<const char*>(memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
        ++p;
        if (end - p >= 3 && p[0] == '!' && p[1] == '-' && p[2] == '-') {
            const QByteArrayView rest(p + 3, end - p - 3);
            const qsizetype close = rest.indexOf("-->");
            if (close < 0) {
                break;
            }
            p += 3 + close + 3;
            continue;
        }
        const bool closing = p < end && *p == '/';
        const char* name = closing ? p + 1 : p;
        const char* name_end = name;
        while (name_end < end && (std::isalnum(static_cast<unsigned char>(*name_end)) != 0)) {
            ++name_end;
        }
        if (name_end == name || std::isalpha(static_cast<unsigned char>(*name)) == 0) {
            continue;
        }
        const QByteArrayView tag(name, name_end - name);
        // Skips the attributes, whose quoted values may hold '>'.
        char quote = 0;
        const char* q = name_end;
        for (; q < end; ++q) {
            if (quote != 0) {
                if (*q == quote) {
                    quote = 0;
                }
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '>') {
                break;
            }
        }
        const bool self_closing = q > name_end && q < end && q[-1] == '/';
        p = q;
        if (never_nests(tag) || self_closing) {
            continue;
        }
        if (closing) {
            depth = std::max<qsizetype>(0, depth - 1);
        } else if (++depth > deepest) {
            deepest = depth;
            if (deepest > limit) {
                break;
            }
        }
    }
    return deepest;
}

struct GumboDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

struct FolderHeading {
    QString name;
    bool root = false;
};

}  // namespace

std::vector<Bookmark> parse_bookmark_html(const QByteArray& data)
{
    if (nesting_depth(data, MAX_HTML_NESTING) > MAX_HTML_NESTING) {
        throw BookmarkFileError("its folders nest more than " + std::to_string(MAX_HTML_NESTING) +
                                " levels deep");
    }
    GumboOptions options = kGumboDefaultOptions;
    // Bookmark files are full of what HTML calls errors (<p> in lists, unclosed <DT>); keep none.
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, GumboDeleter> output(
        gumbo_parse_with_options(&options, data.constData(), static_cast<size_t>(data.size())));
    if (!output) {
        throw BookmarkFileError("the file could not be parsed as HTML");
    }

    std::vector<Bookmark> out;
    // The folder of each open list: none at the top level and in root containers.
    std::vector<std::optional<QString>> folders;
    std::optional<FolderHeading> pending;
    bool saw_list = false;

    struct Step {
        const GumboNode* node;
        bool leaving;
    };
    std::vector<Step> stack{{output->root, false}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const GumboNode* node = step.node;
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = node->v.element;
        if (step.leaving) {
            folders.pop_back();
            continue;
        }
        switch (element.tag) {
            case GUMBO_TAG_H3: {
                const QString name = text_content(node);
                const bool root =
                    folders.size() <= 1 &&
                    (has_true_attribute(element, "personal_toolbar_folder") ||
                     has_true_attribute(element, "unfiled_bookmarks_folder") || is_root_container_name(name));
                pending = FolderHeading{name, root};
                continue;
            }
            case GUMBO_TAG_A: {
                Bookmark b;
                b.url = attribute(element, "href").trimmed();
                b.title = text_content(node);
                b.folder = folders.empty() ? std::nullopt : folders.back();
                b.added_secs = parse_add_date(attribute(element, "add_date"));
                b.icon = attribute(element, "icon");
                out.push_back(std::move(b));
                pending.reset();
                continue;
            }
            case GUMBO_TAG_DL: {
                // A list that the file never closes means the file was cut off.
                if (folders.empty() && element.original_end_tag.length == 0) {
                    throw BookmarkFileError("the file is truncated (its bookmark list never ends)");
                }
                saw_list = true;
                if (pending) {
                    folders.push_back(pending->root ? std::nullopt : std::optional<QString>(pending->name));
                } else {
                    folders.push_back(folders.empty() ? std::nullopt : folders.back());
                }
                pending.reset();
                stack.push_back({node, true});
                break;
            }
            default:
                break;
        }
        const GumboVector& children = element.children;
        for (unsigned i = children.length; i > 0; --i) {
            stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
        }
    }
    if (!saw_list) {
        throw BookmarkFileError("the file holds no bookmark list (it may be truncated)");
    }
    return out;
}

}  // namespace pellio

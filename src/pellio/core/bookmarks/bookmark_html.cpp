#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/bookmarks/html_document.h"
#include "pellio/core/bookmarks/html_nesting.h"
#include "pellio/core/bookmarks/read_progress.h"

#include <gumbo.h>
#include <QStringList>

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

// A top-level folder heading that stands for a browser's root container: marked as the toolbar or
// the unfiled bookmarks, or named like one with the times that browsers write on every folder.
// Our own export writes bare headings, so a category named "Other Bookmarks" stays a category.
bool is_root_container(const GumboElement& heading, const QString& name)
{
    if (has_true_attribute(heading, "personal_toolbar_folder") ||
        has_true_attribute(heading, "unfiled_bookmarks_folder")) {
        return true;
    }
    const bool browser_written = gumbo_get_attribute(&heading.attributes, "add_date") != nullptr ||
                                 gumbo_get_attribute(&heading.attributes, "last_modified") != nullptr;
    return browser_written && is_root_container_name(name);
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

const char* const TANGLED = "its markup is too tangled to be read in reasonable time";
// What the nesting count lets through: a parse of about a second a MiB here, at the most.
constexpr qsizetype COPIES_ALLOWED = 100000;
constexpr qsizetype WORK_PER_BYTE = 16;
constexpr qsizetype WORK_ALLOWED = qsizetype{8} << 20;

struct FolderHeading {
    QString name;
    bool root = false;
};

// Walks the parsed tree in document order and collects the links with their folders.
class BookmarkWalk {
public:
    BookmarkWalk(const QByteArray& data, ReadProgress& progress) : _data(data), _progress(progress) {}

    std::vector<Bookmark> run(const GumboNode* root)
    {
        std::vector<Step> stack{{root, false}};
        std::size_t visited = 0;
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            if (step.node->type != GUMBO_NODE_ELEMENT) {
                continue;
            }
            if (++visited % 4096 == 0) {
                report(step.node->v.element);
            }
            if (step.leaving) {
                _folders.pop_back();
            } else if (visit(step.node)) {
                const GumboVector& children = step.node->v.element.children;
                for (unsigned i = children.length; i > 0; --i) {
                    stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
                }
            } else if (step.node->v.element.tag == GUMBO_TAG_DL) {
                stack.push_back({step.node, true});
                const GumboVector& children = step.node->v.element.children;
                for (unsigned i = children.length; i > 0; --i) {
                    stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
                }
            }
        }
        if (!_saw_list) {
            throw BookmarkFileError("the file holds no bookmark list (it may be truncated)");
        }
        return std::move(_out);
    }

private:
    struct Step {
        const GumboNode* node;
        bool leaving;
    };

    // Takes in one element; true when its children are to be walked as they are, false when they
    // were read already or (a list) when it opened a folder that ends after them.
    bool visit(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        switch (element.tag) {
            case GUMBO_TAG_H3: {
                const QString name = text_content(node);
                _pending = FolderHeading{name, _folders.size() <= 1 && is_root_container(element, name)};
                return false;
            }
            case GUMBO_TAG_A: {
                Bookmark b;
                b.url = attribute(element, "href").trimmed();
                b.title = text_content(node);
                b.folder = _folders.empty() ? std::nullopt : _folders.back();
                b.added_secs = parse_add_date(attribute(element, "add_date"));
                b.icon = attribute(element, "icon");
                _out.push_back(std::move(b));
                _pending.reset();
                return false;
            }
            case GUMBO_TAG_DL:
                // A list that the file never closes means the file was cut off.
                if (_folders.empty() && element.original_end_tag.length == 0) {
                    throw BookmarkFileError("the file is truncated (its bookmark list never ends)");
                }
                _saw_list = true;
                if (_pending) {
                    // A heading without a name (<H3></H3>) makes no folder: no category to put links in.
                    const bool no_folder = _pending->root || _pending->name.trimmed().isEmpty();
                    _folders.push_back(no_folder ? std::nullopt : std::optional<QString>(_pending->name));
                } else {
                    _folders.push_back(_folders.empty() ? std::nullopt : _folders.back());
                }
                _pending.reset();
                return false;
            default:
                return true;
        }
    }

    // How far into the file the walk is, by where the element's tag stands in it.
    void report(const GumboElement& element)
    {
        const char* at = element.original_tag.data;
        if (at >= _data.constData() && at <= _data.constData() + _data.size()) {
            _progress.at(2 * _data.size() + (at - _data.constData()));
        } else {
            _progress.at(2 * _data.size());
        }
    }

    const QByteArray& _data;
    ReadProgress& _progress;
    std::vector<Bookmark> _out;
    // The folder of each open list: none at the top level and in root containers.
    std::vector<std::optional<QString>> _folders;
    std::optional<FolderHeading> _pending;
    bool _saw_list = false;
};

}  // namespace

// Steps: the nesting count over the bytes, the parse, then the walk by where its elements stand.
std::vector<Bookmark> parse_bookmark_html(const QByteArray& data, ReadProgress& progress)
{
    progress.at(0);
    const HtmlNestingLimits limits{MAX_HTML_NESTING, WORK_PER_BYTE * data.size() + WORK_ALLOWED,
                                   data.size() + COPIES_ALLOWED};
    const HtmlNesting nesting = html_nesting(data, limits);
    if (nesting.depth > limits.depth) {
        throw BookmarkFileError("its elements nest more than " + std::to_string(MAX_HTML_NESTING) +
                                " levels deep");
    }
    // A real file has a link open now and then: far fewer copies than bytes. Its tags stand a few
    // dozen levels deep at most, one every twenty bytes or so: a few steps a byte.
    if (nesting.copies > limits.copies || nesting.work > limits.work) {
        throw BookmarkFileError(TANGLED);
    }
    progress.at(data.size());
    const HtmlDocument document(data, progress);
    progress.at(2 * data.size());
    return BookmarkWalk(data, progress).run(document.root());
}

std::vector<Bookmark> parse_bookmark_html(const QByteArray& data, const ReadOptions& options)
{
    ReadProgress progress(options, 3 * data.size());
    return parse_bookmark_html(data, progress);
}

}  // namespace pellio

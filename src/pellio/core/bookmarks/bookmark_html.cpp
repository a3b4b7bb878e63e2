#include "pellio/core/bookmarks/bookmark_file.h"

#include <gumbo.h>
#include <QStringList>

#include <memory>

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

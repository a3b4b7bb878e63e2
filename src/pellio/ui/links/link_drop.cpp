#include "pellio/ui/links/link_drop.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/url_text.h"
#include "pellio/ui/dialogs/link_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

namespace pellio {

namespace {

bool is_web_url(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Plain text that is one address and nothing else: "see https://x.example" is a sentence.
std::optional<QString> address_in_text(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !VALID_URL_RE.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    for (const QChar c : trimmed) {
        if (c.isSpace()) {
            return std::nullopt;
        }
    }
    if (!is_web_url(QUrl(trimmed, QUrl::StrictMode))) {
        return std::nullopt;
    }
    return trimmed;
}

}  // namespace

std::optional<QString> single_web_address(const QMimeData* mime)
{
    if (mime == nullptr) {
        return std::nullopt;
    }
    if (mime->hasUrls()) {
        // A browser sends a dragged link as a one-line list; files and several links are not one
        // address, whatever text comes with them.
        const QList<QUrl> urls = mime->urls();
        if (urls.size() != 1 || !is_web_url(urls.front())) {
            return std::nullopt;
        }
        return urls.front().toString();
    }
    if (mime->hasText()) {
        return address_in_text(mime->text());
    }
    return std::nullopt;
}

void open_add_dialog_with_address(QWidget* window, Session* session, const QString& address)
{
    run_reporting(window, [&] { (new AddLinkDialog(window, session))->fill_address(address); });
}

QShortcut* install_paste_link_shortcut(QWidget* page, Session* session)
{
    auto* shortcut = new QShortcut(QKeySequence::Paste, page);
    shortcut->setObjectName(QStringLiteral("shortcut_paste_link"));
    // The whole window while the page is shown: the focus may be on the sidebar or the view.
    // A line edit takes the paste keys first through its shortcut override.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, page, [page, session] {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const std::optional<QString> address =
            clipboard != nullptr ? single_web_address(clipboard->mimeData()) : std::nullopt;
        if (address) {
            open_add_dialog_with_address(page->window(), session, *address);
        }
    });
    return shortcut;
}

}  // namespace pellio

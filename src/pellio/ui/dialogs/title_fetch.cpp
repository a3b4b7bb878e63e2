#include "pellio/ui/dialogs/title_fetch.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/net/http.h"
#include "pellio/ui/dialogs/link_dialogs.h"

#include <QLabel>
#include <QLineEdit>

namespace pellio {

PageTitleFetch::PageTitleFetch(QObject* parent, PageTitleLimits limits) : QObject(parent), _limits(limits)
{
    setObjectName(QStringLiteral("page_title_fetch"));
}

PageTitleFetch::~PageTitleFetch() = default;

void PageTitleFetch::cancel()
{
    _running = false;
    // Its answer, should one come, is dropped.
    _fetch.cancel();
}

void PageTitleFetch::start(const QString& url)
{
    cancel();
    _running = true;
    // A slow server may keep the request for seconds: a thread of its own, not one of the pool's.
    _fetch = _jobs.run(
        this,
        [url, limits = _limits](const JobControl& control) {
            // A cancelled exchange ends in an error like any other; its answer is dropped.
            const HttpCancelScope scope(control.cancel_flag());
            QString title;
            // A page that cannot be fetched just has no title to offer.
            ignore_failure([&] { title = fetch_page_title(url, limits).value_or(QString()); });
            return title;
        },
        [this](const QString& title) {
            _running = false;
            emit finished(title);
        },
        {}, Background::Where::own_thread);
}

// ---- The add dialog's side ----

void AddLinkDialog::fill_address(const QString& url)
{
    e_url->setText(url);
    if (!e_title->text().trimmed().isEmpty()) {
        return;
    }
    if (_title_fetch == nullptr) {
        _title_fetch = new PageTitleFetch(this);
        connect(_title_fetch, &PageTitleFetch::finished, this,
                [this](const QString& title) { _title_arrived(title); });
        // Whichever way the dialog closes, a late answer writes nothing.
        connect(this, &QDialog::finished, _title_fetch, &PageTitleFetch::cancel);
    }
    _title_started_from = e_title->text();
    _status->setText(t(QStringLiteral("fetching_page_title")));
    _status->show();
    _title_fetch->start(url);
}

void AddLinkDialog::_title_arrived(const QString& title)
{
    // A save's wait may have put its own text there since.
    if (_status->text() == t(QStringLiteral("fetching_page_title"))) {
        _status->hide();
        _status->clear();
    }
    // What the person typed meanwhile is theirs.
    if (title.isEmpty() || e_title->text() != _title_started_from) {
        return;
    }
    e_title->setText(title);
}

}  // namespace pellio

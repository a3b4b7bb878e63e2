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

PageTitleFetch::~PageTitleFetch()
{
    cancel();
    // Before QObject's destructor, which drops any answer the worker posted meanwhile.
    _join();
}

void PageTitleFetch::_join()
{
    if (_worker.joinable()) {
        _worker.join();
    }
}

void PageTitleFetch::cancel()
{
    ++_generation;
    _running = false;
    if (_cancel) {
        _cancel->store(true);
    }
}

void PageTitleFetch::start(const QString& url)
{
    cancel();
    _join();
    _cancel = std::make_shared<std::atomic<bool>>(false);
    _running = true;
    const quint64 generation = _generation;
    _worker = std::thread([this, flag = _cancel, url, limits = _limits, generation] {
        QString title;
        {
            // A cancelled exchange ends in an error like any other; its answer is dropped below.
            HttpCancelScope scope(flag.get());
            // A page that cannot be fetched just has no title to offer.
            ignore_failure([&] { title = fetch_page_title(url, limits).value_or(QString()); });
        }
        if (flag->load()) {
            return;
        }
        // Queued: runs on this object's thread, and never once this object is gone.
        QMetaObject::invokeMethod(
            this,
            [this, title, generation] {
                if (generation != _generation) {
                    return;
                }
                _running = false;
                emit finished(title);
            },
            Qt::QueuedConnection);
    });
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

#pragma once

#include "pellio/core/foundation/background.h"
#include "pellio/core/net/html_title.h"

#include <QObject>
#include <QString>

namespace pellio {

// Fetches a page's title off the window's thread, so that the dialog asking for it stays in the
// person's hands meanwhile. The answer comes back on this object's thread as finished(). A
// cancelled fetch never answers; destroying this object (with the dialog that owns it) cancels
// the fetch and waits the few milliseconds the request needs to notice.
class PageTitleFetch : public QObject {
    Q_OBJECT
public:
    explicit PageTitleFetch(QObject* parent, PageTitleLimits limits = {});
    ~PageTitleFetch() override;
    PageTitleFetch(const PageTitleFetch&) = delete;
    PageTitleFetch& operator=(const PageTitleFetch&) = delete;

    // Starts fetching the title of `url`, cancelling a fetch still running.
    void start(const QString& url);
    void cancel();
    bool running() const { return _running; }

signals:
    // The cleaned title, or an empty text when the page has none or could not be fetched.
    void finished(const QString& title);

private:
    PageTitleLimits _limits;
    JobHandle _fetch;
    bool _running = false;
    // Last: the fetch ends before the rest goes.
    Background _jobs;
};

}  // namespace pellio

#pragma once

#include "pellio/core/net/html_title.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace pellio {

// Fetches a page's title on a worker thread, so that the dialog asking for it stays in the
// person's hands meanwhile. The answer comes back on this object's thread as finished(). A
// cancelled fetch never answers; destroying this object (with the dialog that owns it) cancels
// the fetch and waits the few milliseconds the worker needs to notice.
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
    void _join();

    PageTitleLimits _limits;
    std::thread _worker;
    std::shared_ptr<std::atomic<bool>> _cancel;
    // Bumped by every start and cancel: an answer from an older fetch is dropped.
    quint64 _generation = 0;
    bool _running = false;
};

}  // namespace pellio

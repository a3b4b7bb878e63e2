#pragma once

#include "pellio/core/net/host_pool.h"
#include "pellio/core/net/link_check.h"
#include "pellio/core/storage/link_checks.h"
#include "pellio/core/storage/rows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace pellio {

class Session;

// The counts of one run of checks.
struct LinkCheckCounts {
    int ok = 0;
    int moved = 0;
    int broken = 0;
    int unknown = 0;
    int total() const { return ok + moved + broken + unknown; }
    void add(LinkStatus status);
};

// Looking after the links of the page: checking that they still answer and fetching the site icons
// they lack. A run works off the window's thread on a HostPool (8 requests at once, 2 per host) while
// a progress window with Cancel shows; the window stays usable. Results come back to the window's
// thread in batches: checks are stored, icons are written through the library (so every view
// redraws, and the whole run is one step to undo).
class LinkCare : public QObject {
    Q_OBJECT
public:
    enum class Run { none, checks, icons };

    LinkCare(QWidget* page, Session* session);
    ~LinkCare() override;

    // Bounds; tests make them small.
    LinkCheckLimits check_limits;
    HostPool::Limits pool_limits;
    int icon_retry_days = 7;

    // Checks these links; false when a run is already going.
    bool check_links(const std::vector<LinkRow>& links);
    // Looks for the site icon of each link without a picture, skipping the hosts that had none in
    // the last icon_retry_days; false when a run is already going.
    bool fetch_missing_icons(const std::vector<LinkRow>& links);
    void cancel();
    Run running() const { return _run; }
    QProgressDialog* progress() const { return _progress; }
    const LinkCheckCounts& last_counts() const { return _counts; }

    // The links whose current address was last found broken.
    std::shared_ptr<const QSet<qint64>> broken_ids();
    // Where a moved link lives now, if its current address was found moved.
    std::optional<QString> moved_to(qint64 link_id);
    int moved_count();
    // Gives the link its new address, through the duplicate question; false when nothing changed.
    bool use_new_address(qint64 link_id);
    // Gives every moved link its new address in one step to undo. A link whose new address another
    // link already has is left as it is: the question is asked once for all of them, and "no" skips
    // those. Returns how many changed.
    int use_new_addresses();

signals:
    // The set of broken links may have changed.
    void broken_changed();
    // A run ended (also when cancelled).
    void run_finished(bool cancelled);

private:
    struct Shared;

    bool _begin(Run run, const QString& title, int total);
    void _start_pool();
    void _drain();
    void _save_checks();
    void _finish();
    void _apply_icons(const std::vector<std::pair<qint64, QString>>& icons);
    void _show_progress();

    QPointer<QWidget> _page;
    Session* _session;
    LinkCheckStore _store;
    Run _run = Run::none;
    std::unique_ptr<HostPool> _pool;
    std::shared_ptr<Shared> _shared;
    QTimer* _drain_timer = nullptr;
    QPointer<QProgressDialog> _progress;
    std::vector<LinkCheck> _unsaved;
    QElapsedTimer _last_save;
    QString _progress_key;
    LinkCheckCounts _counts;
    int _icons_found = 0;
    int _icons_missed = 0;
    int _total = 0;
    int _done = 0;
    quint64 _group = 0;
    std::shared_ptr<const QSet<qint64>> _broken;
};

}  // namespace pellio

#pragma once

#include "pellio/core/net/host_pool.h"
#include "pellio/core/net/link_check.h"
#include "pellio/core/storage/link_checks.h"
#include "pellio/core/storage/rows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pellio {

class Database;
class Library;

// The counts of one run of checks.
struct LinkCheckCounts {
    int ok = 0;
    int moved = 0;
    int broken = 0;
    int unknown = 0;
    int total() const { return ok + moved + broken + unknown; }
    void add(LinkStatus status);
};

// Looking after the links of the library: checking that they still answer, fetching the site icons
// they lack, and giving moved links their new address. One per session, so a run outlives the page
// that started it (a theme switch rebuilds the pages); pages show its progress and marks.
//
// A run works off the window's thread on a HostPool (8 requests at once, 2 per host). Results come
// back in batches: checks are stored, icons are written through the library (so every view redraws,
// and the whole run is one step to undo).
class LinkChecker : public QObject {
    Q_OBJECT
public:
    enum class Run { none, checks, icons };
    // Finds and stores a site's icon, giving the picture's path; called on worker threads.
    using IconFetch = std::function<std::optional<QString>(const QString& url)>;
    // Whether to go on although the new address is already another link's (its title given), or
    // for `count` links at once.
    using AskDuplicate = std::function<bool(const QString& existing_title)>;
    using AskDuplicates = std::function<bool(int count)>;

    LinkChecker(Library& library, IconFetch fetch_icon, QObject* parent = nullptr);
    // Checks only, straight on a database (the command line): no icon run, no address changes.
    explicit LinkChecker(Database& db, QObject* parent = nullptr);
    ~LinkChecker() override;
    LinkChecker(const LinkChecker&) = delete;
    LinkChecker& operator=(const LinkChecker&) = delete;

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
    // Blocks until the run under way has ended and its results are stored; for the command line,
    // which has no event loop running.
    void wait();

    Run running() const { return _run; }
    int done() const { return _done; }
    int total() const { return _total; }
    // The counts of the run under way, or of the last one.
    const LinkCheckCounts& counts() const { return _counts; }
    int icons_found() const { return _icons_found; }
    int icons_missed() const { return _icons_missed; }

    // The links whose current address was last found broken.
    std::shared_ptr<const QSet<qint64>> broken_ids();
    // Where a moved link lives now, if its current address was found moved.
    std::optional<QString> moved_to(qint64 link_id);
    int moved_count();
    // Gives the link its new address; `ask` decides when another link has it already. False when
    // nothing changed.
    bool use_new_address(qint64 link_id, const AskDuplicate& ask);
    // Gives every moved link its new address in one step to undo. A link whose new address another
    // link already has is left as it is unless `ask`, asked once for all of them, says yes.
    // Returns how many changed.
    int use_new_addresses(const AskDuplicates& ask);

signals:
    void run_started(pellio::LinkChecker::Run run);
    // More of the run is done; also once at its start.
    void progressed(int done, int total);
    // The set of broken links may have changed.
    void broken_changed();
    // A run ended (also when cancelled); counts() and icons_found() tell how it went.
    void run_finished(pellio::LinkChecker::Run run, bool cancelled);
    // Every check of a run, as it is stored.
    void checked(const pellio::LinkCheck& check);

private:
    struct Shared;

    bool _begin(Run run, int total);
    void _start_pool();
    void _drain();
    void _save_checks();
    void _finish();
    void _apply_icons(const std::vector<std::pair<qint64, QString>>& icons);

    Database& _db;
    // Null on the command line's checker.
    Library* _library = nullptr;
    IconFetch _fetch_icon;
    LinkCheckStore _store;
    Run _run = Run::none;
    std::unique_ptr<HostPool> _pool;
    std::shared_ptr<Shared> _shared;
    QTimer* _drain_timer = nullptr;
    std::vector<LinkCheck> _unsaved;
    QElapsedTimer _last_save;
    LinkCheckCounts _counts;
    int _icons_found = 0;
    int _icons_missed = 0;
    int _total = 0;
    int _done = 0;
    quint64 _group = 0;
    std::shared_ptr<const QSet<qint64>> _broken;
};

}  // namespace pellio

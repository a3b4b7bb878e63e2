/*
 * Runs link checks and icon fetches on a pool of worker threads and brings the results back to the
 * checker's own thread. A run goes through _begin(), then the jobs added to the pool, then
 * _start_pool(); the jobs write only into a Shared block under its mutex. _drain(), called by a
 * timer and once more when the pool ends, empties that block, emits signals, and writes to the
 * store and the library. _finish() then clears the run so that another can begin. The remaining
 * methods answer from the stored checks and move links to their new addresses.
 */
#include "pellio/core/links/link_checker.h"

#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/library/library.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <mutex>

namespace pellio {

// Raises exactly one counter per result, so total() equals the number of results added.
void LinkCheckCounts::add(LinkStatus status)
{
    switch (status) {
        case LinkStatus::ok:
            ++ok;
            return;
        case LinkStatus::moved:
            ++moved;
            return;
        case LinkStatus::broken:
            ++broken;
            return;
        case LinkStatus::unknown:
            ++unknown;
            return;
    }
}

// What the workers hand to the checker's thread; taken under the lock at each drain.
struct LinkChecker::Shared {
    std::mutex mutex;
    std::vector<LinkCheck> checks;
    std::vector<std::pair<qint64, QString>> icons;
    // One entry per host, however many of its links were waiting, so the missed count is in hosts
    // while the found count is in links.
    std::vector<QString> icon_misses;
    // Hosts found without an icon during this run: their other links are not asked again.
    QSet<QString> missed_hosts;
    // Links dealt with, including those skipped because their host had already missed; a cancelled
    // request is not counted.
    int done = 0;
    // Set after the last job ended, so a drain that reads true has also taken the last results.
    bool finished = false;
};

namespace {

// How often the results gathered by the workers are taken in, and stored.
constexpr int DRAIN_MS = 250;
// With a drain every 250 ms, this stores roughly every fourth batch.
constexpr qint64 SAVE_MS = 1000;

// Numbers start at 1 and are shared by all checkers, so two runs never carry the same group.
quint64 next_group()
{
    static quint64 group = 0;
    return ++group;
}

}  // namespace

LinkChecker::LinkChecker(Database& db, QObject* parent) : QObject(parent), _db(db), _store(db)
{
    setObjectName(QStringLiteral("link_checker"));
    // Created idle: _start_pool() starts it and _finish() stops it, so nothing ticks between runs.
    _drain_timer = new QTimer(this);
    _drain_timer->setInterval(DRAIN_MS);
    connect(_drain_timer, &QTimer::timeout, this, [this] { _drain(); });
}

LinkChecker::LinkChecker(Library& library, IconFetch fetch_icon, QObject* parent)
    : LinkChecker(library.db(), parent)
{
    _library = &library;
    _fetch_icon = std::move(fetch_icon);
    // A check counts for a link's current address only, so any change of the links may alter the
    // broken set. It is dropped here and read again at the next broken_ids().
    connect(&library, &Library::links_changed, this, [this] {
        _broken.reset();
        emit broken_changed();
    });
}

// The pool goes before the other members because its end callback holds this.
LinkChecker::~LinkChecker()
{
    // Within tens of milliseconds: every request looks at the cancel flag that often.
    _pool.reset();
}

// Refuses a second run before touching anything, so the numbers of the run under way survive.
// Otherwise it resets the previous run's results, which stay readable until then.
bool LinkChecker::_begin(Run run, int total)
{
    if (_run != Run::none) {
        return false;
    }
    _run = run;
    _total = total;
    _done = 0;
    _counts = {};
    _icons_found = 0;
    _icons_missed = 0;
    _unsaved.clear();
    // An invalid timer makes _drain() store the first batch at once instead of waiting a second.
    _last_save.invalidate();
    _group = next_group();
    // Jobs hold this block by shared_ptr, and each run has its own, so no result of one run can
    // show up in another.
    _shared = std::make_shared<Shared>();
    _pool = std::make_unique<HostPool>(pool_limits);
    emit run_started(run);
    emit progressed(_done, _total);
    return true;
}

bool LinkChecker::check_links(const std::vector<LinkRow>& links)
{
    if (!_begin(Run::checks, static_cast<int>(links.size()))) {
        return false;
    }
    // The jobs get a copy, so changing check_limits during a run does not reach the worker
    // threads.
    const LinkCheckLimits limits = check_limits;
    for (const LinkRow& link : links) {
        _pool->add(HostPool::host_of(link.url),
                   [shared = _shared, pool = _pool.get(), limits, id = link.id, url = link.url] {
                       const LinkCheckResult result = check_link(url, limits);
                       if (pool->cancelled()) {
                           return;  // a cancelled request says nothing of the link
                       }
                       const std::lock_guard lock(shared->mutex);
                       shared->checks.push_back(
                           {id, url, result.status, result.http_status, result.new_url, result.detail, {}});
                       ++shared->done;
                   });
    }
    _start_pool();
    return true;
}

bool LinkChecker::fetch_missing_icons(const std::vector<LinkRow>& links)
{
    if (!_library || !_fetch_icon) {
        return false;
    }
    // Stays empty when the store cannot be read, and then every host is asked.
    QSet<QString> skip;
    ignore_failure(
        [&] { skip = _store.icon_misses_since(QDateTime::currentDateTimeUtc().addDays(-icon_retry_days)); });
    std::vector<const LinkRow*> wanted;
    for (const LinkRow& link : links) {
        const QString host = HostPool::host_of(link.url);
        if ((!link.image_path || link.image_path->isEmpty()) && !host.isEmpty() && !skip.contains(host)) {
            wanted.push_back(&link);
        }
    }
    // Begun only after the filtering, so the total counts just the links that will be looked up.
    if (!_begin(Run::icons, static_cast<int>(wanted.size()))) {
        return false;
    }
    for (const LinkRow* link : wanted) {
        const QString host = HostPool::host_of(link->url);
        _pool->add(host, [shared = _shared, pool = _pool.get(), fetch = _fetch_icon, host, url = link->url,
                          id = link->id] {
            {
                // The lock ends with this block: held during the fetch, it would make the other
                // workers and the drain wait for the network.
                const std::lock_guard lock(shared->mutex);
                if (shared->missed_hosts.contains(host)) {
                    ++shared->done;
                    return;
                }
            }
            std::optional<QString> icon;
            // Whatever goes wrong, the link just keeps going without an icon.
            ignore_failure([&] { icon = fetch(url); });
            if (pool->cancelled()) {
                return;
            }
            const std::lock_guard lock(shared->mutex);
            ++shared->done;
            if (icon) {
                shared->icons.emplace_back(id, *icon);
            } else if (!shared->missed_hosts.contains(host)) {
                // Two links of one host may be fetched at the same time and both miss; the test
                // above lists the host only once.
                shared->missed_hosts.insert(host);
                shared->icon_misses.push_back(host);
            }
        });
    }
    _start_pool();
    return true;
}

// Call after the jobs were added. The end callback posts a drain to the checker's thread rather
// than draining in place, because signals and stores belong there. A timer tick may see the
// finished flag first and end the run; the posted drain then finds no Shared block and returns.
void LinkChecker::_start_pool()
{
    // The pool says when its last request ended; the results are drained on the timer.
    _pool->start([this, shared = _shared] {
        {
            const std::lock_guard lock(shared->mutex);
            shared->finished = true;
        }
        QMetaObject::invokeMethod(
            this, [this] { _drain(); }, Qt::QueuedConnection);
    });
    _drain_timer->start();
}

void LinkChecker::cancel()
{
    if (_pool) {
        _pool->cancel();
    }
}

void LinkChecker::wait()
{
    // Without a run nothing would ever emit run_finished, and the loop below would not end.
    if (_run == Run::none) {
        return;
    }
    QEventLoop loop;
    connect(this, &LinkChecker::run_finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void LinkChecker::_drain()
{
    if (!_shared) {
        return;
    }
    std::vector<LinkCheck> checks;
    std::vector<std::pair<qint64, QString>> icons;
    std::vector<QString> misses;
    bool finished = false;
    {
        // The lock covers only the swaps, so workers are not held up by signals or database
        // writes. The done count is read under the same lock and so matches the results taken.
        const std::lock_guard lock(_shared->mutex);
        checks.swap(_shared->checks);
        icons.swap(_shared->icons);
        misses.swap(_shared->icon_misses);
        _done = _shared->done;
        finished = _shared->finished;
    }
    for (const LinkCheck& c : checks) {
        _counts.add(c.status);
        emit checked(c);
    }
    _unsaved.insert(_unsaved.end(), checks.begin(), checks.end());
    // Results are stored about once a second, not at every drain.
    if (!_unsaved.empty() && (finished || !_last_save.isValid() || _last_save.elapsed() >= SAVE_MS)) {
        _save_checks();
    }
    _icons_missed += static_cast<int>(misses.size());
    _icons_found += static_cast<int>(icons.size());
    for (const QString& host : misses) {
        ignore_failure([&] { _store.remember_icon_miss(host); });
    }
    if (!icons.empty()) {
        _apply_icons(icons);
    }
    emit progressed(_done, _total);
    // Last, because _finish() drops the Shared block and its listeners may begin a new run.
    if (finished) {
        _finish();
    }
}

// The broken set is fetched before saving: read afterwards, it could already hold this batch and
// no change would be seen. For example, link 7 is in the set and now answers ok: false differs
// from true, so the marks change.
void LinkChecker::_save_checks()
{
    // The marks change only when a link turns broken or stops being so.
    const std::shared_ptr<const QSet<qint64>> broken = broken_ids();
    bool marks_change = false;
    for (const LinkCheck& c : _unsaved) {
        marks_change = marks_change || (c.status == LinkStatus::broken) != broken->contains(c.link_id);
    }
    // One transaction for the batch; a store that cannot be written keeps the run going.
    ignore_failure([&] { _store.save(_unsaved); });
    // Cleared even when the save failed, so a batch is tried once and cannot pile up.
    _unsaved.clear();
    _last_save.start();
    if (marks_change) {
        // Only the checker's reference goes; a page still holding the old set keeps it intact.
        _broken.reset();
        emit broken_changed();
    }
}

// Reads each record anew, since the link may have been edited or deleted while its icon was
// fetched. Every batch passes the run's group, which ties them into one undo step.
void LinkChecker::_apply_icons(const std::vector<std::pair<qint64, QString>>& icons)
{
    std::vector<LinkRecord> rows;
    for (const auto& [id, path] : icons) {
        std::optional<LinkRecord> row;
        ignore_failure([&] { row = _db.link_record(id); });
        // A picture chosen meanwhile stays.
        if (row && (!row->image_path || row->image_path->isEmpty())) {
            row->image_path = path;
            rows.push_back(std::move(*row));
        }
    }
    ignore_failure([&] { _library->update_links(rows, _group); });
}

void LinkChecker::_finish()
{
    _drain_timer->stop();
    // Must be read before the pool is gone.
    const bool cancelled = _pool && _pool->cancelled();
    const Run run = _run;
    _pool.reset();
    _shared.reset();
    _run = Run::none;
    // Emitted with the state already cleared, so a listener can start the next run straight away.
    emit run_finished(run, cancelled);
}

// Cached until a links change or a save resets it; a failed read gives an empty set.
std::shared_ptr<const QSet<qint64>> LinkChecker::broken_ids()
{
    if (!_broken) {
        QSet<qint64> ids;
        ignore_failure([&] { ids = _store.broken_ids(); });
        _broken = std::make_shared<const QSet<qint64>>(std::move(ids));
    }
    return _broken;
}

std::optional<QString> LinkChecker::moved_to(qint64 link_id)
{
    std::optional<LinkCheck> check;
    ignore_failure([&] { check = _store.check_of(link_id); });
    if (check && check->status == LinkStatus::moved && !check->new_url.isEmpty()) {
        return check->new_url;
    }
    return std::nullopt;
}

int LinkChecker::moved_count()
{
    int count = 0;
    ignore_failure([&] { count = static_cast<int>(_store.moved().size()); });
    return count;
}

// The question is asked only when another link has the address; a missing record or no known move
// returns false before that.
bool LinkChecker::use_new_address(qint64 link_id, const AskDuplicate& ask)
{
    if (!_library) {
        return false;
    }
    const std::optional<QString> new_url = moved_to(link_id);
    std::optional<LinkRecord> row;
    ignore_failure([&] { row = _db.link_record(link_id); });
    if (!new_url || !row) {
        return false;
    }
    const auto existing = find_link_with_address(_db, *new_url, link_id);
    if (existing && !ask(existing->title)) {
        return false;
    }
    row->url = *new_url;
    _library->update_links({*row});
    return true;
}

int LinkChecker::use_new_addresses(const AskDuplicates& ask)
{
    if (!_library) {
        return 0;
    }
    std::vector<LinkCheck> moved;
    ignore_failure([&] { moved = _store.moved(); });
    std::vector<LinkRecord> fresh;
    std::vector<LinkRecord> taken;
    // Addresses already claimed in this pass, which the database does not show yet.
    QSet<QString> new_keys;
    for (const LinkCheck& check : moved) {
        std::optional<LinkRecord> row;
        ignore_failure([&] { row = _db.link_record(check.link_id); });
        if (!row) {
            continue;
        }
        const auto existing = find_link_with_address(_db, check.new_url, check.link_id);
        // Two moved links landing on one address count as a duplicate too.
        const QString key = canonical_url_key(check.new_url);
        row->url = check.new_url;
        // If links 3 and 5 both moved to one free address, the first in the list goes to fresh and
        // the other to taken.
        if (existing || new_keys.contains(key)) {
            taken.push_back(std::move(*row));
        } else {
            new_keys.insert(key);
            fresh.push_back(std::move(*row));
        }
    }
    // A no drops only the taken links; the fresh ones are still changed.
    if (!taken.empty() && ask(static_cast<int>(taken.size()))) {
        fresh.insert(fresh.end(), taken.begin(), taken.end());
    }
    if (fresh.empty()) {
        return 0;
    }
    _library->update_links(fresh);
    return static_cast<int>(fresh.size());
}

}  // namespace pellio

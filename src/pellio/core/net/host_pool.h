#pragma once

#include "pellio/core/foundation/background.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace pellio {

// Runs jobs on worker threads (each a job of its own Background, since a request may hold it for
// seconds) with two bounds: at most `total` at once, and at most `per_host` at
// once for one host, so that no site is asked too much. Hosts take turns. Each worker holds an
// HttpCancelScope on the pool's cancel flag: cancel() ends the requests under way within tens of
// milliseconds and drops the jobs not started.
class HostPool {
public:
    struct Limits {
        int total = 8;
        int per_host = 2;
    };

    explicit HostPool(Limits limits);
    HostPool() : HostPool(Limits{}) {}
    // Cancels what is left and joins the workers.
    ~HostPool();
    HostPool(const HostPool&) = delete;
    HostPool& operator=(const HostPool&) = delete;

    // Queues a job for `host` (compared as given; lower-case it first). Jobs run on a worker thread.
    void add(const QString& host, std::function<void()> job);
    // Starts the workers; `finished` runs on the last worker to stop, once every job has run or
    // the pool was cancelled. No job may be added after. Call it on the thread that made the pool.
    void start(std::function<void()> finished = {});
    void cancel();
    bool cancelled() const { return _cancel.load(); }
    // Blocks until every worker has stopped.
    void wait();

    // The host of a URL as the pool counts it: lower-case, with the port when one is written
    // ("" when it has no host).
    static QString host_of(const QString& url);

private:
    struct Host {
        std::deque<std::function<void()>> jobs;
        int running = 0;
    };

    void _work();
    // The next job a bound allows, or none; under the lock.
    std::function<void()> _take(QString& host);

    Limits _limits;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::map<QString, Host> _hosts;
    // Where the turn-taking over the hosts goes on from.
    QString _last_host;
    std::size_t _queued = 0;
    int _alive = 0;
    std::atomic<bool> _cancel{false};
    std::function<void()> _finished;
    // Last: its workers use everything above.
    Background _workers;
};

}  // namespace pellio

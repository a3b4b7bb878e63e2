#include "pellio/core/net/host_pool.h"

#include "pellio/core/net/http.h"

#include <QUrl>
#include <algorithm>

namespace pellio {

HostPool::HostPool(Limits limits) : _limits(limits)
{
    // A `per_host` of zero would leave workers waiting for a slot that never opens, and a `total`
    // of zero would start none.
    _limits.total = std::max(1, _limits.total);
    _limits.per_host = std::max(1, _limits.per_host);
}

HostPool::~HostPool()
{
    cancel();
    wait();
}

QString HostPool::host_of(const QString& url)
{
    // A port of its own is a server of its own.
    const QUrl parsed(url);
    const QString host = parsed.host().toLower();
    return parsed.port() < 0 || host.isEmpty() ? host : host + u':' + QString::number(parsed.port());
}

void HostPool::add(const QString& host, std::function<void()> job)
{
    const std::lock_guard lock(_mutex);
    _hosts[host].jobs.push_back(std::move(job));
    ++_queued;
}

void HostPool::start(std::function<void()> finished)
{
    _finished = std::move(finished);
    std::size_t workers = 0;
    {
        const std::lock_guard lock(_mutex);
        workers = std::min<std::size_t>(static_cast<std::size_t>(_limits.total), _queued);
        _alive = static_cast<int>(workers);
    }
    if (workers == 0) {
        if (_finished) {
            _finished();
        }
        return;
    }
    for (std::size_t i = 0; i < workers; ++i) {
        // Nothing is delivered back: `finished` says when the last worker is done.
        _workers.run(
            nullptr, [this](const JobControl&) { _work(); }, Background::Where::own_thread);
    }
}

void HostPool::cancel()
{
    _cancel.store(true);
    // A worker holds the lock from testing the flag until it sleeps; taking it here keeps the
    // wake-up from falling in between and being lost.
    const std::lock_guard lock(_mutex);
    _wake.notify_all();
}

void HostPool::wait()
{
    _workers.wait();
}

std::function<void()> HostPool::_take(QString& host)
{
    if (_hosts.empty()) {
        return {};
    }
    // Round the hosts from the one after the last served, so that each gets its turn.
    auto it = _hosts.upper_bound(_last_host);
    for (std::size_t looked = 0; looked < _hosts.size(); ++looked, ++it) {
        if (it == _hosts.end()) {
            it = _hosts.begin();
        }
        Host& h = it->second;
        if (!h.jobs.empty() && h.running < _limits.per_host) {
            std::function<void()> job = std::move(h.jobs.front());
            h.jobs.pop_front();
            ++h.running;
            --_queued;
            host = it->first;
            _last_host = host;
            return job;
        }
    }
    return {};
}

void HostPool::_work()
{
    const HttpCancelScope scope(&_cancel);
    std::unique_lock lock(_mutex);
    for (;;) {
        QString host;
        std::function<void()> job;
        // The condition takes the job itself, so finding and claiming it is one step under the
        // lock. Waking without a job means the queue is empty or the pool was cancelled.
        _wake.wait(lock, [&] {
            if (_cancel.load() || _queued == 0) {
                return true;
            }
            job = _take(host);
            return static_cast<bool>(job);
        });
        if (!job) {
            break;
        }
        lock.unlock();
        job();
        // Destroys what the job captured while the lock is still free.
        job = nullptr;
        lock.lock();
        --_hosts[host].running;
        _wake.notify_all();
    }
    // The last one out says so; the lock is let go first, since `finished` may take its time.
    const bool last = --_alive == 0;
    _wake.notify_all();
    lock.unlock();
    if (last && _finished) {
        _finished();
    }
}

}  // namespace pellio

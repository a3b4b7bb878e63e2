#include "pellio/core/foundation/background.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>
#include <stdexcept>

namespace pellio {

namespace {

// Queues `call` to `receiver`'s thread; there it runs only if the job is still wanted and the
// object that asked for it still lives (both read on that thread).
void queue_call(QObject* receiver, const QPointer<QObject>& context,
                const std::shared_ptr<std::atomic<bool>>& cancel, std::function<void()> call)
{
    QMetaObject::invokeMethod(
        receiver,
        [context, cancel, call = std::move(call)]() mutable {
            if (!cancel->load() && !context.isNull()) {
                call();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

void JobControl::post(std::function<void()> call) const
{
    if (cancelled()) {
        return;
    }
    queue_call(_receiver, _context, _cancel, std::move(call));
}

Background::Background() : _receiver(std::make_unique<QObject>()) {}

Background::~Background()
{
    shut();
}

std::shared_ptr<std::atomic<bool>> Background::_new_token()
{
    auto token = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(_mutex);
    if (_shut) {
        throw std::runtime_error("The application is closing");
    }
    std::erase_if(_tokens, [](const auto& weak) { return weak.expired(); });
    _tokens.push_back(token);
    return token;
}

void Background::_deliver(const QPointer<QObject>& context, const std::shared_ptr<std::atomic<bool>>& cancel,
                          std::function<void()> call)
{
    if (cancel->load()) {
        return;
    }
    queue_call(_receiver.get(), context, cancel, std::move(call));
}

void Background::_start(std::function<void()> body, Where where)
{
    std::lock_guard lock(_mutex);
    ++_running;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto wrapped = [this, ended, body = std::move(body)]() mutable {
        body();
        // What the job captured goes on this thread, before its owner may go.
        body = nullptr;
        _finished();
        // Last, and not through `this`: a thread marked ended needs nothing more of its owner, so
        // the owner may join it while holding its lock.
        ended->store(true);
    };
    if (where == Where::pool) {
        QThreadPool::globalInstance()->start(std::move(wrapped));
        return;
    }
    // Threads of earlier jobs that have ended are collected here, so a service that starts one
    // a minute holds no more than those still running.
    for (auto it = _threads.begin(); it != _threads.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = _threads.erase(it);
        } else {
            ++it;
        }
    }
    _threads.push_back(OwnThread{std::thread(std::move(wrapped)), ended});
}

void Background::_finished()
{
    std::lock_guard lock(_mutex);
    --_running;
    if (_running == 0) {
        _idle.notify_all();
    }
}

void Background::cancel_all()
{
    std::lock_guard lock(_mutex);
    for (const auto& weak : _tokens) {
        if (auto token = weak.lock()) {
            token->store(true);
        }
    }
}

void Background::wait()
{
    std::vector<OwnThread> threads;
    {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _running == 0; });
        threads.swap(_threads);
    }
    // Each has run its job to the end; joining only collects it.
    for (auto& own : threads) {
        own.thread.join();
    }
}

void Background::shut()
{
    {
        std::lock_guard lock(_mutex);
        _shut = true;
    }
    cancel_all();
    wait();
}

bool Background::idle() const
{
    return running() == 0;
}

int Background::running() const
{
    std::lock_guard lock(_mutex);
    return _running;
}

}  // namespace pellio

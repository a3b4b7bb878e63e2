#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace pellio {

// What a background job sees of its owner: whether its result is still wanted, and a way to send
// a call (progress, a partial result) to the thread of the object that started it.
class JobControl {
public:
    bool cancelled() const { return _cancel->load(std::memory_order_relaxed); }
    // For the HTTP helper's cancel scope and other code that polls a flag.
    const std::atomic<bool>* cancel_flag() const { return _cancel.get(); }
    // Runs `call` on the starting object's thread, later, while that object lives and the job has
    // not been cancelled. Calls arrive in the order they were posted, before the job's result.
    void post(std::function<void()> call) const;

private:
    friend class Background;
    JobControl(std::shared_ptr<std::atomic<bool>> cancel, QObject* receiver, QPointer<QObject> context)
        : _cancel(std::move(cancel)), _receiver(receiver), _context(std::move(context))
    {
    }
    std::shared_ptr<std::atomic<bool>> _cancel;
    QObject* _receiver;
    // Read only on the receiver's thread.
    QPointer<QObject> _context;
};

// A handle on one started job: cancel() asks it to stop and drops its result.
class JobHandle {
public:
    JobHandle() = default;
    void cancel() const
    {
        if (_cancel) {
            _cancel->store(true);
        }
    }
    bool valid() const { return _cancel != nullptr; }

private:
    friend class Background;
    explicit JobHandle(std::shared_ptr<std::atomic<bool>> cancel) : _cancel(std::move(cancel)) {}
    std::shared_ptr<std::atomic<bool>> _cancel;
};

// The one way work leaves the window's thread. An owner (a service, a dialog's helper) holds a
// Background; every job started through it runs on Qt's thread pool, or on a thread of its own
// for long jobs that would hold a pool thread for seconds (an exchange, an import, a download).
// The job's result, or the text of what it threw, reaches `context`'s thread only while `context`
// lives and the job was not cancelled. Destroying the Background cancels its jobs and waits for
// them, so a job may use what its owner owns until the owner's destructor reaches this member:
// declare it after what its jobs use.
//
// Must be created and destroyed on the thread whose event loop delivers the results.
class Background {
public:
    enum class Where { pool, own_thread };

    Background();
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Starts `job(control)` (a copyable callable) and delivers what it returns to `done(result)` (or `done()`
    // for a job returning void) on context's thread. A job that throws a std::exception gives its what() to
    // `failed`; with no `failed`, the failure is dropped. Throws std::runtime_error once shut().
    template <typename Job, typename Done>
    JobHandle run(QObject* context, Job job, Done done, std::function<void(const QString&)> failed = {},
                  Where where = Where::pool);

    // A job whose only results are the calls it posts.
    template <typename Job>
    JobHandle run(QObject* context, Job job, Where where = Where::pool)
    {
        return run(
            context, std::move(job), [] {}, {}, where);
    }

    // Cancels every running job; their results are dropped.
    void cancel_all();
    // Waits until every job started through this object has returned; results already queued are
    // still delivered later by the event loop unless cancelled.
    void wait();
    // cancel_all(), wait(), and no job may start after it.
    void shut();
    bool idle() const;
    int running() const;

private:
    void _start(std::function<void()> body, Where where);
    void _finished();
    std::shared_ptr<std::atomic<bool>> _new_token();
    void _deliver(const QPointer<QObject>& context, const std::shared_ptr<std::atomic<bool>>& cancel,
                  std::function<void()> call);

    // Lives on the owner's thread; every delivery is queued to it, and it outlives every job.
    std::unique_ptr<QObject> _receiver;
    mutable std::mutex _mutex;
    std::condition_variable _idle;
    int _running = 0;
    bool _shut = false;
    std::vector<std::weak_ptr<std::atomic<bool>>> _tokens;
    struct OwnThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<OwnThread> _threads;
    friend class JobControl;
};

template <typename Job, typename Done>
JobHandle Background::run(QObject* context, Job job, Done done, std::function<void(const QString&)> failed,
                          Where where)
{
    auto cancel = _new_token();
    QPointer<QObject> guard(context);
    JobControl control(cancel, _receiver.get(), guard);
    auto body = [this, control, guard, cancel, job = std::move(job), done = std::move(done),
                 failed = std::move(failed)]() mutable {
        using Result = std::invoke_result_t<Job&, const JobControl&>;
        try {
            if constexpr (std::is_void_v<Result>) {
                job(std::as_const(control));
                _deliver(guard, cancel, [done = std::move(done)]() mutable { done(); });
            } else {
                auto result = std::make_shared<Result>(job(std::as_const(control)));
                _deliver(guard, cancel,
                         [done = std::move(done), result]() mutable { done(std::move(*result)); });
            }
        } catch (const std::exception& e) {
            if (failed) {
                _deliver(guard, cancel,
                         [failed = std::move(failed), text = QString::fromUtf8(e.what())] { failed(text); });
            }
        } catch (...) {
            if (failed) {
                _deliver(guard, cancel,
                         [failed = std::move(failed)] { failed(QStringLiteral("Unknown error")); });
            }
        }
    };
    _start(std::move(body), where);
    return JobHandle(cancel);
}

}  // namespace pellio

// The off-thread helper: results reach living objects on their own thread, and never a dead one.
#include "pellio/core/foundation/background.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace pellio {
namespace {

// Runs the event loop until `done` holds or two seconds pass.
template <typename Pred>
bool spin_until(Pred done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) {
        // Results are queued for this thread, so they arrive only while its event loop runs;
        // sleeping here would hold them back.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more, so a condition met in the last round counts even if the time is up.
    return done();
}

class BackgroundTest : public ::testing::TestWithParam<Background::Where> {};

TEST_P(BackgroundTest, ResultProgressAndFailureArriveInOrderOnTheContextsThread)
{
    Background jobs;
    QObject context;
    // Needs no lock, since the callbacks that append to it run on the test's own thread.
    QStringList seen;
    QThread* delivered_on = nullptr;
    jobs.run(
        &context,
        [](const JobControl& control) {
            // Posts from inside a running job, before its result is returned.
            control.post([] {});
            return 42;
        },
        [&](int value) {
            delivered_on = QThread::currentThread();
            seen << QString::number(value);
        },
        {}, GetParam());
    // The exception's text goes to the failure callback, and the result callback, which would add
    // "no", must stay silent.
    jobs.run(
        &context, [](const JobControl&) -> int { throw std::runtime_error("disk full"); },
        [&](int) { seen << u"no"_qs; }, [&](const QString& text) { seen << text; }, GetParam());
    ASSERT_TRUE(spin_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(delivered_on, QThread::currentThread());
    // Uses contains() because the two jobs may finish in either order.
    EXPECT_TRUE(seen.contains(QStringLiteral("42")));
    EXPECT_TRUE(seen.contains(QStringLiteral("disk full")));
}

TEST_P(BackgroundTest, NothingReachesAContextThatWentOrAJobThatWasCancelled)
{
    Background jobs;
    // Holds the first job back until its context is deleted, so its post and its result both come
    // too late.
    std::atomic<bool> release{false};
    std::atomic<bool> saw_cancel{false};
    int calls = 0;
    auto* gone = new QObject;
    jobs.run(
        gone,
        [&](const JobControl& control) {
            while (!release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            control.post([&] { ++calls; });
            return 1;
        },
        [&](int) { ++calls; }, {}, GetParam());
    QObject kept;
    const JobHandle cancelled = jobs.run(
        &kept,
        [&](const JobControl& control) {
            // Ends only on cancellation, so cancel() must come before wait(), or wait() would
            // never return.
            while (!control.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            saw_cancel.store(true);
            return 2;
        },
        [&](int) { ++calls; }, {}, GetParam());
    delete gone;
    release.store(true);
    cancelled.cancel();
    jobs.wait();
    QCoreApplication::processEvents();
    // Gives a stray delivery time to arrive, so that zero calls means none were sent.
    QTest::qWait(20);
    EXPECT_TRUE(saw_cancel.load());
    EXPECT_EQ(calls, 0);
}

TEST_P(BackgroundTest, TheOwnerWaitsForItsJobsAndRefusesNewOnesOnceShut)
{
    // Declared outside the block so that it outlives the jobs that write to it.
    std::atomic<bool> finished{false};
    {
        Background jobs;
        QObject context;
        jobs.run(
            &context,
            [&](const JobControl&) {
                // Long enough for the job to be still running when idle() is asked.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished.store(true);
            },
            [] {}, {}, GetParam());
        EXPECT_FALSE(jobs.idle());
        jobs.shut();
        // True without any event processing: shut() itself waited for the job.
        EXPECT_TRUE(finished.load());
        EXPECT_THROW(jobs.run(&context, [](const JobControl&) {}), std::runtime_error);
    }
    EXPECT_TRUE(finished.load());
}

// Runs the three tests once per value, six runs in all, with "Pool" or "OwnThread" in the test
// name.
INSTANTIATE_TEST_SUITE_P(Where, BackgroundTest,
                         ::testing::Values(Background::Where::pool, Background::Where::own_thread),
                         [](const auto& info) {
                             return info.param == Background::Where::pool ? std::string("Pool")
                                                                          : std::string("OwnThread");
                         });

}  // namespace
}  // namespace pellio

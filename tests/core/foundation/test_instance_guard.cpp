// One window per data folder: the lock and the local socket between two guards. The second
// guard asks from a thread of its own, as a second process would, while the first serves in the
// event loop. A window killed outright is covered end to end (tests/e2e/scenario_single.sh).
#include "pellio/core/foundation/instance_guard.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

using pellio::InstanceGuard;
using pellio::testing::wait_until;

namespace {

// The answer of ask_primary_to_show from another thread: 1 shown, 0 no answer.
int ask_from_thread(const InstanceGuard& guard, int timeout_ms)
{
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = guard.ask_primary_to_show(timeout_ms) ? 1 : 0; });
    wait_until([&] { return answer != -1; }, timeout_ms + 5000);
    asker.join();
    return answer;
}

}  // namespace

TEST(InstanceGuard, SecondStartAsksTheFirstToShowUntilTheFirstEnds)
{
    QTemporaryDir dir;
    auto first = std::make_unique<InstanceGuard>(dir.path());
    ASSERT_TRUE(first->is_primary());
    QSignalSpy shown(first.get(), &InstanceGuard::show_requested);

    // Another spelling of the same folder is the same folder.
    const InstanceGuard second(dir.path() + QStringLiteral("/./"));
    EXPECT_FALSE(second.is_primary());
    EXPECT_EQ(InstanceGuard::server_name(dir.path() + QStringLiteral("/.")),
              InstanceGuard::server_name(dir.path()));
    EXPECT_EQ(ask_from_thread(second, 5000), 1);
    EXPECT_TRUE(wait_until([&] { return shown.count() == 1; }));

    // Another folder has a guard of its own.
    QTemporaryDir other;
    const InstanceGuard elsewhere(other.path());
    EXPECT_TRUE(elsewhere.is_primary());
    EXPECT_NE(InstanceGuard::server_name(other.path()), InstanceGuard::server_name(dir.path()));

    // Once the first has gone, the next start holds the folder.
    first.reset();
    const InstanceGuard next(dir.path());
    EXPECT_TRUE(next.is_primary());
}

// `pellio --sync` while a window runs asks that window to exchange, and only that.
TEST(InstanceGuard, ALaterStartCanAskTheFirstToSync)
{
    QTemporaryDir dir;
    const InstanceGuard first(dir.path());
    QSignalSpy shown(&first, &InstanceGuard::show_requested);
    QSignalSpy synced(&first, &InstanceGuard::sync_requested);
    const InstanceGuard second(dir.path());
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = second.ask_primary_to_sync(5000) ? 1 : 0; });
    EXPECT_TRUE(wait_until([&] { return answer != -1; }, 10000));
    asker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(wait_until([&] { return synced.count() == 1; }));
    EXPECT_EQ(shown.count(), 0);
}

// Only the one request brings the window forward; anything else is dropped.
TEST(InstanceGuard, OtherMessagesAreIgnored)
{
    QTemporaryDir dir;
    const InstanceGuard first(dir.path());
    QSignalSpy shown(&first, &InstanceGuard::show_requested);
    for (const QByteArray& message :
         {QByteArray("hello\n"), QByteArray("show me everything\n"), QByteArray(100, 'x')}) {
        QLocalSocket client;
        client.connectToServer(InstanceGuard::server_name(dir.path()));
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(message);
        client.flush();
        EXPECT_TRUE(wait_until([&] { return client.state() == QLocalSocket::UnconnectedState; }, 3000));
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    EXPECT_EQ(shown.count(), 0);
}

// A folder held by a window that does not answer: the later start says so in time instead of
// waiting for ever.
TEST(InstanceGuard, NoAnswerEndsInTime)
{
    QTemporaryDir dir;
    QLockFile held(dir.filePath(QStringLiteral("window.lock")));
    ASSERT_TRUE(held.tryLock(0));
    const InstanceGuard second(dir.path());
    EXPECT_FALSE(second.is_primary());
    EXPECT_EQ(ask_from_thread(second, 600), 0);
}

// One window per data folder: the lock and the local socket between two guards. The second
// guard asks from a thread of its own, as a second process would, while the first serves in the
// event loop. A window killed outright is covered end to end (tests/e2e/scenario_single.sh).
#include "pellio/core/foundation/instance_guard.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// waiting for ever, then takes the folder over and serves it.
TEST(InstanceGuard, NoAnswerEndsInTimeAndTheFolderIsTakenOver)
{
    QTemporaryDir dir;
    QLockFile held(InstanceGuard::lock_path(dir.path()));
    ASSERT_TRUE(held.tryLock(0));
    InstanceGuard second(dir.path());
    EXPECT_FALSE(second.is_primary());
    EXPECT_EQ(ask_from_thread(second, 600), 0);

    ASSERT_TRUE(second.take_over());
    EXPECT_TRUE(second.is_primary());
    QSignalSpy shown(&second, &InstanceGuard::show_requested);
    const InstanceGuard third(dir.path());
    EXPECT_FALSE(third.is_primary());
    EXPECT_EQ(ask_from_thread(third, 5000), 1);
    EXPECT_TRUE(wait_until([&] { return shown.count() == 1; }));
}

// A data folder copied with its lock while its window runs is a folder of its own; one reached
// through a symbolic link is the same folder; one that cannot hold a lock file still opens.
TEST(InstanceGuard, TheLockNamesTheFolderItGuards)
{
    QTemporaryDir root;
    const QString original = root.filePath(QStringLiteral("original"));
    const QString copy = root.filePath(QStringLiteral("copy"));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(original) && QDir().mkpath(copy));
    const InstanceGuard first(original);
    ASSERT_TRUE(first.is_primary());
    for (const QString& name : QDir(original).entryList(QDir::Files | QDir::Hidden)) {
        ASSERT_TRUE(QFile::copy(QDir(original).filePath(name), QDir(copy).filePath(name)));
    }
    EXPECT_TRUE(InstanceGuard(copy).is_primary());

    ASSERT_TRUE(QFile::link(original, link));
    const InstanceGuard through_link(link);
    EXPECT_FALSE(through_link.is_primary());
    EXPECT_EQ(InstanceGuard::server_name(link), InstanceGuard::server_name(original));

    EXPECT_TRUE(InstanceGuard(root.filePath(QStringLiteral("not/made"))).is_primary());
}

#ifndef Q_OS_WIN
// The channel sits where only this user can make it, never in the shared temporary folder.
TEST(InstanceGuard, TheChannelIsInAFolderOfThisUserAlone)
{
    QTemporaryDir dir;
    const InstanceGuard first(dir.path());
    ASSERT_TRUE(first.is_primary());
    EXPECT_TRUE(first.channel_problem().isEmpty()) << first.channel_problem().toStdString();
    const QFileInfo folder(QFileInfo(InstanceGuard::server_name(dir.path())).absolutePath());
    EXPECT_NE(folder.canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
    EXPECT_FALSE(folder.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup))
        << folder.filePath().toStdString();
    EXPECT_TRUE(QFileInfo::exists(InstanceGuard::server_name(dir.path())));
}
#endif

// A client that connects and says nothing is dropped after a few seconds.
TEST(InstanceGuard, AnIdleClientIsClosed)
{
    QTemporaryDir dir;
    const InstanceGuard first(dir.path());
    QLocalSocket client;
    client.connectToServer(InstanceGuard::server_name(dir.path()));
    ASSERT_TRUE(client.waitForConnected(2000));
    EXPECT_TRUE(wait_until([&] { return client.state() == QLocalSocket::UnconnectedState; }, 8000));
}

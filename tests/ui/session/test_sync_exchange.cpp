// Two windows on two data folders syncing through one shared folder: what one adds shows in the
// other's links page, by the watch on the folder or by "Sync now"; a folder that goes away shows
// in the status, loses nothing and syncs again once back; closing during an exchange ends it.
#include "support/sync_window_fixture.h"

#include "pellio/core/library/library.h"
#include "pellio/core/storage/db.h"

#include <QSignalSpy>

using namespace pellio;
using namespace pellio::testing;

namespace {

using SyncExchangeTest = SyncTest;

constexpr int EXCHANGE_MS = 30000;

Library& library(App* app)
{
    return app->session()->library();
}

qint64 add_link(App* app, const char* title)
{
    return library(app).add_link(QString::fromLatin1(title), QStringLiteral("https://example.org/") + title,
                                 std::nullopt, std::nullopt);
}

TEST_F(SyncExchangeTest, WhatOneWindowAddsShowsInTheOtherAndBothSettle)
{
    QDir().mkpath(shared());
    a = open_window(home_a(), syncing_settings());
    b = open_window(home_b(), syncing_settings());
    // Both exchange by themselves a little after they open, each under a device id of its own.
    ASSERT_TRUE(wait_until([&] { return synced(a) && synced(b); }, EXCHANGE_MS));
    EXPECT_EQ(sync(a).device_id().size(), 32);
    EXPECT_NE(sync(a).device_id(), sync(b).device_id());
    EXPECT_EQ(settings_of(home_a())["sync_device_id"], sync(a).device_id().toStdString());

    // A change here goes out a few seconds later; the other window sees the files arrive.
    add_link(a, "From A");
    ASSERT_TRUE(wait_until([&] { return titles(b).contains(QStringLiteral("From A")); }, EXCHANGE_MS))
        << titles(b).join(QStringLiteral(", ")).toStdString();

    // "Sync now" at once, both ways; an edit and a delete travel too.
    const qint64 from_b = add_link(b, "From B");
    sync(b).sync_now();
    ASSERT_TRUE(wait_until([&] { return synced(b); }, EXCHANGE_MS));
    sync(a).sync_now();
    ASSERT_TRUE(wait_until([&] { return titles(a).contains(QStringLiteral("From B")); }, EXCHANGE_MS));
    library(b).update_link(from_b, QStringLiteral("From B, edited"), QStringLiteral("https://example.org/b"),
                           std::nullopt, std::nullopt);
    sync(b).sync_now();
    ASSERT_TRUE(wait_until([&] { return titles(a).contains(QStringLiteral("From B, edited")); }, EXCHANGE_MS))
        << titles(a).join(QStringLiteral(", ")).toStdString();
    const auto rows = library(a).db().list_links();
    const auto from_a =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.title == "From A"; });
    ASSERT_NE(from_a, rows.end());
    library(a).delete_link(from_a->id);
    sync(a).sync_now();
    ASSERT_TRUE(wait_until([&] { return !titles(b).contains(QStringLiteral("From A")); }, EXCHANGE_MS));

    // Settled: neither the merges announced nor the files each writes wake another exchange.
    ASSERT_TRUE(wait_until([&] { return synced(a) && synced(b); }, EXCHANGE_MS));
    pump(SyncService::FOLDER_DELAY_MS);
    QSignalSpy runs_a(&sync(a), &SyncService::finished);
    QSignalSpy runs_b(&sync(b), &SyncService::finished);
    pump(SyncService::CHANGE_DELAY_MS + SyncService::FOLDER_DELAY_MS + 1000);
    EXPECT_EQ(runs_a.count(), 0);
    EXPECT_EQ(runs_b.count(), 0);
    EXPECT_EQ(titles(a), titles(b));
}

// A large merge commits as it goes: the pages hear of it once, by kind, and are never told to
// reload everything midway by the library's outside-change check.
TEST_F(SyncExchangeTest, ALargeMergeIsAnnouncedOnceWithoutAReloadMidway)
{
    constexpr int COUNT = 5000;
    QDir().mkpath(data_folder(home_a()));
    {
        Database db(QDir(data_folder(home_a())).filePath(QStringLiteral("data.db")));
        db.add_links_batch([] {
            std::vector<NewLink> links;
            for (int i = 0; i < COUNT; ++i) {
                links.push_back({QStringLiteral("Link %1").arg(i),
                                 QStringLiteral("https://example.org/%1").arg(i), std::nullopt, std::nullopt,
                                 QStringLiteral("2024-01-01 10:00:00")});
            }
            return links;
        });
    }
    QDir().mkpath(shared());
    a = open_window(home_a(), syncing_settings());
    sync(a).sync_now();
    ASSERT_TRUE(wait_until([&] { return synced(a); }, EXCHANGE_MS));
    b = open_window(home_b(), syncing_settings());
    std::vector<LibraryChange::Kind> kinds;
    std::size_t added = 0;
    QObject scope;  // ends the connection with the test
    QObject::connect(&library(b), &Library::links_changed, &scope, [&](const LibraryChange& change) {
        kinds.push_back(change.kind);
        added += change.kind == LibraryChange::Kind::added ? change.ids.size() : 0;
    });
    sync(b).sync_now();
    // The check ticks every 400 ms by itself; here it runs at every turn of the event loop, so it
    // meets the exchange's commits whenever they come.
    ASSERT_TRUE(wait_until(
        [&] {
            library(b).check_outside_changes();
            return titles(b).size() == COUNT && synced(b);
        },
        EXCHANGE_MS));
    EXPECT_EQ(added, std::size_t{COUNT});
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), LibraryChange::Kind::reloaded), 0);
}

TEST_F(SyncExchangeTest, AMissingFolderShowsLosesNothingAndSyncsOnceBack)
{
    QDir().mkpath(shared());
    a = open_window(home_a(), syncing_settings());
    b = open_window(home_b(), syncing_settings());
    ASSERT_TRUE(wait_until([&] { return synced(a) && synced(b); }, EXCHANGE_MS));

    // The drive is unplugged: the status says so in words, the library keeps working.
    const QString away = shared() + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(shared(), away));
    add_link(a, "Made while away");
    sync(a).sync_now();
    ASSERT_TRUE(wait_until(
        [&] { return !sync(a).running() && sync(a).problem() == SyncOutcome::Problem::folder_missing; },
        EXCHANGE_MS));
    EXPECT_EQ(sync(a).status_text(),
              QStringLiteral("The sync folder cannot be found: %1. Trying again every minute.")
                  .arg(QDir::toNativeSeparators(shared())));
    EXPECT_TRUE(titles(a).contains(QStringLiteral("Made while away")));

    // Back again: the next exchange takes what was made meanwhile.
    ASSERT_TRUE(QDir().rename(away, shared()));
    sync(a).sync_now();
    ASSERT_TRUE(wait_until([&] { return synced(a); }, EXCHANGE_MS)) << sync(a).status_text().toStdString();
    sync(b).sync_now();
    ASSERT_TRUE(
        wait_until([&] { return titles(b).contains(QStringLiteral("Made while away")); }, EXCHANGE_MS));
}

TEST_F(SyncExchangeTest, ClosingDuringAnExchangeEndsItBeforeTheLibraryCloses)
{
    QDir().mkpath(shared());
    a = open_window(home_a(), syncing_settings());
    for (int i = 0; i < 200; ++i) {
        add_link(a, "Many");
    }
    sync(a).sync_now();
    ASSERT_TRUE(sync(a).running());
    a->close();
    delete a.data();
    // Opens again on the same file: nothing was left half-written or locked.
    a = open_window(home_a(), syncing_settings());
    EXPECT_EQ(library(a).db().list_links().size(), 200u);
    ASSERT_TRUE(wait_until([&] { return synced(a); }, EXCHANGE_MS)) << sync(a).status_text().toStdString();
}

}  // namespace

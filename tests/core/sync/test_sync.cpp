// Sync between libraries on one machine that share a folder: what travels, how concurrent changes
// end, and that both sides hold the same rows after every exchange.
#include "support/sync_fixture.h"

#include <QSignalSpy>
#include <ostream>

namespace pellio::testing {
namespace {

using Problem = SyncOutcome::Problem;

// Row ids belong to one library, so this test looks B's rows up by title or from its list and
// keeps A's own ids in wiki and note. Reading those ids on A after B's edits shows that a merge
// changes A's existing rows in place and does not delete and add them again.
TEST_F(SyncTest, AddsEditsAndDeletesTravelBothWays)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    Library& la = *a->library;
    const qint64 work = la.add_category(QStringLiteral("Work"));
    const qint64 wiki =
        la.add_link(QStringLiteral("Wiki"), QStringLiteral("https://wiki.example.org/"), work, {});
    la.add_link(QStringLiteral("News"), QStringLiteral("https://news.example.org/"), std::nullopt, {});
    const qint64 note = la.add_note(QStringLiteral("buy milk"), QStringLiteral("Blue"));
    la.move_note(note, 300, 220);
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
    EXPECT_EQ(b->library->db().list_links().size(), 2U);

    // Edits and deletions on the other side, each kind of row.
    Library& lb = *b->library;
    // The nullopt takes the link out of Work, so the deletion of Work further down meets no link
    // that still uses it.
    lb.update_link(b->link_id(QStringLiteral("Wiki")), QStringLiteral("Wiki (team)"),
                   QStringLiteral("https://wiki.example.org/team"), std::nullopt, {});
    lb.delete_link(b->link_id(QStringLiteral("News")));
    const qint64 b_note = lb.db().list_notes().front().id;
    lb.update_note(b_note, QStringLiteral("buy oat milk"), QStringLiteral("Pink"), true);
    lb.delete_category(b->category_id(QStringLiteral("Work")));
    exchange({b.get(), a.get()});
    EXPECT_EQ(a->rows(), b->rows());
    // The lookup helpers give 0 for a name or title that is not there, which is how these tests
    // check for a deleted row.
    EXPECT_EQ(a->category_id(QStringLiteral("Work")), 0);
    ASSERT_TRUE(la.db().get_link(wiki));
    EXPECT_EQ(la.db().get_link(wiki)->title, QStringLiteral("Wiki (team)"));
    EXPECT_EQ(la.db().get_note(note)->content, QStringLiteral("buy oat milk"));

    // The note is deleted only after its edit has gone through an exchange, so the deletion has to
    // win over an edit that A already holds.
    lb.delete_note(b_note);
    exchange({b.get(), a.get()});
    EXPECT_TRUE(la.db().list_notes().empty());
    EXPECT_EQ(a->rows(), b->rows());
}

// A request can name the rows that changed instead of having the engine look at the whole library.
// The size of what is written shows whether the naming was honoured.
TEST_F(SyncTest, OnlyTheChangedRowsGoOutWhenTheyAreNamed)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    for (int i = 0; i < 50; ++i) {
        a->library->add_link(QStringLiteral("Link %1").arg(i),
                             QStringLiteral("https://example.org/%1").arg(i), std::nullopt, {});
    }
    // Both sides must be level before the edit, otherwise the 50 new links would go out along with
    // it.
    exchange({a.get(), b.get()});
    const qint64 id = a->link_id(QStringLiteral("Link 7"));
    a->library->update_link(id, QStringLiteral("Seven"), QStringLiteral("https://example.org/7"),
                            std::nullopt, {});
    // With everything off, the ids in changed tell the engine what to send. They are ids of A's
    // library, not of B's.
    SyncRequest request;
    request.everything = false;
    request.changed.links = {id};
    const SyncOutcome sent = a->engine->run(request);
    EXPECT_GT(sent.bytes_written, 0);
    // The limit tells one row from all of them: each address is 20 characters plus its number, so
    // the 50 addresses alone take 50 * 20 + 90 = 1090 bytes, already over 1024.
    EXPECT_LT(sent.bytes_written, 1024);
    const SyncOutcome got = b->sync();
    // B read A's earlier changes in the first exchange, so only the file with the edit is new to
    // it.
    EXPECT_EQ(got.files_read, 1);
    ASSERT_EQ(got.edited.links.size(), 1U);
    // The ids in an outcome are those of the library that merged, so they are looked up in B and
    // not compared with id.
    EXPECT_EQ(b->library->db().get_link(got.edited.links.front())->title, QStringLiteral("Seven"));
    EXPECT_EQ(a->rows(), b->rows());
}

// Who wins when both sides changed one item: the later change, by a clock that never goes back
// behind what it has seen.
struct Race {
    // The name ends up in the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    qint64 a_offset_ms;  // A's clock against the true time
    qint64 b_offset_ms;
    bool b_sees_a_first;  // B has read A's change before making its own
    // This is the text the note must end with, "from a" or "from b", and not the name of a
    // computer.
    const char* winner;
};

// GoogleTest finds this through the type's namespace when it prints a parameter. Without it a
// failing case would show the raw bytes of the struct.
void PrintTo(const Race& race, std::ostream* out)
{
    *out << race.name;
}

// SyncTest supplies the computers and the shared folder, and WithParamInterface adds GetParam, so
// plain TEST_F tests can go on using SyncTest without a parameter.
class SyncRaceTest : public SyncTest, public ::testing::WithParamInterface<Race> {};

TEST_P(SyncRaceTest, TheLaterChangeOfANoteWins)
{
    const Race race = GetParam();
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    // Each computer has a clock of its own in milliseconds, which the test moves by hand, so the
    // outcome does not depend on real time.
    a->now += race.a_offset_ms;
    b->now += race.b_offset_ms;
    const qint64 note = a->library->add_note(QStringLiteral("draft"), QStringLiteral("Yellow"));
    exchange({a.get(), b.get()});
    const qint64 b_note = b->library->db().list_notes().front().id;

    // Counted from a common start, A edits at 5 s and B at 6 s, so B wins in same_time. With B ten
    // minutes behind, its edit is stamped at 6 - 600 = -594 s, before A's 5 s, and A wins unless B
    // has read A's change first.
    a->now += 5000;
    a->library->update_note(note, QStringLiteral("from a"), QStringLiteral("Yellow"), false);
    if (race.b_sees_a_first) {
        ASSERT_EQ(a->sync().problem, Problem::none);
        ASSERT_EQ(b->sync().problem, Problem::none);
        // B's clock has not moved yet and may still be ten minutes behind the change it just read.
        // This edit and the next one must still be ordered after A's.
        b->library->update_note(b_note, QStringLiteral("draft"), QStringLiteral("Yellow"), false);
    }
    b->now += 6000;
    b->library->update_note(b_note, QStringLiteral("from b"), QStringLiteral("Yellow"), false);
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->library->db().get_note(note)->content, QString::fromLatin1(race.winner));
    EXPECT_EQ(a->rows(), b->rows());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, SyncRaceTest,
    ::testing::Values(Race{"same_time", 0, 0, false, "from b"},
                      // B's clock is 10 minutes behind: without seeing A's change, A's later stamp wins.
                      Race{"b_behind_unseen", 0, -10 * MINUTE_MS, false, "from a"},
                      // Having seen A's change, B's later edit comes after it whatever B's clock says.
                      Race{"b_behind_seen", 0, -10 * MINUTE_MS, true, "from b"},
                      Race{"a_behind_unseen", -10 * MINUTE_MS, 0, false, "from b"}),
    [](const ::testing::TestParamInfo<Race>& info) { return std::string(info.param.name); });

// Whichever of the two changes is later must win, so both orders are run: a later edit brings the
// link back, and a later deletion removes it although B has edited it.
TEST_F(SyncTest, ADeletionAgainstAnOfflineEditEndsByTheLaterOne)
{
    // Each round has its own shared folder and its own pair of computers, so nothing left by the
    // first round can decide the second.
    for (const bool edit_later : {true, false}) {
        SCOPED_TRACE(edit_later ? "edit later" : "deletion later");
        QTemporaryDir shared;
        auto a =
            std::make_unique<Computer>(root.path(), QStringLiteral("a%1").arg(edit_later), shared.path());
        auto b =
            std::make_unique<Computer>(root.path(), QStringLiteral("b%1").arg(edit_later), shared.path());
        const qint64 id = a->library->add_link(QStringLiteral("Doc"),
                                               QStringLiteral("https://doc.example.org/"), std::nullopt, {});
        exchange({a.get(), b.get()});
        const qint64 b_id = b->link_id(QStringLiteral("Doc"));
        // With edit_later the deletion is at one minute and the edit at two; otherwise the
        // deletion is at two and the edit at one.
        a->now += edit_later ? MINUTE_MS : 2 * MINUTE_MS;
        a->library->delete_link(id);
        // A's deletion is already in the folder here, but B has not synced since, so B edits the
        // link without knowing that it is gone.
        ASSERT_EQ(a->sync().problem, Problem::none);
        b->now += edit_later ? 2 * MINUTE_MS : MINUTE_MS;
        b->library->update_link(b_id, QStringLiteral("Doc v2"), QStringLiteral("https://doc.example.org/"),
                                std::nullopt, {});
        exchange({b.get(), a.get()});
        EXPECT_EQ(a->rows(), b->rows());
        // The link must be there exactly when the edit was the later change. The rows were
        // compared just before, so checking A covers B as well.
        EXPECT_EQ(a->link_id(QStringLiteral("Doc v2")) != 0, edit_later);
    }
}

// B still holds the link after its long absence. If A had dropped its record of the deletion by
// then, nothing would tell B to remove its copy, and the link could come back.
TEST_F(SyncTest, ADeletionOutlastsAComputerAwayForNinetyDays)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    const qint64 id = a->library->add_link(QStringLiteral("Old"), QStringLiteral("https://old.example.org/"),
                                           std::nullopt, {});
    exchange({a.get(), b.get()});
    a->library->delete_link(id);
    // Nine rounds of ten days make the ninety. Syncing in each one gives A repeated chances to
    // tidy up its old records, which a single jump in time would not.
    for (int day = 0; day < 90; day += 10) {
        a->now += 10 * DAY_MS;
        ASSERT_EQ(a->sync().problem, Problem::none);
    }
    // B's clock moves by the same ninety days, so the two agree again and clock skew plays no part
    // in the result.
    b->now += 90 * DAY_MS;
    exchange({b.get(), a.get()});
    EXPECT_EQ(b->link_id(QStringLiteral("Old")), 0);
    EXPECT_EQ(a->link_id(QStringLiteral("Old")), 0);
}

// The two addresses differ only in the case of the host and in the closing slash, and both
// computers make a Reading category without knowing of the other's. Sync has to match them by
// address and by name, because the rows were created separately.
TEST_F(SyncTest, OneAddressAddedOnBothEndsAsOneLinkAndOneNameAsOneCategory)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    auto c = computer(QStringLiteral("c"));
    a->library->add_link(QStringLiteral("Example"), QStringLiteral("https://Example.org"),
                         a->library->add_category(QStringLiteral("Reading")), {});
    // One second makes B's link the later of the two, which settles which title remains.
    b->now += 1000;
    b->library->add_link(QStringLiteral("Example site"), QStringLiteral("https://example.org/"),
                         b->library->add_category(QStringLiteral("Reading")), {});
    // Two links of one address kept on purpose on one computer stay two.
    c->library->add_link(QStringLiteral("Twice 1"), QStringLiteral("https://twice.example.org/"),
                         std::nullopt, {});
    c->library->add_link(QStringLiteral("Twice 2"), QStringLiteral("https://twice.example.org/"),
                         std::nullopt, {});
    exchange({a.get(), b.get(), c.get()});
    for (Computer* x : {a.get(), b.get(), c.get()}) {
        // The three are the one merged example.org link and C's two links of one address.
        EXPECT_EQ(x->library->db().list_links().size(), 3U);
        EXPECT_EQ(x->library->db().list_categories().size(), 2U);  // General and Reading
        EXPECT_EQ(x->rows(), a->rows());
    }
    // The later change of the two is what both show.
    EXPECT_NE(a->link_id(QStringLiteral("Example site")), 0);
}

TEST_F(SyncTest, ACategoryRenamedOnOneAndUsedOnTheOtherEndsAsOne)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    const qint64 work = a->library->add_category(QStringLiteral("Work"));
    // Both computers must know Work before the rename, so that B can put a link into it under its
    // old name.
    exchange({a.get(), b.get()});
    // The program has no rename of its own: another program renames it in the file.
    {
        // This connection goes round A's Library object, so none of its methods sees the rename,
        // and sync has to find it in the file.
        SQLite::Database db(a->db_path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE categories SET name='Job' WHERE name='Work';");
    }
    b->library->add_link(QStringLiteral("Tracker"), QStringLiteral("https://tracker.example.org/"),
                         b->category_id(QStringLiteral("Work")), {});
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
    EXPECT_EQ(b->category_id(QStringLiteral("Work")), 0);
    // Comparing with the id from before the rename shows that the category stayed the same row.
    // Had the rename travelled as a deletion and an addition, the link could have lost its
    // category or got another one.
    EXPECT_EQ(a->library->db().get_link(a->link_id(QStringLiteral("Tracker")))->category_id, work);
}

TEST_F(SyncTest, ThreeComputersEndWithTheSameRows)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    auto c = computer(QStringLiteral("c"));
    a->library->add_link(QStringLiteral("A"), QStringLiteral("https://a.example.org/"), std::nullopt, {});
    b->library->add_note(QStringLiteral("from b"), QStringLiteral("Green"));
    c->library->add_category(QStringLiteral("From C"));
    // The second set of changes needs this exchange: C deletes a link made on A, and A uses a
    // category made on C.
    exchange({a.get(), b.get(), c.get()});
    c->library->delete_link(c->link_id(QStringLiteral("A")));
    a->library->add_link(QStringLiteral("A2"), QStringLiteral("https://a2.example.org/"),
                         a->category_id(QStringLiteral("From C")), {});
    // The computers take their turns in another order than before, so the result must not depend
    // on who goes first.
    exchange({c.get(), a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
    EXPECT_EQ(b->rows(), c->rows());
    EXPECT_EQ(b->link_id(QStringLiteral("A")), 0);
    EXPECT_NE(b->link_id(QStringLiteral("A2")), 0);
}

TEST_F(SyncTest, PicturesTravelByContentAndAreStoredOnce)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    QDir().mkpath(QDir(a->data_dir).filePath(QStringLiteral("images")));
    // The length is given so that exactly the 8 bytes of the PNG signature are taken. The filler
    // after them is no real image, so this test relies on equal bytes and not on a picture that
    // can be decoded.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'p');
    for (const char* name : {"images/one.png", "images/two.png"}) {
        QFile file(QDir(a->data_dir).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of each pass, so both pictures are complete on disk before
        // a link refers to them.
        file.write(png);
    }
    a->library->add_link(QStringLiteral("One"), QStringLiteral("https://one.example.org/"), std::nullopt,
                         QStringLiteral("images/one.png"));
    a->library->add_link(QStringLiteral("Two"), QStringLiteral("https://two.example.org/"), std::nullopt,
                         QStringLiteral("images/two.png"));
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
    // Two links with two file names but the same 308 bytes must put a single picture into A's
    // folder.
    EXPECT_EQ(QDir(QDir(device_dir(*a)).filePath(QStringLiteral("pictures"))).entryList(QDir::Files).size(),
              1);
    // The saving holds on the receiving side too, where both links have one file between them.
    EXPECT_EQ(QDir(QDir(b->data_dir).filePath(QStringLiteral("images"))).entryList(QDir::Files).size(), 1);
}

TEST_F(SyncTest, TheLibraryAnnouncesMergedRowsWithoutAReload)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("A"), QStringLiteral("https://a.example.org/"), std::nullopt, {});
    ASSERT_EQ(a->sync().problem, Problem::none);
    QSignalSpy links(b->library.get(), &Library::links_changed);
    // With the hold on, the check below must stay silent about rows that the merge has written but
    // not yet announced.
    b->library->hold_outside_check(true);
    const SyncOutcome outcome = b->sync();
    b->library->check_outside_changes();  // the timer's tick in the middle of a merge
    EXPECT_EQ(links.count(), 0);
    ASSERT_EQ(outcome.added.links.size(), 1U);
    // The announcement is a separate step after the merge. It takes the ids from the outcome, so
    // listeners learn which rows are new and need not reload the list.
    b->library->announce_merged(outcome.added, outcome.edited, outcome.deleted);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).value<LibraryChange>().kind, LibraryChange::Kind::added);
    EXPECT_EQ(links.at(0).at(0).value<LibraryChange>().ids, outcome.added.links);
    // Once announced, the merged rows must not be taken for a change from outside, or listeners
    // would hear of them twice.
    b->library->check_outside_changes();
    EXPECT_EQ(links.count(), 1);
    // The merge is not a step to take back.
    EXPECT_FALSE(b->library->can_undo());
}

}  // namespace
}  // namespace pellio::testing

// How concurrent changes end: field by field, whatever the clocks said, across a deletion and a
// restore, with real libraries sharing one folder.
#include "pellio/core/storage/backups.h"
#include "pellio/core/sync/sync_files.h"
#include "pellio/core/sync/sync_store.h"
#include "support/sync_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <ostream>

namespace pellio::testing {
namespace {

using Problem = SyncOutcome::Problem;
using sync::FileType;
using sync::SyncFileWriter;
using sync::SyncRecord;
using sync::TOMBSTONE_DAYS;

// One edit of a link: its title, address or category, on the computer given.
struct LinkEdit {
    // An empty title or address means "leave as it is", so this helper cannot blank either of
    // them.
    QString title;
    QString url;
    // Given by name, because each library looks the category up among its own rows; no value keeps
    // the link's present category.
    std::optional<QString> category;
};

// Reads the whole row and writes it back with only the requested fields replaced, so an edit
// changes one field while the rest goes through update_link with its old value. A merge that took
// such a write as a change to the whole link would lose the other side's edit.
void edit_link(Computer& c, const QString& title, const LinkEdit& edit)
{
    const qint64 id = c.link_id(title);
    // A failed ASSERT leaves this helper only; the failure is recorded and the calling test runs
    // on.
    ASSERT_NE(id, 0);
    const auto row = c.library->db().get_link(id);
    // The name is wrapped in an optional so that both arms have one type. An unknown name gives 0,
    // not "no category", so the category must already exist on this computer.
    const auto category = edit.category ? std::optional(c.category_id(*edit.category)) : row->category_id;
    c.library->update_link(id, edit.title.isEmpty() ? row->title : edit.title,
                           edit.url.isEmpty() ? row->url : edit.url, category, row->image_path);
}

// Two rounds: edits of different fields, which must both survive, then edits of one field, where a
// single address can remain.
TEST_F(SyncTest, ConcurrentEditsOfDifferentFieldsOfALinkKeepBoth)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    auto c = computer(QStringLiteral("c"));
    a->library->add_category(QStringLiteral("Work"));
    a->library->add_category(QStringLiteral("Home"));
    a->library->add_link(QStringLiteral("Doc"), QStringLiteral("https://doc.example.org/"),
                         a->category_id(QStringLiteral("Work")), {});
    // The link and both categories were made on A alone. They must reach the others first, since
    // edit_link finds links by title and categories by name in the library it is given.
    exchange({a.get(), b.get(), c.get()});

    // C is away; B moves it into another category and later A renames it, neither having seen the
    // other. C reads A's change first, then B's older one.
    b->now += MINUTE_MS;
    edit_link(*b, QStringLiteral("Doc"), {{}, {}, QStringLiteral("Home")});
    // Each computer has its own clock: B moved the link one minute on, A renames it two minutes
    // on. A rule that let the newest version of the whole link win would keep the rename and drop
    // the move to Home.
    a->now += 2 * MINUTE_MS;
    edit_link(*a, QStringLiteral("Doc"), {QStringLiteral("Doc (renamed)"), {}, {}});
    exchange({a.get(), b.get(), c.get()});
    for (Computer* x : {a.get(), b.get(), c.get()}) {
        // Finding the link under its new title shows that A's rename arrived; the category checked
        // next shows that B's move did.
        const qint64 id = x->link_id(QStringLiteral("Doc (renamed)"));
        ASSERT_NE(id, 0) << x->device.toStdString();
        // Category ids are compared within one library only, by looking up "Home" on the same
        // computer.
        EXPECT_EQ(x->library->db().get_link(id)->category_id, x->category_id(QStringLiteral("Home")));
        EXPECT_EQ(x->rows(), a->rows());
    }

    // The same field changed on both: the later change wins.
    a->now += 3 * MINUTE_MS;
    edit_link(*a, QStringLiteral("Doc (renamed)"), {{}, QStringLiteral("https://doc.example.org/a"), {}});
    b->now += 4 * MINUTE_MS;
    edit_link(*b, QStringLiteral("Doc (renamed)"), {{}, QStringLiteral("https://doc.example.org/b"), {}});
    exchange({b.get(), a.get(), c.get()});
    // C made neither edit, so its address comes purely from merging the two. The comparison of
    // rows after it shows that A gave up its own address too.
    EXPECT_EQ(c->library->db().get_link(c->link_id(QStringLiteral("Doc (renamed)")))->url,
              QStringLiteral("https://doc.example.org/b"));
    EXPECT_EQ(a->rows(), c->rows());
}

// A moves the note while B rewrites and pins it. B's change is the later one by the clocks, yet it
// must not carry the old position back over A's move.
TEST_F(SyncTest, ConcurrentEditsOfANotesTextAndPlaceKeepBoth)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    const qint64 note = a->library->add_note(QStringLiteral("draft"), QStringLiteral("Yellow"));
    exchange({a.get(), b.get()});
    // The note's id on A is not assumed to hold on B. Taking the front of the list works because
    // this is the only note.
    const qint64 b_note = b->library->db().list_notes().front().id;
    a->now += MINUTE_MS;
    a->library->move_note(note, 500, 300);
    b->now += 2 * MINUTE_MS;
    // The color is passed again unchanged; only the text and the pin differ from what A has.
    b->library->update_note(b_note, QStringLiteral("final"), QStringLiteral("Yellow"), true);
    exchange({a.get(), b.get()});
    const auto row = a->library->db().get_note(note);
    EXPECT_EQ(row->content, QStringLiteral("final"));
    EXPECT_EQ(row->pinned, 1);
    EXPECT_EQ(row->pos_x, 500);
    EXPECT_EQ(row->pos_y, 300);
    EXPECT_EQ(a->rows(), b->rows());
}

// A removes the category while it still has both links as they were at first. That removal is the
// latest change of the three, but for the links it may count only as a change of category: it must
// neither undo B's older rename nor bring back the link C deleted.
TEST_F(SyncTest, DeletingACategoryKeepsAnOfflineEditAndADeletionOfItsLinks)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    auto c = computer(QStringLiteral("c"));
    const qint64 work = a->library->add_category(QStringLiteral("Work"));
    a->library->add_link(QStringLiteral("Kept"), QStringLiteral("https://kept.example.org/"), work, {});
    a->library->add_link(QStringLiteral("Gone"), QStringLiteral("https://gone.example.org/"), work, {});
    exchange({a.get(), b.get(), c.get()});

    b->now += MINUTE_MS;
    edit_link(*b, QStringLiteral("Kept"), {QStringLiteral("Kept (edited)"), {}, {}});
    c->now += MINUTE_MS;
    c->library->delete_link(c->link_id(QStringLiteral("Gone")));
    // The category goes last, after both.
    a->now += 5 * MINUTE_MS;
    // At five minutes against one on B and C, this outranks both earlier changes if links are
    // compared as whole records.
    a->library->delete_category(work);
    exchange({a.get(), b.get(), c.get()});
    for (Computer* x : {a.get(), b.get(), c.get()}) {
        SCOPED_TRACE(x->device.toStdString());
        EXPECT_EQ(x->category_id(QStringLiteral("Work")), 0);
        EXPECT_EQ(x->link_id(QStringLiteral("Gone")), 0);
        const qint64 kept = x->link_id(QStringLiteral("Kept (edited)"));
        ASSERT_NE(kept, 0);
        // The renamed link survives its category and ends up without one.
        EXPECT_FALSE(x->library->db().get_link(kept)->category_id);
        EXPECT_EQ(x->rows(), a->rows());
    }
}

// The picture stays on A, so B has the link with no picture. When B renames it, that lack must not
// come back to A as a removal of the picture.
TEST_F(SyncTest, APictureThatCannotTravelStaysWithItsLinkWhenTheOtherEndRenamesIt)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    QDir().mkpath(QDir(a->data_dir).filePath(QStringLiteral("images")));
    {
        // The inner block closes the file before the library and the sync use it.
        QFile file(QDir(a->data_dir).filePath(QStringLiteral("images/huge.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Setting the size gives a file of 65 MiB without writing its content; the test relies on
        // this being too large to send.
        ASSERT_TRUE(file.resize(qint64{65} * 1024 * 1024));
    }
    a->library->add_link(QStringLiteral("Poster"), QStringLiteral("https://poster.example.org/"),
                         std::nullopt, QStringLiteral("images/huge.png"));
    exchange({a.get(), b.get()});
    // edit_link hands B's own image_path back to update_link, and on B that is empty.
    edit_link(*b, QStringLiteral("Poster"), {QStringLiteral("Poster (big)"), {}, {}});
    // B goes first so that A can read the rename within this same exchange.
    exchange({b.get(), a.get()});
    const auto row = a->library->db().get_link(a->link_id(QStringLiteral("Poster (big)")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->image_path, QStringLiteral("images/huge.png"));
    // B still has no picture: the link was merged without one, not with a path to a file B lacks.
    EXPECT_FALSE(b->library->db().get_link(b->link_id(QStringLiteral("Poster (big)")))->image_path);
}

// A computer whose clock said the far future edited a link: later edits made after seeing it win.
struct FutureClock {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // An offset added to A's clock, not a point in time.
    qint64 ahead_ms;
};

// GoogleTest finds this by the argument's type and prints the name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const FutureClock& clock, std::ostream* out)
{
    *out << clock.name;
}

// Joins the sync fixture with a parameter, so a TEST_P can use computer() and exchange() and run
// once for each clock.
class SyncFutureTest : public SyncTest, public ::testing::WithParamInterface<FutureClock> {};

// After the bad stamp has spread, each computer in turn edits the link with an ordinary clock. In
// the "a_year" case B edits one minute on, against a stamp 365 days ahead; by wall clock alone
// that edit would lose for a year. It has to win because it was made after seeing the other.
TEST_P(SyncFutureTest, AStampFromTheFutureFreezesNothing)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    auto c = computer(QStringLiteral("c"));
    a->library->add_link(QStringLiteral("Doc"), QStringLiteral("https://doc.example.org/"), std::nullopt, {});
    exchange({a.get(), b.get(), c.get()});
    // Kept so that A can return to ordinary time after its single edit from the future.
    const qint64 true_now = a->now;
    a->now += GetParam().ahead_ms;
    edit_link(*a, QStringLiteral("Doc"), {QStringLiteral("From the future"), {}, {}});
    exchange({a.get(), b.get(), c.get()});
    a->now = true_now + MINUTE_MS;  // the clock mended

    // B has only read the future stamp, while A made it; both must get past it. C has to stay
    // last, because the deletion below looks for the title C leaves.
    for (Computer* editor : {b.get(), a.get(), c.get()}) {
        editor->now += MINUTE_MS;
        const QString title = QStringLiteral("Edited on ") + editor->device;
        // There is just one link, so the front of the list is it, whatever title the previous
        // editor gave it.
        edit_link(*editor, editor->library->db().list_links().front().title, {title, {}, {}});
        exchange({a.get(), b.get(), c.get()});
        for (Computer* x : {a.get(), b.get(), c.get()}) {
            EXPECT_NE(x->link_id(title), 0) << x->device.toStdString() << " lacks " << title.toStdString();
        }
    }
    // A deletion has to outrank the earlier stamps just as the edits did.
    c->library->delete_link(c->link_id(QStringLiteral("Edited on dev-c")));
    exchange({a.get(), b.get(), c.get()});
    for (Computer* x : {a.get(), b.get(), c.get()}) {
        EXPECT_TRUE(x->library->db().list_links().empty()) << x->device.toStdString();
    }

    // The deletion is forgotten in time like any other.
    for (Computer* x : {a.get(), b.get(), c.get()}) {
        // Moves each clock one day past the time deletions are kept. An age counted from a stamp a
        // year ahead would still be about a year short here.
        x->now += (TOMBSTONE_DAYS + 1) * DAY_MS;
        ASSERT_EQ(x->sync().problem, Problem::none);
        // A separate read-only connection looks at the sync's own table without changing it.
        SQLite::Database db(x->db_path().toStdString(), SQLite::OPEN_READONLY);
        // Only rows without a survivor are counted; rows that name one may remain.
        EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sync_tombstones WHERE survivor IS NULL").getInt(), 0)
            << x->device.toStdString();
    }
}

// The offsets run from just over a day to the far end of the calendar. The last is written as an
// absolute time, so START_MS is taken off to make it an offset like the others.
INSTANTIATE_TEST_SUITE_P(Clocks, SyncFutureTest,
                         ::testing::Values(FutureClock{"a_day_and_a_minute", DAY_MS + MINUTE_MS},
                                           FutureClock{"a_year", 365 * DAY_MS},
                                           FutureClock{"year_9999", qint64{253370764800000} - START_MS}),
                         [](const ::testing::TestParamInfo<FutureClock>& info) {
                             // Gives test names ending in the clock's name, such as ".../a_year",
                             // instead of a bare index.
                             return std::string(info.param.name);
                         });

// Plants a change file from a device that no Computer here uses, lets it win, then checks that an
// ordinary edit still replaces it.
TEST_F(SyncTest, AForgedHighestStampFreezesNothing)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("Doc"), QStringLiteral("https://doc.example.org/"), std::nullopt, {});
    exchange({a.get(), b.get()});
    // A file by hand in a device folder of its own: the link's id with the largest stamp there is.
    const QString uid =
        QString::fromStdString(SQLite::Database(a->db_path().toStdString(), SQLite::OPEN_READONLY)
                                   .execAndGet("SELECT uid FROM sync_items WHERE kind=1")
                                   .getString());
    const QString forger = QDir(folder).filePath(QStringLiteral("Pellio/dev-x"));
    QDir().mkpath(forger);
    SyncFileWriter writer(forger, FileType::changes, QStringLiteral("dev-x"), 1);
    QString error;
    ASSERT_TRUE(writer.open(error)) << error.toStdString();
    SyncRecord forged;
    // Using the existing link's id makes this a newer version of that link rather than a second
    // link with the same address.
    forged.uid = uid;
    // All sixteen hex digits are f, so no clock value sorts above it. A later edit can win only
    // because such a stamp is read as one below STAMP_CEILING, which
    // ForgedStampsAreRefusedOrReadBelowTheCeiling checks directly.
    forged.stamp = QStringLiteral("ffffffffffffffff-dev-x");
    forged.origin = QStringLiteral("dev-x");
    forged.title = QStringLiteral("Forged");
    forged.url = QStringLiteral("https://doc.example.org/");
    forged.created_at = QStringLiteral("2026-12-16 12:00:00");
    writer.add(forged);
    ASSERT_GT(writer.commit(error), 0) << error.toStdString();
    exchange({a.get(), b.get()});
    // The forged title must have been taken first; had the file been ignored, the edit below would
    // prove nothing.
    ASSERT_NE(b->link_id(QStringLiteral("Forged")), 0);

    edit_link(*b, QStringLiteral("Forged"), {QStringLiteral("Mended"), {}, {}});
    exchange({b.get(), a.get()});
    EXPECT_NE(a->link_id(QStringLiteral("Mended")), 0);
    EXPECT_EQ(a->rows(), b->rows());
}

// The old and the new link share an address but are separate items. The deletion of one must not
// take the other with it, nor may both remain.
TEST_F(SyncTest, ALinkDeletedAndItsAddressAddedAgainStaysEverywhere)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    auto c = computer(QStringLiteral("c"));
    a->library->add_link(QStringLiteral("Old"), QStringLiteral("https://again.example.org/"), std::nullopt,
                         {});
    exchange({a.get(), b.get(), c.get()});
    // Deleting and adding again happen with no exchange between them and without moving the clock,
    // so the others learn of both in one round.
    b->library->delete_link(b->link_id(QStringLiteral("Old")));
    b->library->add_link(QStringLiteral("New"), QStringLiteral("https://again.example.org/"), std::nullopt,
                         {});
    exchange({b.get(), a.get(), c.get()});
    for (Computer* x : {a.get(), b.get(), c.get()}) {
        SCOPED_TRACE(x->device.toStdString());
        EXPECT_EQ(x->link_id(QStringLiteral("Old")), 0);
        EXPECT_NE(x->link_id(QStringLiteral("New")), 0);
        // A count of one rules out a duplicate that the two title checks would not notice.
        EXPECT_EQ(x->library->db().list_links().size(), 1U);
    }
}

// Returns what make_backup gives, which the test later hands to restore.
QString backup_now(Computer& c)
{
    return BackupStore(c.data_dir).make_backup(BackupKind::Daily);
}

// Restoring on A has to act as a new change that undoes, on both computers, what happened since
// the backup: an added link, a deleted one and an edit made on B.
TEST_F(SyncTest, ARestoredBackupIsWhatEveryComputerEndsWith)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("One"), QStringLiteral("https://one.example.org/"), std::nullopt, {});
    a->library->add_link(QStringLiteral("Two"), QStringLiteral("https://two.example.org/"), std::nullopt, {});
    a->library->add_note(QStringLiteral("note"), QStringLiteral("Blue"));
    exchange({a.get(), b.get()});
    const QString backup = backup_now(*a);
    // Taken together with the backup, this is the content both computers are later measured
    // against.
    const auto before = a->rows();

    // After the backup: a link added, one deleted and one edited, on each side.
    a->library->add_link(QStringLiteral("Three"), QStringLiteral("https://three.example.org/"), std::nullopt,
                         {});
    a->library->delete_link(a->link_id(QStringLiteral("One")));
    edit_link(*b, QStringLiteral("Two"), {QStringLiteral("Two (edited)"), {}, {}});
    // B now knows the changes made after the backup, and A has read B's edit, so the restore must
    // outdo changes that have already spread.
    exchange({a.get(), b.get()});
    SQLite::Database peek(a->db_path().toStdString(), SQLite::OPEN_READONLY);
    // Joins each peer's device and seq into one string, so a single comparison covers them all. It
    // is read after the exchange, and so can tell if the restore sets these numbers back to those
    // in the backup.
    const std::string progress =
        peek.execAndGet("SELECT group_concat(device || seq) FROM sync_peers").getString();

    BackupStore(a->data_dir).restore(a->library->db(), backup);
    // The restore alone must bring the rows back, before any sync; the checks after the exchange
    // then show that B's files do not undo it and that B follows.
    EXPECT_EQ(a->rows(), before);
    EXPECT_EQ(peek.execAndGet("SELECT group_concat(device || seq) FROM sync_peers").getString(), progress);
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), before);
    EXPECT_EQ(b->rows(), before);

    // Both go on from there: a change on either side reaches the other.
    b->library->add_note(QStringLiteral("after"), QStringLiteral("Pink"));
    a->library->add_link(QStringLiteral("Four"), QStringLiteral("https://four.example.org/"), std::nullopt,
                         {});
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
    // Guards against a false pass in which both libraries agree only because neither new entry was
    // taken in.
    EXPECT_NE(a->rows(), before);
    // One folder of files per computer: the restored one kept its identity.
    EXPECT_EQ(
        QDir(QDir(folder).filePath(QStringLiteral("Pellio"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList({a->device, b->device}));
}

}  // namespace
}  // namespace pellio::testing

namespace pellio::testing {
namespace {

using sync::record_from_json;
using sync::record_to_json;

// Passes one line to the reader by pointer and length; an empty result means the line was refused.
std::optional<SyncRecord> parsed(const std::string& line)
{
    return record_from_json(line.data(), line.size());
}

// Writes a link whose address is older than the rest and whose picture is not carried, reads it
// back, then reads a line in the earlier form.
TEST(SyncRecordTest, FieldStampsTravelInAKeyThePreviousFormatIgnores)
{
    SyncRecord r;
    r.uid = QStringLiteral("0123abcd");
    r.stamp = QStringLiteral("0000018d4f2a0005-dev-b");
    r.origin = QStringLiteral("dev-a");
    r.title = QStringLiteral("Doc");
    r.url = QStringLiteral("https://doc.example.org/");
    r.created_at = QStringLiteral("2026-12-16 12:00:00");
    // The address gets clock ...0001 while the record stands at ...0005; fields without a stamp of
    // their own take the record's.
    r.field_stamps.set(sync::link_field::url, QStringLiteral("0000018d4f2a0001-dev-a"));
    // A mask with one bit per field, set here for the picture: the record says nothing about it,
    // which differs from saying there is none.
    r.missing = 1U << sync::link_field::picture;
    const std::string line = record_to_json(r);
    // The previous version reads the same keys it always did; what it does not know it passes by.
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().contains(u"p"));
    const auto back = parsed(line);
    ASSERT_TRUE(back);
    // No stamp was set for the title, so it answers with the record's.
    EXPECT_EQ(back->field_stamp(sync::link_field::title), r.stamp);
    EXPECT_EQ(back->field_stamp(sync::link_field::url), QStringLiteral("0000018d4f2a0001-dev-a"));
    EXPECT_FALSE(back->carries(sync::link_field::picture));
    EXPECT_TRUE(back->carries(sync::link_field::category));

    // A line of the previous version: every field at the record's stamp, the picture carried.
    const auto old = parsed(
        R"({"k":"l","u":"0123abcd","s":"0000018d4f2a0005-dev-b","o":"dev-a","ca":"2026-12-16 12:00:00",)"
        R"("t":"Doc","url":"https://doc.example.org/","c":null,"p":null})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->field_stamp(sync::link_field::url), old->stamp);
    // Here "p" is present with null, which counts as carried: the link has no picture. Leaving the
    // key out, as above, means not known.
    EXPECT_TRUE(old->carries(sync::link_field::picture));
}

// Checks the reader's rules for stamps: a field may be older than its record but not later, "fs"
// must be an object, and its keys must be stamps.
TEST(SyncRecordTest, ForgedStampsAreRefusedOrReadBelowTheCeiling)
{
    // Deliberately incomplete: it ends in a comma, and each tail adds the stamp "s", the optional
    // "fs" and the closing brace.
    const std::string head =
        R"({"k":"n","u":"0123abcd","o":"dev-a","ca":"x","text":"t","color":"Blue","pin":0,"x":1,"y":2,"ua":"x",)";
    struct Case {
        const char* name;
        std::string tail;
        // Whether the reader must accept the line made of head and tail.
        bool valid;
    };
    // In "fs" a stamp is the key and the names of its fields, parted by spaces, are the value: "x
    // ua" puts two fields at ...0001. The second case puts x at ...0009 in a record stamped
    // ...0005 and must be refused.
    const Case cases[] = {
        {"older field", R"("s":"0000018d4f2a0005-dev-b","fs":{"0000018d4f2a0001-dev-a":"x ua"}})", true},
        {"field later than the record",
         R"("s":"0000018d4f2a0005-dev-b","fs":{"0000018d4f2a0009-dev-a":"x"}})", false},
        {"field stamps not an object", R"("s":"0000018d4f2a0005-dev-b","fs":"x"})", false},
        {"field stamp not a stamp", R"("s":"0000018d4f2a0005-dev-b","fs":{"late":"text"}})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsed(head + c.tail).has_value(), c.valid) << c.name;
    }
    // The largest stamp is not refused like the bad cases above but lowered, which leaves room
    // above it for later edits.
    const auto highest = parsed(head + R"("s":"ffffffffffffffff-dev-x"})");
    ASSERT_TRUE(highest);
    EXPECT_LT(sync::stamp_clock(highest->stamp), sync::STAMP_CEILING);
}

}  // namespace
}  // namespace pellio::testing

namespace pellio::testing {
namespace {

// Strips the newer columns from two synced libraries, then makes edits of different fields on each
// side and expects both to survive.
TEST_F(SyncTest, ALibrarySyncedByThePreviousVersionGoesOnFieldByField)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("Doc"), QStringLiteral("https://doc.example.org/"), std::nullopt, {});
    exchange({a.get(), b.get()});
    // Tables as the previous version made them: no field stamps, hashes or arrival times.
    for (Computer* x : {a.get(), b.get()}) {
        // The engine is let go before its tables are altered underneath it, and a new one is made
        // afterwards that has to cope with what it finds.
        x->engine.reset();
        SQLite::Database db(x->db_path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec(
            "ALTER TABLE sync_items DROP COLUMN fstamps; ALTER TABLE sync_items DROP COLUMN fhash; "
            "ALTER TABLE sync_tombstones DROP COLUMN kept;");
        // The lambda holds the Computer's pointer and reads its clock at each call, so the later
        // changes to now reach this engine.
        x->engine = std::make_unique<SyncEngine>(x->db_path(), x->data_dir, folder, x->device,
                                                 [x] { return x->now; });
    }
    // One round on the stripped tables comes before the edits, so the fields changed below are
    // told apart by libraries that have already gone on from the old form.
    exchange({a.get(), b.get()});
    a->now += MINUTE_MS;
    edit_link(*a, QStringLiteral("Doc"), {QStringLiteral("Doc (a)"), {}, {}});
    b->now += 2 * MINUTE_MS;
    edit_link(*b, QStringLiteral("Doc"), {{}, QStringLiteral("https://doc.example.org/b"), {}});
    exchange({a.get(), b.get()});
    // A's own title together with B's address on one row shows a merge by field; B's later edit
    // taken whole would have brought the old title back.
    const auto row = a->library->db().get_link(a->link_id(QStringLiteral("Doc (a)")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->url, QStringLiteral("https://doc.example.org/b"));
    EXPECT_EQ(a->rows(), b->rows());
}

}  // namespace
}  // namespace pellio::testing

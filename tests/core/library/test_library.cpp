// The library: every change stored, announced by one signal of its kind, and taken back exactly.
#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/library/library.h"
#include "support/test_env.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace pellio::testing {
namespace {

using Kind = LibraryChange::Kind;

// Gives each test a library of its own, on a new database file in a temporary folder.
class LibraryTest : public ::testing::Test {
protected:
    // Must stay declared before library: path() needs the folder when the library is built, and
    // members are destroyed in reverse order, so the library goes before its folder is removed.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("data.db")); }
    Library library{path()};

    // Every row of every table, every column as stored, to compare byte for byte.
    std::string dump() const
    {
        // A read-only connection of its own sees what has really been stored, not what the library
        // holds in memory.
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READONLY);
        std::string out;
        for (const char* sql : {"SELECT * FROM categories ORDER BY id", "SELECT * FROM links ORDER BY id",
                                "SELECT * FROM notes ORDER BY id"}) {
            SQLite::Statement st(db, sql);
            while (st.executeStep()) {
                for (int i = 0; i < st.getColumnCount(); ++i) {
                    const SQLite::Column column = st.getColumn(i);
                    // The type number goes before the text so that values which print alike still
                    // differ: a null gives "5:|" and empty text "3:|", the integer 1 gives "1:1|"
                    // and the text "1" gives "3:1|".
                    out += std::to_string(column.getType()) + ":" +
                           (column.isNull() ? "" : column.getString()) + "|";
                }
                out += '\n';
            }
            out += "--\n";
        }
        return out;
    }

    // Returns the id of the category with this name and adds it only if it is not there, because
    // adding a name that exists throws.
    qint64 category(const QString& name)
    {
        for (const CategoryRow& row : library.db().list_categories()) {
            if (row.name == name) {
                return row.id;
            }
        }
        return library.add_category(name);
    }
};

// Records the library's four signals from the moment it is built, so a test creates it after any
// set-up whose signals should not be counted.
struct Spies {
    explicit Spies(Library& library)
        : links(&library, &Library::links_changed),
          categories(&library, &Library::categories_changed),
          notes(&library, &Library::notes_changed),
          deleted(&library, &Library::deleted)
    {
    }
    QSignalSpy links, categories, notes, deleted;
    void clear()
    {
        links.clear();
        categories.clear();
        notes.clear();
        deleted.clear();
    }
};

// Takes the change out of the first argument of emission i. The emission must exist, so the tests
// assert the count or wait for a signal first.
LibraryChange change_of(const QSignalSpy& spy, int i = 0)
{
    return spy.at(i).at(0).value<LibraryChange>();
}

TEST_F(LibraryTest, EachChangeIsAnnouncedOnceByItsKindWithWhatChanged)
{
    Spies spies(library);
    const qint64 link = library.add_link(QStringLiteral("Docs"), QStringLiteral("https://docs.example"),
                                         std::nullopt, std::nullopt);
    ASSERT_EQ(spies.links.count(), 1);
    EXPECT_EQ(change_of(spies.links).kind, Kind::added);
    EXPECT_EQ(change_of(spies.links).ids, std::vector<qint64>{link});

    library.update_link(link, QStringLiteral("Docs 2"), QStringLiteral("https://docs.example"), std::nullopt,
                        std::nullopt);
    ASSERT_EQ(spies.links.count(), 2);
    EXPECT_EQ(change_of(spies.links, 1).kind, Kind::edited);

    library.delete_link(link);
    ASSERT_EQ(spies.links.count(), 3);
    EXPECT_EQ(change_of(spies.links, 2).kind, Kind::deleted);
    ASSERT_EQ(spies.deleted.count(), 1);
    // A delete also sends a signal of its own, whose second argument is the title at that moment:
    // the edited one, not the one the link was added with.
    EXPECT_EQ(spies.deleted.at(0).at(1).toString(), QStringLiteral("Docs 2"));

    const qint64 note = library.add_note(QStringLiteral("Call Sam"), QStringLiteral("Yellow"));
    library.update_note(note, QStringLiteral("Call Sam today"), QStringLiteral("Green"), true);
    library.move_note(note, 300, 200);
    library.delete_note(note);
    ASSERT_EQ(spies.notes.count(), 4);
    // The order of the four calls above; each must send exactly one signal, of its own kind and
    // with the id of the same note.
    const Kind kinds[] = {Kind::added, Kind::edited, Kind::moved, Kind::deleted};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(change_of(spies.notes, i).kind, kinds[i]);
        EXPECT_EQ(change_of(spies.notes, i).ids, std::vector<qint64>{note});
    }
    // Notes never touch the links or the categories.
    EXPECT_EQ(spies.links.count(), 3);
    EXPECT_EQ(spies.categories.count(), 0);
}

TEST_F(LibraryTest, AFailedChangeIsNeitherStoredNorAnnounced)
{
    Spies spies(library);
    const std::string before = dump();
    // Two different refusals: a title that is only a space, and below it a category name that a
    // new library already has.
    EXPECT_ANY_THROW(library.add_link(QStringLiteral(" "), QStringLiteral("https://x.example"), std::nullopt,
                                      std::nullopt));
    EXPECT_ANY_THROW(library.add_category(QStringLiteral("General")));
    EXPECT_EQ(spies.links.count() + spies.categories.count(), 0);
    // A refused change must leave no step behind, or the next undo would take back something that
    // never happened.
    EXPECT_FALSE(library.can_undo());
    EXPECT_EQ(dump(), before);
}

// Each change, undone, gives back every row exactly; redone, gives back the changed rows exactly.
TEST_F(LibraryTest, UndoAndRedoGiveBackTheSameRowsByteForByte)
{
    const qint64 work = category(QStringLiteral("Work"));
    const qint64 kept = library.add_link(QStringLiteral("Wiki"), QStringLiteral("https://wiki.example"), work,
                                         QStringLiteral("images/wiki.png"));
    library.add_link(QStringLiteral("Mail"), QStringLiteral("https://mail.example"), work, std::nullopt);
    const qint64 note = library.add_note(QStringLiteral("Milk"), QStringLiteral("Pink"));

    Bookmark one;
    one.title = QStringLiteral("Imported");
    one.url = QStringLiteral("https://imported.example/");
    one.folder = QStringLiteral("From the browser");
    one.added_secs = 1600000000;
    Bookmark two = one;
    two.url = QStringLiteral("https://second.example/");
    // One bookmark names a folder and the other has none, so the import covers both, and a single
    // undo must take back all of it.
    two.folder = std::nullopt;

    // Each round ends with an undo, so every case starts from the same rows. That is why work,
    // kept and note can be used again after a case that deleted them; a new case must be undoable
    // in one step too.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"add link",
         [&] { library.add_link(QStringLiteral("New"), QStringLiteral("new.example"), work, std::nullopt); }},
        {"edit link",
         [&] {
             library.update_link(kept, QStringLiteral("Wiki!"), QStringLiteral("https://wiki.example/x"),
                                 std::nullopt, std::nullopt);
         }},
        {"delete link", [&] { library.delete_link(kept); }},
        {"add category", [&] { library.add_category(QStringLiteral("Later")); }},
        {"delete category", [&] { library.delete_category(work); }},
        {"add note", [&] { library.add_note(QStringLiteral("New"), QStringLiteral("Blue")); }},
        {"edit note",
         [&] { library.update_note(note, QStringLiteral("Oat milk"), QStringLiteral("Pink"), false); }},
        {"pin note",
         [&] { library.update_note(note, QStringLiteral("Milk"), QStringLiteral("Pink"), true); }},
        {"recolour note",
         [&] { library.update_note(note, QStringLiteral("Milk"), QStringLiteral("Green"), false); }},
        {"move note", [&] { library.move_note(note, 512, 300); }},
        {"delete note", [&] { library.delete_note(note); }},
        {"import",
         [&] {
             library.import_bookmarks({one, two});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = dump();
        c.change();
        const std::string after = dump();
        // A change that altered nothing would make the comparisons after undo and redo
        // meaningless.
        ASSERT_NE(after, before);
        ASSERT_TRUE(library.can_undo());
        ASSERT_TRUE(library.undo());
        EXPECT_EQ(dump(), before);
        ASSERT_TRUE(library.redo());
        // The dump holds the ids and every other column, so redo has to bring back the very same
        // row, not a new one with the same text.
        EXPECT_EQ(dump(), after);
        // Undoing a second time shows that redo left a step that can be taken back again.
        ASSERT_TRUE(library.undo());
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(library.can_redo());
    }
}

TEST_F(LibraryTest, UndoOfACategoryDeleteGivesItsLinksTheirCategoryBackAndSaysWhatItRestored)
{
    const qint64 work = category(QStringLiteral("Work"));
    const qint64 a =
        library.add_link(QStringLiteral("A"), QStringLiteral("https://a.example"), work, std::nullopt);
    library.delete_category(work);
    // Deleting a category keeps its links and only leaves them without a category.
    EXPECT_FALSE(library.db().get_link(a)->category_id.has_value());

    // Created after the delete, so the counts below belong to the undo alone.
    Spies spies(library);
    ASSERT_TRUE(library.undo());
    EXPECT_EQ(library.db().get_link(a)->category_id, work);
    EXPECT_EQ(library.db().get_link(a)->category_name, QStringLiteral("Work"));
    ASSERT_EQ(spies.categories.count(), 1);
    EXPECT_EQ(change_of(spies.categories).kind, Kind::restored);
    ASSERT_EQ(spies.links.count(), 1);
    // The link was never deleted, but its category came back, so it has to be announced as well
    // for views of links to follow.
    EXPECT_EQ(change_of(spies.links).ids, std::vector<qint64>{a});
}

TEST_F(LibraryTest, HistoryKeepsTheLastHundredStepsAndANewChangeEndsRedo)
{
    // Five more than the history holds: the oldest five steps fall out, so 100 undos succeed and
    // the first five notes stay.
    for (int i = 0; i < 105; ++i) {
        library.add_note(QString::number(i), QStringLiteral("Yellow"));
    }
    int undone = 0;
    // undo() returns false once no step is left, which ends the loop.
    while (library.undo()) {
        ++undone;
    }
    EXPECT_EQ(undone, static_cast<int>(LibraryHistory::MAX_STEPS));
    EXPECT_EQ(library.db().list_notes().size(), 5u);

    // One of the 100 undone steps is redone, which leaves 99 waiting. The new note must drop them
    // all, since they were recorded for a state that no longer follows.
    ASSERT_TRUE(library.redo());
    library.add_note(QStringLiteral("new"), QStringLiteral("Blue"));
    EXPECT_FALSE(library.can_redo());
    EXPECT_FALSE(library.redo());
}

TEST_F(LibraryTest, AFailedUndoKeepsItsStep)
{
    const qint64 id = library.add_link(QStringLiteral("A"), QStringLiteral("https://a.example"), std::nullopt,
                                       std::nullopt);
    library.delete_link(id);
    // A failure (the file closed) keeps the step, so it can be tried again.
    library.close();
    // The error reaches the caller as an exception; false is the answer for an empty history.
    EXPECT_ANY_THROW(library.undo());
    EXPECT_TRUE(library.can_undo());
}

TEST_F(LibraryTest, AWriteByAnotherConnectionIsAnnouncedAsAReload)
{
    Spies spies(library);
    // With no write from outside, a check announces nothing.
    library.check_outside_changes();
    EXPECT_EQ(spies.links.count(), 0);
    {
        // Writes through a second connection, around the library, so no signal comes from the call
        // itself. The connection closes at the end of the block, before the wait.
        Database other(path());
        other.add_link(QStringLiteral("From the command line"), QStringLiteral("https://cli.example"),
                       std::nullopt, std::nullopt);
    }
    // The library looks by itself, a few times a second.
    ASSERT_TRUE(wait_until([&] { return spies.links.count() > 0; }, 3000));
    EXPECT_EQ(change_of(spies.links).kind, Kind::reloaded);
    // Only a link was written, yet notes and categories are announced too: a reload covers all
    // three kinds.
    EXPECT_EQ(spies.notes.count(), 1);
    EXPECT_EQ(spies.categories.count(), 1);
    // Its own writes are not taken for another's.
    spies.clear();
    // A note is added but the links are counted: add_note sends notes_changed by itself, so only a
    // mistaken reload could raise the links signal.
    library.add_note(QStringLiteral("mine"), QStringLiteral("Yellow"));
    // Called directly, so the answer does not hang on when the library next looks by itself.
    library.check_outside_changes();
    EXPECT_EQ(spies.links.count(), 0);
}

}  // namespace
}  // namespace pellio::testing

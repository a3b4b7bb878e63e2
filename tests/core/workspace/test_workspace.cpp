// The core services of a data folder as the window and the command line share them: the backup
// before an import, the import on its own thread and connection, announced once and taken back as
// one step, its stop and its failure, and the end of the workspace in the middle of one.
#include "support/test_env.h"

#include "pellio/core/foundation/paths.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/workspace/workspace.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <memory>

using namespace pellio;
using namespace pellio::testing;

namespace {

// Each test drives a real Workspace on the folder that data_dir() names. The helpers write the
// input file, count the copies left on disk and record which callbacks came, so a test can also
// prove that a callback did not come.
class WorkspaceTest : public ::testing::Test {
protected:
    QString data_dir() const { return app_data_dir(); }

    QString bookmark_file(int count, const QString& name = QStringLiteral("b.html"))
    {
        QByteArray text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Folder</H3>\n<DL><p>\n";
        for (int i = 0; i < count; ++i) {
            text += "<DT><A HREF=\"https://w" + QByteArray::number(i) + ".example/\">W</A>\n";
        }
        text += "</DL><p>\n</DL><p>\n";
        const QString path = QDir(local_app_data()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Counts by file name ending, so other files in the folder don't matter. A missing folder
    // lists as empty and gives 0.
    int import_backups() const
    {
        return static_cast<int>(QDir(QDir(data_dir()).filePath(QStringLiteral("backups")))
                                    .entryList({QStringLiteral("*-import.db")}, QDir::Files)
                                    .size());
    }

    // Heard of one import.
    struct Heard {
        std::vector<qint64> progress;
        std::optional<ImportSummary> summary;
        std::optional<QString> failure;
        // True after either outcome. It stays false for a run that was stopped or whose context is
        // gone, so waiting on it there would only run into the timeout; those tests wait on
        // importing() instead.
        bool ended() const { return summary || failure; }
    };
    // The callbacks hold a reference to heard, so it must outlive every call the import can still
    // make.
    ImportCalls listen(Heard& heard)
    {
        return ImportCalls{[&heard](qint64 done, qint64) { heard.progress.push_back(done); },
                           [&heard](const ImportSummary& s) { heard.summary = s; },
                           [&heard](const QString& text) { heard.failure = text; }};
    }
};

TEST_F(WorkspaceTest, AnImportOffTheThreadIsBackedUpAnnouncedOnceAndTakenBackAsOneStep)
{
    Workspace workspace(data_dir());
    Library& library = workspace.library();
    // This address is also the second link of the generated file, so of its 1000 links 999 are new
    // and 1 is a duplicate.
    library.add_link(QStringLiteral("Known"), QStringLiteral("https://w1.example/"), std::nullopt,
                     std::nullopt);
    // Taken before the import, so that the undo can be shown to remove the categories it added as
    // well as the links.
    const auto categories = library.db().list_categories().size();
    int link_signals = 0;
    int reloads = 0;
    // Connected after add_link, so the signal count covers the import alone.
    QObject::connect(&library, &Library::links_changed, [&](const LibraryChange& change) {
        ++link_signals;
        reloads += change.kind == LibraryChange::Kind::reloaded ? 1 : 0;
    });
    QObject context;
    Heard heard;
    workspace.start_import(bookmark_file(1000), {}, &context, listen(heard));
    EXPECT_TRUE(workspace.importing());
    ASSERT_TRUE(wait_until([&] { return heard.ended(); }, 20000));
    ASSERT_TRUE(heard.summary) << heard.failure.value_or(QString()).toStdString();
    EXPECT_EQ(heard.summary->imported, 999);
    EXPECT_EQ(heard.summary->duplicates, 1);
    EXPECT_FALSE(workspace.importing());
    ASSERT_FALSE(heard.progress.empty());
    // Progress ends at the number of new links, 999, not at the 1000 read from the file.
    EXPECT_EQ(heard.progress.back(), 999);
    EXPECT_EQ(import_backups(), 1);
    // The import's commit is not taken for another program's change afterwards.
    pump(Library::OUTSIDE_CHECK_MS * 2);
    // One signal stands for all 999 links, and it is not of the reloaded kind, which is what an
    // outside change would bring.
    EXPECT_EQ(link_signals, 1);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(library.db().list_links().size(), 1000u);

    ASSERT_TRUE(library.undo());
    // The link left is the one added by hand: the undo takes back the whole import and stops short
    // of the step before it.
    EXPECT_EQ(library.db().list_links().size(), 1u);
    EXPECT_EQ(library.db().list_categories().size(), categories);
    ASSERT_TRUE(library.redo());
    EXPECT_EQ(library.db().list_links().size(), 1000u);
}

TEST_F(WorkspaceTest, AFailureIsSaidAStopOrAGoneContextSaysNothingAndNeitherStores)
{
    Workspace workspace(data_dir());
    const QString notes = QDir(local_app_data()).filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("shopping list\n");
    }
    QObject context;
    Heard failed;
    workspace.start_import(notes, {}, &context, listen(failed));
    ASSERT_TRUE(wait_until([&] { return !workspace.importing(); }, 20000));
    ASSERT_TRUE(failed.failure);
    EXPECT_TRUE(failed.failure->contains(QStringLiteral("not a bookmark file")))
        << failed.failure->toStdString();

    // Large enough that the run should still be going when the cancel below arrives.
    const QString big = bookmark_file(50000);
    Heard stopped;
    const ImportRun run = workspace.start_import(big, {}, &context, listen(stopped));
    run.cancel();
    Heard orphaned;
    auto gone = std::make_unique<QObject>();
    // Started without waiting for the cancelled run to finish; the wait on importing() below has
    // to cover both.
    workspace.start_import(big, {}, gone.get(), listen(orphaned));
    // Destroys the context while its import is pending. The orphaned record itself lives on, so a
    // callback that still came would show up in it.
    gone.reset();
    ASSERT_TRUE(wait_until([&] { return !workspace.importing(); }, 30000));
    EXPECT_FALSE(stopped.ended());
    EXPECT_TRUE(stopped.progress.empty());
    EXPECT_FALSE(orphaned.ended());
    EXPECT_TRUE(workspace.library().db().list_links().empty());

    // The holds are released: another program's change is seen again.
    int reloads = 0;
    QObject::connect(&workspace.library(), &Library::links_changed, [&](const LibraryChange& change) {
        reloads += change.kind == LibraryChange::Kind::reloaded ? 1 : 0;
    });
    // A second connection to the same file plays the other program. Its write bypasses the
    // Library, so a reloaded signal can only come from the Library noticing the change itself.
    Database other(workspace.library().db_path());
    other.add_link(QStringLiteral("Other"), QStringLiteral("https://other.example/"), std::nullopt,
                   std::nullopt);
    EXPECT_TRUE(wait_until([&] { return reloads > 0; }));
}

TEST_F(WorkspaceTest, ClosingInTheMiddleOfALargeImportStoresNothing)
{
    const QString file = bookmark_file(100000);
    QString db_path;
    // The delays aim the close at different moments, from right after the start to well into the
    // work. All rounds share one data folder, so each must leave it empty for the next.
    for (const int after_ms : {0, 50, 200, 600}) {
        SCOPED_TRACE(after_ms);
        auto workspace = std::make_unique<Workspace>(data_dir());
        // Kept outside the workspace because the file is opened again after the workspace is
        // destroyed.
        db_path = workspace->library().db_path();
        QObject context;
        Heard heard;
        workspace->start_import(file, {}, &context, listen(heard));
        pump(after_ms);
        if (heard.ended()) {
            // Too late to stop on this machine; the rest of the cases still stop it midway.
            workspace->library().undo();
            continue;
        }
        workspace->close();
        workspace.reset();
        EXPECT_FALSE(heard.ended());
        // Reads through a fresh connection, so it sees what really reached the file, not what the
        // closed workspace held in memory.
        EXPECT_TRUE(Database(db_path).list_links().empty());
    }
}

TEST_F(WorkspaceTest, TheBackupBeforeAnImportIsWrittenOnceForBothPathsAndItsFailureSaidOnce)
{
    Workspace workspace(data_dir());
    QStringList problems;
    QObject::connect(&workspace, &Workspace::backup_problem,
                     [&](const QString& text) { problems.push_back(text); });
    const QString file = bookmark_file(3);
    EXPECT_EQ(workspace.import_bookmark_file(file).imported, 3);
    EXPECT_EQ(import_backups(), 1);
    // Without this the same three links would count as duplicates in the next import, and imported
    // would not be 3 again.
    ASSERT_TRUE(workspace.library().undo());

    // A file where the backups folder should be: no copy can be made, and the import goes on.
    const QString backups = QDir(data_dir()).filePath(QStringLiteral("backups"));
    // The real folder has to go first, since a file can't be created under a name that a folder
    // holds.
    ASSERT_TRUE(QDir(backups).removeRecursively());
    {
        QFile blocker(backups);
        // Opening for writing creates the empty file, which stays in place after the QFile is
        // closed.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(workspace.import_bookmark_file(file).imported, 3);
    ASSERT_TRUE(workspace.library().undo());
    QObject context;
    Heard heard;
    workspace.start_import(file, {}, &context, listen(heard));
    ASSERT_TRUE(wait_until([&] { return heard.ended(); }, 20000));
    ASSERT_TRUE(heard.summary);
    EXPECT_EQ(heard.summary->imported, 3);
    // Two imports ran with the backup blocked, one direct and one on its own thread, yet the
    // problem is signalled a single time for both.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("No backup was made"))) << problems[0].toStdString();
}

}  // namespace

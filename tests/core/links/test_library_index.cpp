// The session's copy of the library in memory: built off the window's thread, then kept equal to
// a read of the file through every kind of change, updating only the links a change names.
#include "pellio/core/library/library.h"
#include "pellio/core/links/library_index.h"
#include "pellio/core/links/link_query.h"
#include "pellio/core/links/link_search_cache.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <functional>

namespace pellio::testing {
namespace {

// Checks that the copy of the library in memory stays equal to the file behind it. SetUp fills a
// temporary library with 40 links and makes an index on it; a test then calls start(), changes the
// library and calls expect_like_the_file(), which waits for complete() before it compares rows,
// search texts and category order with a new read. Members are destroyed in reverse order, so the
// index goes before the library it was made from, and the folder goes last.
class LibraryIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<Library>(dir.filePath(QStringLiteral("data.db")));
        work = library->add_category(QStringLiteral("Work"));
        zeta = library->add_category(QStringLiteral("zeta"));
        for (int i = 0; i < 40; ++i) {
            // Links 0, 3, 6 and so on get no category, 1, 4, 7 get Work and 2, 5, 8 get zeta: 14,
            // 13 and 13 of the 40.
            const std::optional<qint64> in =
                i % 3 == 0 ? std::nullopt : std::optional(i % 3 == 1 ? work : zeta);
            library->add_link(QStringLiteral("Straße %1").arg(i),
                              QStringLiteral("https://site%1.example/").arg(i % 7), in, std::nullopt);
        }
        index = std::make_unique<LibraryIndex>(*library);
    }

    // Waits for the copy to be complete, then compares it with the file.
    void expect_like_the_file()
    {
        ASSERT_TRUE(wait_until([&] { return index->complete(); }));
        const std::vector<LinkRow> file = library->db().list_links();
        const LibraryIndex::Rows rows = index->rows();
        // Fatal, because the loop below uses one position for both lists.
        ASSERT_EQ(rows->size(), file.size());
        for (std::size_t i = 0; i < file.size(); ++i) {
            const LinkRow& a = (*rows)[i];
            const LinkRow& b = file[i];
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.title, b.title);
            EXPECT_EQ(a.url, b.url);
            EXPECT_EQ(a.image_path, b.image_path);
            EXPECT_EQ(a.created_at, b.created_at);
            EXPECT_EQ(a.category_name, b.category_name);
            // The texts run parallel to the rows: entry i must be the folded text of row i.
            EXPECT_EQ((*index->texts())[i], LinkSearchCache::haystack(b));
        }
        EXPECT_EQ(*index->order(), category_order(file));
    }

    const QString* title_data(qint64 id) const
    {
        for (const LinkRow& row : *index->rows()) {
            if (row.id == id) {
                // The address of the characters serves as the string's identity. QString copies
                // share their buffer, so an equal address means the title was carried over, while
                // a title read again would have a buffer of its own. The pointer is compared and
                // not dereferenced.
                return reinterpret_cast<const QString*>(row.title.constData());
            }
        }
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<Library> library;
    std::unique_ptr<LibraryIndex> index;
    qint64 work = 0;
    qint64 zeta = 0;
};

TEST_F(LibraryIndexTest, NothingBeforeStartThenEveryLinkWithItsTextsAndOrder)
{
    pump(50);
    // The 50 ms above give the index a chance to load by itself; it must wait for start().
    EXPECT_EQ(index->rows(), nullptr);
    index->start();
    expect_like_the_file();
}

TEST_F(LibraryIndexTest, EveryKindOfChangeKeepsItLikeTheFileAndTheOtherLinksAreNotReadAgain)
{
    index->start();
    expect_like_the_file();
    const qint64 first = index->rows()->front().id;
    const qint64 last = index->rows()->back().id;
    qint64 added = 0;
    // The order matters, as each case works on what the one before left: "edit" needs the id that
    // "add" stored, and "undo" brings back the link that "delete" removed.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"add",
         [&] {
             added = library->add_link(QStringLiteral("New σελίδα"), QStringLiteral("https://n.example/"),
                                       work, std::nullopt);
         }},
        {"edit",
         [&] {
             library->update_link(added, QStringLiteral("Edited"), QStringLiteral("https://e.example/"), zeta,
                                  std::nullopt);
         }},
        {"delete", [&] { library->delete_link(first); }},
        {"undo", [&] { library->undo(); }},
        {"redo", [&] { library->redo(); }},
        {"new category", [&] { library->add_category(QStringLiteral("Empty")); }},
        {"delete category", [&] { library->delete_category(work); }},
        {"undo category delete", [&] { library->undo(); }},
        {"reload", [&] { library->announce_reload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the change, since rows() is nullptr right after it and title_data()
        // dereferences it.
        const QString* kept = title_data(last);
        c.change();
        // Behind the library until the update arrives: a reader goes to the file meanwhile.
        if (std::string(c.what) != "new category") {
            EXPECT_EQ(index->rows(), nullptr);
        }
        expect_like_the_file();
        if (std::string(c.what) == "add" || std::string(c.what) == "edit" ||
            std::string(c.what) == "delete") {
            // The link the change did not name is the same string in memory, not one read again.
            EXPECT_EQ(title_data(last), kept);
        }
    }
}

TEST_F(LibraryIndexTest, ChangesDuringAnUpdateAreAllTakenIn)
{
    index->start();
    expect_like_the_file();
    for (int i = 0; i < 30; ++i) {
        library->add_link(QStringLiteral("Burst %1").arg(i), QStringLiteral("https://b%1.example/").arg(i),
                          std::nullopt, std::nullopt);
        // Events run after links 0, 5, 10 and so on, six times in all, so an update can start and
        // then be overtaken by the next additions.
        if (i % 5 == 0) {
            pump(1);
        }
    }
    expect_like_the_file();
    // 40 links from SetUp and 30 from the burst.
    EXPECT_EQ(index->rows()->size(), 70u);
}

}  // namespace
}  // namespace pellio::testing

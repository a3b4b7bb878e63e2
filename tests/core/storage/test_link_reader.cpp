// The links read a batch at a time for the links page, on real SQLite files: the same rows in the
// same order as list_links, a snapshot that writes between batches do not disturb, and the category
// sort made from keys collected while reading.
#include "pellio/core/links/link_filter.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/link_reader.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <vector>

namespace pellio {
namespace {

class LinkReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("data.db")));
        db->add_category(QStringLiteral("Work"));
        db->add_category(QStringLiteral("work"));
        db->add_category(QStringLiteral("Ärger"));
        const std::vector<CategoryRow> categories = db->list_categories();
        // Titles with letters whose lower case is longer or sorts apart from their upper case.
        const QString titles[] = {
            QStringLiteral("b"),       QStringLiteral("A"),     QStringLiteral("İstanbul"),
            QStringLiteral("same"),    QStringLiteral("ÉCOLE"), QStringLiteral("same"),
            QStringLiteral("Σίσυφος"), QStringLiteral("zed"),   QStringLiteral("\U0001F600 x")};
        int i = 0;
        for (const QString& title : titles) {
            std::optional<qint64> category;
            if (i % 4 != 0) {
                category = categories[static_cast<std::size_t>(i) % categories.size()].id;
            }
            db->add_link(
                title, QStringLiteral("https://%1.example/").arg(i), category,
                i % 3 == 0 ? std::optional<QString>(QStringLiteral("images/%1.png").arg(i)) : std::nullopt);
            ++i;
        }
    }

    static std::vector<LinkRow> read_all(LinkReader& reader, int batch)
    {
        std::vector<LinkRow> rows;
        while (reader.read(rows, batch)) {
        }
        return rows;
    }

    static void expect_same(const std::vector<LinkRow>& a, const std::vector<LinkRow>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a[i].id, b[i].id);
            EXPECT_EQ(a[i].title, b[i].title);
            EXPECT_EQ(a[i].url, b[i].url);
            EXPECT_EQ(a[i].image_path, b[i].image_path);
            EXPECT_EQ(a[i].created_at, b[i].created_at);
            EXPECT_EQ(a[i].category_name, b[i].category_name);
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(LinkReaderTest, ReadsWhatListLinksReadsInAnyBatchSize)
{
    const std::vector<LinkRow> expected = db->list_links();
    ASSERT_EQ(expected.size(), 9u);
    for (const int batch : {1, 2, 4, 9, 64}) {
        SCOPED_TRACE(batch);
        LinkReader reader(*db);
        EXPECT_FALSE(reader.done());
        expect_same(read_all(reader, batch), expected);
        EXPECT_TRUE(reader.done());
        EXPECT_EQ(reader.count(), 9);
        std::vector<LinkRow> more;
        EXPECT_FALSE(reader.read(more, 10));
        EXPECT_TRUE(more.empty());
    }
}

TEST_F(LinkReaderTest, WritesBetweenBatchesGoThroughAndTheReadKeepsItsSnapshot)
{
    LinkReader reader(*db);
    std::vector<LinkRow> rows;
    ASSERT_TRUE(reader.read(rows, 2));
    // The database's own connection writes while the reader is half way.
    db->add_link(QStringLiteral("new"), QStringLiteral("https://new.example/"), std::nullopt, std::nullopt);
    db->delete_link(rows[1].id);
    db->delete_link(db->list_links().back().id);
    while (reader.read(rows, 3)) {
    }
    EXPECT_EQ(rows.size(), 9u);
    EXPECT_NE(rows.front().title, QStringLiteral("new"));

    LinkReader next(*db);
    expect_same(read_all(next, 5), db->list_links());
}

TEST_F(LinkReaderTest, EmptyLibraryAndClosedDatabase)
{
    for (const LinkRow& r : db->list_links()) {
        db->delete_link(r.id);
    }
    LinkReader reader(*db);
    std::vector<LinkRow> rows;
    EXPECT_FALSE(reader.read(rows, 10));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(reader.count(), 0);

    db->close();
    EXPECT_THROW(LinkReader closed(*db), std::runtime_error);
}

TEST_F(LinkReaderTest, KeysMadeWhileReadingSortLikeTheWholeSort)
{
    std::vector<LinkRow> expected = db->list_links();
    sort_by_category(expected);
    LinkReader reader(*db);
    std::vector<LinkRow> rows;
    CategorySortKeys keys;
    std::vector<LinkRow> batch;
    while (!reader.done()) {
        batch.clear();
        reader.read(batch, 2);
        for (LinkRow& r : batch) {
            keys.add(r);
            rows.push_back(std::move(r));
        }
    }
    keys.sort(rows);
    expect_same(rows, expected);
    // Links without a category first; the two "same" links of one category keep newest first.
    EXPECT_FALSE(rows.front().category_name.has_value());

    // Keys that do not belong to the rows are made again rather than misapplied.
    CategorySortKeys stray;
    stray.add(rows.front());
    std::vector<LinkRow> shuffled(rows.rbegin(), rows.rend());
    stray.sort(shuffled);
    std::vector<LinkRow> resorted(rows.rbegin(), rows.rend());
    sort_by_category(resorted);
    expect_same(shuffled, resorted);
}

}  // namespace
}  // namespace pellio

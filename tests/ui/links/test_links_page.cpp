// The links page on the real main window and a fresh database: header, render, both views and the
// link actions.
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/links/link_query.h"
#include "pellio/core/links/link_search_cache.h"
#include "pellio/core/storage/db.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/links/link_canvas.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/segmented_button.h"
#include "pellio/ui/style/theme.h"
#include "support/app_access.h"
#include "support/link_dialog_access.h"
#include "support/links_page_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace pellio {

namespace testing {
namespace {

// Tests the links page inside a real App, from changes in the library or the header controls to
// the drawn cells and rows. Writes go through library(), so the page hears of them; hook() records
// each drawn chunk and settle() runs the loop until no more arrive. After render() a test reads
// the model through shown() or the widgets through canvas(). Opened addresses, questions and
// errors are recorded by scripted(), and an answer to a question must be queued before the action
// that asks it. Tests that look at a render in progress call page()->render() directly, since only
// its first chunk is drawn before it returns.
const QString INVITE_EN = QStringLiteral("No links yet. Click '+ Add Link' to create one.");
const QString INVITE_AR = QStringLiteral("لا توجد روابط بعد. انقر + لإضافة رابط");
const QString NOT_FOUND_EN = QStringLiteral("No links found.");
const QString NOT_FOUND_AR = QStringLiteral("لم يتم العثور على روابط");

// One chunk_drawn signal: the token of the render that drew it and the half-open range of indexes
// it drew. Links 0 to 7 arrive as start 0, end 8.
struct Chunk {
    QString token;
    int start;
    int end;
};

class LinksPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        // Connected before settle(), which can only notice chunks that reach the list.
        hook(page());
        settle();
        // Drops the chunks of the start-up render, so that a test sees only its own.
        chunks.clear();
    }

    void TearDown() override
    {
        // The pointer is guarded: if the window is already gone this deletes null, which does
        // nothing.
        delete app.data();
        pump(5);
    }

    void hook(LinksPage* p)
    {
        // The page is also the context object, so the connection ends with it.
        QObject::connect(p, &LinksPage::chunk_drawn, p, [this](const QString& token, int start, int end) {
            chunks.push_back({token, start, end});
        });
    }

    LinksPage* page() { return AppTestAccess::links_page(app); }
    // Reads; the tests write through the library, as the program does, so the page hears of it.
    Database* db() { return &app->session()->library().db(); }
    Library& library() { return app->session()->library(); }

    qint64 category(const QString& name) { return library().add_category(name); }

    // Unless a test passes an address, all its links share one, so such tests tell them apart by
    // title alone. Links are listed newest first by default, so the last one added gets index 0.
    qint64 add(const QString& title, const QString& url = QStringLiteral("https://example.com/"),
               std::optional<qint64> category_id = std::nullopt, std::optional<QString> image = std::nullopt)
    {
        return library().add_link(title, url, category_id, image);
    }

    // A real picture in the image folder, as the store names them.
    QString picture()
    {
        // The link stores the path relative to the data folder, while the file is written to the
        // full path. The random name keeps pictures of one test from overwriting each other.
        QString rel = QStringLiteral("images/") + QUuid::createUuid().toString(QUuid::Id128) + ".png";
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(QDir(AppTestAccess::data_dir(app)).filePath(rel)));
        return rel;
    }

    // Runs the loop until no chunk has arrived for a while.
    void settle()
    {
        // The loop runs at least one round of 40 ms and ends after the first round that brings no
        // chunk. A render that is delayed for longer, such as the one after typing in the search
        // box, can slip past it; tests of such delays use wait_until.
        std::size_t seen = 0;
        do {
            seen = chunks.size();
            pump(40);
        } while (chunks.size() != seen);
    }

    void render()
    {
        page()->render();
        settle();
    }

    // The titles the view can show, in order.
    QStringList shown()
    {
        // Read from the model and not from the widgets, so links out of sight, which have no
        // widget, are included.
        QStringList titles;
        const LinkListModel* m = page()->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            titles << m->data(m->index(i), Qt::DisplayRole).toString();
        }
        return titles;
    }

    LinkCanvas* canvas() { return page()->canvas(); }

    QString message()
    {
        // A label that exists but is hidden counts as no message, so a text left from an earlier
        // render cannot satisfy a test.
        QLabel* label = page()->canvas()->message();
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }

    QPointer<App> app;
    std::vector<Chunk> chunks;
};

TEST_F(LinksPageTest, ShownAtStartWithItsHeaderInOrder)
{
    EXPECT_EQ(AppTestAccess::active_page(app), page());
    EXPECT_TRUE(page()->isVisible());
    EXPECT_EQ(message(), INVITE_EN);

    LinksPage* p = page();
    EXPECT_EQ(LinksPageTestAccess::header_label(p)->text(), "Link Library");
    EXPECT_EQ(LinksPageTestAccess::btn_add_link(p)->text(), "+ Add Link");
    EXPECT_EQ(LinksPageTestAccess::search_entry(p)->placeholderText(), "Search links...");
    EXPECT_EQ(p->view_mode(), ViewMode::desktop);
    EXPECT_EQ(LinksPageTestAccess::toggle(p)->value(), "Desktop");
    EXPECT_EQ(p->sort_var(), "Newest");
    EXPECT_EQ(p->cat_filter_var(), "All");
    EXPECT_EQ(LinksPageTestAccess::search_entry(p)->width(), 240);
    EXPECT_EQ(LinksPageTestAccess::btn_add_link(p)->width(), 140);
    EXPECT_EQ(LinksPageTestAccess::sort_opt(p)->width(), 140);
    EXPECT_EQ(LinksPageTestAccess::cat_filter_opt(p)->width(), 160);
    // Tests also find these widgets by object name, so renaming one breaks those look-ups even if
    // the page looks the same.
    for (const char* name : {"header_label", "btn_add_link", "search_entry", "toggle", "sort_opt",
                             "cat_filter_opt", "container", "scroll"}) {
        EXPECT_NE(p->findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    }
    // In a window wide enough for one header row it reads left to right: filter, sort, view
    // switch, search, add; all right of the title. (Narrower windows wrap it, tested elsewhere.)
    app->resize(1600, 1000);
    settle();
    // Positions are mapped to the page because a plain x() is relative to each widget's own parent
    // and could not be compared.
    const auto x = [p](QWidget* w) { return w->mapTo(p, QPoint(0, 0)).x(); };
    EXPECT_LT(x(LinksPageTestAccess::header_label(p)), x(LinksPageTestAccess::cat_filter_opt(p)));
    EXPECT_LT(x(LinksPageTestAccess::cat_filter_opt(p)), x(LinksPageTestAccess::sort_opt(p)));
    EXPECT_LT(x(LinksPageTestAccess::sort_opt(p)), x(LinksPageTestAccess::toggle(p)));
    EXPECT_LT(x(LinksPageTestAccess::toggle(p)), x(LinksPageTestAccess::search_entry(p)));
    EXPECT_LT(x(LinksPageTestAccess::search_entry(p)), x(LinksPageTestAccess::btn_add_link(p)));
    EXPECT_EQ(LinksPageTestAccess::container(p)->fill(), THEME.color(ColorRole::panel));
    EXPECT_EQ(LinksPageTestAccess::container(p)->radius(), 18);
}

TEST_F(LinksPageTest, EmptyStatesInBothLanguages)
{
    struct Case {
        const char* lang;
        bool library_empty;
        const char* search;
        const char* filter;
        QString expected;
    };
    // The invitation needs an empty library, a search that is empty after trimming, and the filter
    // "All". A search for "x" in an empty library already gives the "not found" text, and so does
    // a category without links in a library that has some.
    const Case cases[] = {
        {"en", true, "", "All", INVITE_EN},       {"en", true, "   ", "All", INVITE_EN},
        {"en", true, "x", "All", NOT_FOUND_EN},   {"en", false, "zzz", "All", NOT_FOUND_EN},
        {"en", false, "", "Empty", NOT_FOUND_EN}, {"ar", true, "", "All", INVITE_AR},
        {"ar", true, "x", "All", NOT_FOUND_AR},   {"ar", false, "zzz", "All", NOT_FOUND_AR},
    };
    category(QStringLiteral("Empty"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " search '" + c.search + "' filter " + c.filter);
        // Each case starts without links, whatever the case before it added.
        for (const LinkRow& r : db()->list_links()) {
            library().delete_link(r.id);
        }
        if (!c.library_empty) {
            add(QStringLiteral("Something"));
        }
        set_lang(QString::fromUtf8(c.lang));
        LinksPageTestAccess::search_entry(page())->setText(QString::fromUtf8(c.search));
        // The filter must list "Empty" before it can be chosen: a combo box that cannot be edited
        // ignores setCurrentText for a text it does not contain.
        page()->refresh_category_filter();
        LinksPageTestAccess::cat_filter_opt(page())->setCurrentText(QString::fromUtf8(c.filter));
        render();
        EXPECT_EQ(message(), c.expected);
        EXPECT_TRUE(shown().isEmpty());
    }
}

TEST_F(LinksPageTest, SearchTrimsAndFoldsOverTitlesAndStoredUrls)
{
    add("my github page", "https://a.example/");
    add("Other", "https://GitHub.com/x");
    add("Straße", "http://b.example/");
    add("STRASSE 2", "http://c.example/");
    add("Plain", "http://plain.example/");
    struct Case {
        const char* text;
        QStringList expected;
    };
    // The search is trimmed and folded, then looked for in the title and the address. "  GitHub "
    // finds one link by its title and "Other" by its address, the newer one first. Folding turns ß
    // into ss, so "STRASSE" and "straße" find the same two links. "https" leaves out the three
    // links stored with http, and a lone blank counts as no search.
    const Case cases[] = {
        {"  GitHub ", {"Other", "my github page"}},
        {"STRASSE", {"STRASSE 2", "Straße"}},
        {"straße", {"STRASSE 2", "Straße"}},
        {"https", {"Other", "my github page"}},
        {" ", {"Plain", "STRASSE 2", "Straße", "Other", "my github page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LinksPageTestAccess::search_entry(page())->setText(QString::fromUtf8(c.text));
        render();
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(LinksPageTest, CategorySortPutsUncategorisedFirstAndKeepsTiesNewestFirst)
{
    const qint64 work = category("Work");
    const qint64 alpha = category("alpha");
    add("b", "https://1.example/", work);
    add("A", "https://2.example/", work);
    add("zed");
    add("same", "https://old.example/", alpha);
    add("same", "https://new.example/", alpha);
    LinksPageTestAccess::sort_opt(page())->setCurrentText("Category");
    LinksPageTestAccess::toggle(page())->set_value("List");
    render();
    // "zed" has no category and comes first. "alpha" stands before "Work" although a capital W
    // precedes a small a in code order, so case is ignored for categories.
    EXPECT_EQ(shown(), QStringList({"zed", "same", "same", "A", "b"}));
    const LinkListModel* m = page()->model();
    ASSERT_EQ(m->rowCount(), 5);
    // Both links are titled "same"; only the address at the end of the meta line tells them apart,
    // and the newer one must come first.
    EXPECT_TRUE(m->data(m->index(1), LinkListModel::MetaRole).toString().endsWith("https://new.example/"));
    EXPECT_TRUE(m->data(m->index(2), LinkListModel::MetaRole).toString().endsWith("https://old.example/"));
    // The widget drawn for an index must show the same link as the model at that index.
    EXPECT_TRUE(canvas()->row(1)->meta().endsWith("https://new.example/"));
}

TEST_F(LinksPageTest, CategoryFilterWithAwkwardNamesAndAfterDeletion)
{
    // These names test the filter's edges: two differ only in case, and two are spelled like the
    // filter's own entries "All" and "Uncategorized".
    const qint64 work_upper = category("Work");
    const qint64 work_lower = category("work");
    const qint64 uncategorized = category("Uncategorized");
    category("All");
    add("in Work", "https://w.example/", work_upper);
    add("in work", "https://w2.example/", work_lower);
    add("in Uncategorized", "https://u.example/", uncategorized);
    add("nowhere");
    render();

    QStringList choices;
    for (int i = 0; i < LinksPageTestAccess::cat_filter_opt(page())->count(); ++i) {
        choices << LinksPageTestAccess::cat_filter_opt(page())->itemText(i);
    }
    // A category named like a fixed entry must not add a second one, since the two could not be
    // told apart in the list.
    EXPECT_EQ(choices.count("All"), 1);
    EXPECT_EQ(choices.count("Uncategorized"), 1);
    EXPECT_EQ(choices.mid(0, 2), QStringList({"All", "Uncategorized"}));
    EXPECT_TRUE(choices.contains("Work") && choices.contains("work"));

    struct Case {
        const char* filter;
        QStringList expected;
    };
    // "Uncategorized" means links without a category, so it shows "nowhere" and not the link in
    // the category of that name, which appears only under "All". "Work" and "work" each show their
    // own link.
    const Case cases[] = {
        {"Uncategorized", {"nowhere"}},
        {"Work", {"in Work"}},
        {"work", {"in work"}},
        {"All", {"nowhere", "in Uncategorized", "in work", "in Work"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        LinksPageTestAccess::cat_filter_opt(page())->setCurrentText(QString::fromUtf8(c.filter));
        const int before = page()->render_count();
        // Setting the text from code does not emit activated, which Qt keeps for a user's choice,
        // so the test emits it. The count is read right after, so the render must start within the
        // signal.
        emit LinksPageTestAccess::cat_filter_opt(page())->activated(
            LinksPageTestAccess::cat_filter_opt(page())->currentIndex());
        EXPECT_EQ(page()->render_count(), before + 1);
        settle();
        EXPECT_EQ(shown(), c.expected);
    }

    LinksPageTestAccess::cat_filter_opt(page())->setCurrentText("work");
    // Deleting the chosen category must bring the filter back to "All". Its link stays in the
    // library, which is why four are shown afterwards.
    library().delete_category(work_lower);
    render();
    EXPECT_EQ(page()->cat_filter_var(), "All");
    EXPECT_EQ(shown().size(), 4);
}

TEST_F(LinksPageTest, DesktopDrawsInChunksOfEightOnLinesOfSix)
{
    for (int i = 0; i < 25; ++i) {
        add(QStringLiteral("Link %1").arg(i), QStringLiteral("https://%1.example/").arg(i));
    }
    settle();
    // Each add can make the page draw, so those chunks are dropped before the one render that is
    // counted here.
    chunks.clear();
    page()->render();
    // The first chunk is drawn before render returns.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(canvas()->count(), 8);
    settle();
    ASSERT_EQ(chunks.size(), 4u);
    // 25 links in chunks of eight are three full chunks and one with a single link.
    const std::pair<int, int> expected[] = {{0, 8}, {8, 16}, {16, 24}, {24, 25}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chunks[i].start, expected[i].first);
        EXPECT_EQ(chunks[i].end, expected[i].second);
    }

    ASSERT_EQ(canvas()->count(), 25);
    std::vector<QRect> chunked;
    // Counts the cells at each y. The map is sorted by y, so the counts come out from the top line
    // to the bottom one.
    std::map<int, int> per_line;
    for (int i = 0; i < 25; ++i) {
        chunked.push_back(canvas()->item_rect(i));
        ++per_line[chunked.back().y()];
        // Newest first: index 0 shows "Link 24" and index 24 shows "Link 0".
        EXPECT_EQ(shown()[i], QStringLiteral("Link %1").arg(24 - i));
        // The cell painted for the index stands where the view placed it.
        ASSERT_NE(canvas()->cell(i), nullptr) << "cell " << i;
        EXPECT_EQ(canvas()->cell(i)->geometry(), chunked.back());
        EXPECT_EQ(canvas()->cell(i)->title(), QStringLiteral("Link %1").arg(24 - i));
        if (i >= 6) {
            // Index i - 6 is the cell straight above, so it must share the column and lie higher.
            EXPECT_EQ(chunked[i].x(), chunked[i - 6].x()) << "column of cell " << i;
            EXPECT_GT(chunked[i].y(), chunked[i - 6].y());
        }
    }
    std::vector<int> counts;
    counts.reserve(per_line.size());
    for (const auto& [y, n] : per_line) {
        counts.push_back(n);
    }
    // 25 cells in six columns make four full lines and one cell on the fifth.
    EXPECT_EQ(counts, (std::vector<int>{6, 6, 6, 6, 1}));

    // The same rows drawn in one go stand at the same places.
    auto rows = std::make_shared<const std::vector<LinkRow>>(db()->list_links());
    // A new token makes any earlier render stale, and passing the same token marks the call below
    // as the current one.
    const QString at_once = LinksPageTestAccess::renew_token(page());
    // Starting at 0 with 25 covers every row in a single call, so nothing is left for the event
    // loop.
    page()->_render_desktop_async(rows, at_once, 0, 25);
    ASSERT_EQ(canvas()->count(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(canvas()->item_rect(i), chunked[static_cast<std::size_t>(i)]) << "cell " << i;
        EXPECT_EQ(canvas()->cell(i)->geometry(), chunked[static_cast<std::size_t>(i)]) << "cell " << i;
    }

    // A wider window moves the cells into its six wider columns, lines unchanged.
    const int narrow = canvas()->width();
    // A maximised window would not keep the new size, so it is put back to its normal state first.
    app->setWindowState(Qt::WindowNoState);
    app->resize(app->width() + 300, app->height());
    // The canvas gets its width from the layout some time after the window is resized.
    ASSERT_TRUE(wait_until([&] { return canvas()->width() > narrow; }));
    const double column = canvas()->width() / 6.0;
    for (int i = 0; i < 25; ++i) {
        const QRect r = canvas()->item_rect(i);
        EXPECT_EQ(canvas()->cell(i)->geometry(), r);
        EXPECT_EQ(r.y(), chunked[static_cast<std::size_t>(i)].y());
        // Each cell is centred in its column. On a canvas 1200 wide a column is 200, and cell 8,
        // in column 2, has its centre at 500. One pixel of tolerance covers the rounding to whole
        // pixels.
        EXPECT_NEAR(r.x() + r.width() / 2.0, (static_cast<double>(i % 6) + 0.5) * column, 1.0)
            << "cell " << i;
    }
}

TEST_F(LinksPageTest, NewerRenderSupersedesALongOne)
{
    // 60 links take several chunks, so the first render is still under way when the second one
    // starts.
    for (int i = 0; i < 60; ++i) {
        add(QStringLiteral("item %1").arg(i));
    }
    for (const char* view : {"Desktop", "List"}) {
        SCOPED_TRACE(view);
        // The pass before left " ITEM 1" in the box; without clearing it, the old render would
        // have only eleven links to draw.
        LinksPageTestAccess::search_entry(page())->clear();
        LinksPageTestAccess::toggle(page())->set_value(QString::fromUtf8(view));
        chunks.clear();
        page()->render();
        // The token has to be copied now, because the next render replaces it.
        const QString old_token = *page()->_render_token();
        pump(3);  // a chunk or two more of the old render
        LinksPageTestAccess::search_entry(page())->setText(" ITEM 1");
        page()->render();
        const QString new_token = *page()->_render_token();
        settle();
        // Chunks of the old render may come before the first new one but not after it, or old
        // links would be drawn into the new view.
        bool newer_started = false;
        for (const Chunk& c : chunks) {
            newer_started = newer_started || c.token == new_token;
            EXPECT_FALSE(newer_started && c.token == old_token) << "old chunk at " << c.start;
        }
        // "item 1" and "item 10".."item 19", newest first.
        QStringList expected;
        for (int i = 19; i >= 10; --i) {
            expected << QStringLiteral("item %1").arg(i);
        }
        expected << "item 1";
        EXPECT_EQ(shown(), expected);
    }
}

TEST_F(LinksPageTest, PlaceholderTileTakesClicksExceptOnItsSymbol)
{
    const QString gone = picture();
    // The link keeps its image path but the file is gone, so the cell must fall back to the
    // placeholder as if there were no picture.
    ASSERT_TRUE(QFile::remove(QDir(AppTestAccess::data_dir(app)).filePath(gone)));
    add("with picture", "https://pic.example/", std::nullopt, picture());
    add("picture removed", "https://gone.example/", std::nullopt, gone);
    add("no picture", "https://none.example/");
    render();
    ASSERT_EQ(canvas()->count(), 3);
    const LinkCell* cells[] = {canvas()->cell(0), canvas()->cell(1), canvas()->cell(2)};
    ASSERT_TRUE(cells[0] && cells[1] && cells[2]);
    // Newest first.
    EXPECT_FALSE(cells[0]->has_thumbnail());
    EXPECT_FALSE(cells[1]->has_thumbnail());
    EXPECT_TRUE(cells[2]->has_thumbnail());
    // A cell with a picture has no symbol, so its whole icon takes clicks, as the click on its
    // centre below shows.
    EXPECT_TRUE(cells[2]->symbol_rect().isEmpty());

    LinkCell* tile = canvas()->cell(0);
    // The symbol in the middle of the placeholder is the one spot that opens nothing.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->symbol_rect().center());
    EXPECT_TRUE(scripted().calls_of("open_url").empty());
    // Three pixels in from the corner is inside the tile but clear of the symbol.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->icon_rect().topLeft() + QPoint(3, 3));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->caption_rect().center());
    QTest::mouseClick(canvas()->cell(2), Qt::LeftButton, {}, cells[2]->icon_rect().center());
    QTest::mouseClick(canvas()->cell(1), Qt::LeftButton, {}, cells[1]->icon_rect().topLeft() + QPoint(3, 3));
    const auto opened = scripted().calls_of("open_url");
    // Five clicks were made and four opened a link; the recorded addresses follow the order of the
    // clicks.
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0].text, "https://none.example/");
    EXPECT_EQ(opened[1].text, "https://none.example/");
    EXPECT_EQ(opened[2].text, "https://pic.example/");
    EXPECT_EQ(opened[3].text, "https://gone.example/");
    EXPECT_EQ(tile->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tile->accessibleName(), "no picture");
}

TEST_F(LinksPageTest, PopupMenuFollowsTheLanguageAndIsNotOfferedOnTheSymbol)
{
    add("only", "https://only.example/");
    struct Case {
        const char* lang;
        QStringList items;
    };
    const Case cases[] = {{"en", {"Open", "Edit", "", "Delete"}}, {"ar", {"فتح", "تعديل", "", "حذف"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        set_lang(QString::fromUtf8(c.lang));
        render();
        // Fetched again after each render, which may hand the cell's widget to another link or
        // replace it.
        LinkCell* cell = canvas()->cell(0);
        ASSERT_NE(cell, nullptr);
        QStringList seen;
        // The menu runs an event loop of its own, so sendEvent below returns only once it is
        // closed. The timer is therefore started beforehand; it reads the open menu and then
        // closes it.
        QTimer::singleShot(50, [&seen] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions()) {
                    // A separator is noted as an empty text, which is what the "" in the expected
                    // items stands for.
                    seen << (a->isSeparator() ? QString() : a->text());
                }
                menu->close();
            }
        });
        const QPoint at = cell->caption_rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, cell->mapToGlobal(at));
        QApplication::sendEvent(cell, &event);
        EXPECT_EQ(seen, c.items);

        seen.clear();
        const QPoint symbol = cell->symbol_rect().center();
        QContextMenuEvent on_symbol(QContextMenuEvent::Mouse, symbol, cell->mapToGlobal(symbol));
        QApplication::sendEvent(cell, &on_symbol);
        pump(80);
        EXPECT_TRUE(seen.isEmpty());
    }
}

TEST_F(LinksPageTest, MenuActionsOpenEditAndDelete)
{
    const qint64 id = add("only", "https://only.example/");
    render();
    // The menu is built but not shown, and its actions are triggered by position: 0 is Open, 1
    // Edit, 2 the separator and 3 Delete.
    QMenu* menu = page()->_build_link_menu(id);
    menu->actions().at(0)->trigger();
    pump(10);
    ASSERT_EQ(scripted().calls_of("open_url").size(), 1u);
    EXPECT_EQ(scripted().calls_of("open_url")[0].text, "https://only.example/");

    // The question is asked while the action runs, so the answer has to be waiting already.
    scripted().yes_no_answers.push_back(true);
    menu->actions().at(3)->trigger();
    settle();
    EXPECT_TRUE(db()->list_links().empty());
    EXPECT_EQ(message(), INVITE_EN);

    // The link is gone: opening does nothing, editing reports it.
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    pump(10);
    // Still the one call from before the deletion: the menu holds only the link's id, and that id
    // no longer leads to an address.
    EXPECT_EQ(scripted().calls_of("open_url").size(), 1u);
    const auto errors = scripted().calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_EQ(errors[0].text, "Link not found");
    delete menu;
}

TEST_F(LinksPageTest, ListRowsShowMetaLineAndActOnTheirLink)
{
    const qint64 work = category("Work");
    add("categorised", "https://work.example/", work);
    const qint64 loose = add("loose", "https://loose.example/");
    LinksPageTestAccess::toggle(page())->set_value("List");
    render();
    ASSERT_EQ(canvas()->count(), 2);
    // "loose" was added last and is row 0; "categorised" is row 1.
    const LinkListRow* rows[] = {canvas()->row(0), canvas()->row(1)};
    ASSERT_TRUE(rows[0] && rows[1]);
    EXPECT_EQ(rows[0]->meta(), QString::fromUtf8("Uncategorized  \u2022  https://loose.example/"));
    EXPECT_EQ(rows[1]->meta(), QString::fromUtf8("Work  \u2022  https://work.example/"));
    EXPECT_EQ(rows[0]->btn_delete()->fill_color(), THEME.color(ColorRole::danger_btn_fg));
    EXPECT_EQ(rows[0]->btn_delete()->border_color(), THEME.color(ColorRole::danger_btn_border));
    EXPECT_EQ(rows[0]->btn_open()->fill_color(), THEME.color(ColorRole::panel2));
    EXPECT_EQ(rows[0]->btn_open()->size(), QSize(34, 30));
    EXPECT_EQ(rows[0]->btn_open()->accessibleName(), "Open");
    EXPECT_EQ(rows[0]->btn_delete()->toolTip(), "Delete");
    // Rows stand one below the other, 12 pixels apart.
    EXPECT_EQ(rows[1]->y() - rows[0]->y(), rows[0]->height() + 12);
    EXPECT_EQ(rows[1]->geometry(), canvas()->item_rect(1));

    QTest::mouseClick(rows[0]->btn_open(), Qt::LeftButton);
    ASSERT_EQ(scripted().calls_of("open_url").size(), 1u);
    EXPECT_EQ(scripted().calls_of("open_url")[0].text, "https://loose.example/");

    QTest::mouseClick(rows[0]->btn_edit(), Qt::LeftButton);
    pump(10);
    EditLinkDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Dialogs that are closed but not yet deleted are still among the top-level widgets, so
        // only a visible one counts.
        if (auto* d = qobject_cast<EditLinkDialog*>(w); d != nullptr && d->isVisible()) {
            dialog = d;
        }
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), app.data());
    EXPECT_EQ(LinkDialogTestAccess::link_id(dialog), loose);
    // The page follows the library, not the dialog: a save signal that changed nothing draws nothing.
    const int before = page()->render_count();
    // Sent by hand without any change in the library; if the page drew on this signal, a real save
    // would draw twice.
    emit dialog->saved();
    EXPECT_EQ(page()->render_count(), before);
    dialog->close();
    settle();

    // No keeps the link; Yes deletes it and redraws.
    scripted().yes_no_answers = {false};
    // The row is fetched again because a redraw may have replaced the widget held in rows[0].
    QTest::mouseClick(canvas()->row(0)->btn_delete(), Qt::LeftButton);
    settle();
    EXPECT_EQ(db()->list_links().size(), 2u);
    scripted().yes_no_answers = {true};
    QTest::mouseClick(canvas()->row(0)->btn_delete(), Qt::LeftButton);
    settle();
    // "loose" was in row 0 and is gone after the Yes.
    EXPECT_EQ(shown(), QStringList({"categorised"}));
    const auto questions = scripted().calls_of("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].title, "Confirm");
    EXPECT_EQ(questions[0].text, "Delete this link?");
}

TEST_F(LinksPageTest, ActionIconsFollowThePalette)
{
    struct Case {
        const char* theme;
        const char* mode;
        const char* danger_text;
        const char* text;
    };
    const Case cases[] = {{"dark", "Dark", "#FFD7DE", "#E8ECFF"}, {"light", "Light", "#991B1B", "#0B1020"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        pellio::set_theme(QString::fromUtf8(c.theme));
        set_appearance_mode(QString::fromUtf8(c.mode));
        // The theme is part of the key under which the icons are kept, so the change just made
        // forces them to be drawn anew.
        page()->_ensure_action_icons();
        ASSERT_TRUE(LinksPageTestAccess::icon_delete(page()) && LinksPageTestAccess::icon_open(page()) &&
                    LinksPageTestAccess::icon_edit(page()));
        EXPECT_EQ(LinksPageTestAccess::action_icon_key(page()),
                  std::make_pair(QString::fromUtf8(c.theme), 18));
        const QImage del = LinksPageTestAccess::icon_delete(page())->toImage();
        const QImage open = LinksPageTestAccess::icon_open(page())->toImage();
        const QImage edit = LinksPageTestAccess::icon_edit(page())->toImage();
        EXPECT_EQ(del.size(), QSize(18, 18));
        EXPECT_EQ(del.pixelColor(9, 5), QColor(c.danger_text));   // lid
        EXPECT_EQ(del.pixelColor(9, 11), QColor(c.danger_text));  // middle groove
        // The corner lies outside the drawing and must stay transparent, so that the button's own
        // colour shows through.
        EXPECT_EQ(del.pixelColor(1, 1).alpha(), 0);
        EXPECT_EQ(open.pixelColor(13, 7), QColor(c.text));  // arrow's upright
        EXPECT_EQ(edit.pixelColor(9, 14), QColor(c.text));  // base line
    }
    // Same mode and size: nothing is drawn again.
    const qint64 key = LinksPageTestAccess::icon_delete(page())->cacheKey();
    // 18 is also the size used when none is given, as the key checked above shows.
    page()->_ensure_action_icons(18);
    EXPECT_EQ(LinksPageTestAccess::icon_delete(page())->cacheKey(), key);
    page()->_ensure_action_icons(24);
    EXPECT_EQ(LinksPageTestAccess::icon_delete(page())->size(), QSize(24, 24));
}

TEST_F(LinksPageTest, TypingFiveCharactersRendersOnceAfterTheLastKey)
{
    add("hello world");
    const int before = page()->render_count();
    QTest::keyClicks(LinksPageTestAccess::search_entry(page()), "hello");
    // Started after the last key, so the 110 ms below are measured from the end of the typing and
    // not from its first character.
    QElapsedTimer since_last_key;
    since_last_key.start();
    EXPECT_EQ(page()->render_count(), before);
    ASSERT_TRUE(wait_until([&] { return page()->render_count() > before; }, 2000));
    EXPECT_GE(since_last_key.elapsed(), 110);
    // Long enough for a second render to show up if the earlier keys had left timers of their own.
    pump(300);
    EXPECT_EQ(page()->render_count(), before + 1);
    EXPECT_EQ(shown(), QStringList({"hello world"}));

    // An edit renders at once, and the render its broken-link marks asked for is not repeated.
    const int after_search = page()->render_count();
    library().update_link(db()->list_links().front().id, QStringLiteral("hello there"),
                          QStringLiteral("https://example.com/"), std::nullopt, std::nullopt);
    // Read right after the update with no loop in between, so the page must start the render
    // inside the library call.
    EXPECT_EQ(page()->render_count(), after_search + 1);
    // Half a second leaves time for a delayed repeat, which would raise the count.
    pump(500);
    EXPECT_EQ(page()->render_count(), after_search + 1);
    EXPECT_EQ(shown(), QStringList({"hello there"}));
}

TEST_F(LinksPageTest, ControlsRenderAndLanguageRelabels)
{
    add("one");
    int before = page()->render_count();
    QTest::mouseClick(LinksPageTestAccess::toggle(page())->segment("List"), Qt::LeftButton);
    // The count is read without running the loop, so a click on a segment must render at once.
    EXPECT_EQ(page()->render_count(), before + 1);
    settle();
    EXPECT_EQ(canvas()->count(), 1);
    EXPECT_NE(canvas()->row(0), nullptr);

    set_lang("ar");
    before = page()->render_count();
    page()->apply_language();
    EXPECT_EQ(LinksPageTestAccess::header_label(page())->text(), "مكتبة الروابط");
    EXPECT_EQ(LinksPageTestAccess::btn_add_link(page())->text(), "+ إضافة رابط");
    EXPECT_EQ(LinksPageTestAccess::search_entry(page())->placeholderText(), "ابحث عن رابط...");
    // The segments and the sort entries stay English in both languages; the same words are the
    // values that the controls are set to and read by.
    EXPECT_EQ(LinksPageTestAccess::toggle(page())->segment("List")->text(), "List");
    EXPECT_EQ(LinksPageTestAccess::sort_opt(page())->itemText(1), "Category");
    // The labels change within apply_language, but the render may come later, so it is waited for.
    ASSERT_TRUE(wait_until([&] { return page()->render_count() == before + 1; }));
}

TEST_F(LinksPageTest, AddButtonAndCategoriesOpenTheirDialogsOnTheWindow)
{
    QTest::mouseClick(LinksPageTestAccess::btn_add_link(page()), Qt::LeftButton);
    pump(10);
    auto* dialog = app->findChild<AddLinkDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), app.data());
    const int before = page()->render_count();
    emit dialog->saved();
    // As with the edit dialog, the page follows the library and not the dialog's signal.
    EXPECT_EQ(page()->render_count(), before);
    dialog->close();
    page()->open_categories();
    pump(10);
    EXPECT_NE(app->findChild<QDialog*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
}

TEST_F(LinksPageTest, ViewsKeepWidgetsOnlyForWhatIsInSight)
{
    // Every tenth link has a picture; only the cells in sight decode theirs.
    for (int i = 0; i < 600; ++i) {
        // Links 0, 10, 20 and so on get a picture. As the newest comes first, link 0 ends up at
        // index 599 and link 1, without a picture, at 598.
        add(QStringLiteral("Link %1").arg(i), QStringLiteral("https://%1.example/").arg(i), std::nullopt,
            i % 10 == 0 ? std::optional<QString>(picture()) : std::nullopt);
    }
    for (const char* view : {"Desktop", "List"}) {
        SCOPED_TRACE(view);
        LinksPageTestAccess::toggle(page())->set_value(QString::fromUtf8(view));
        render();
        ASSERT_EQ(canvas()->count(), 600);
        // With 600 links, a widget for each would go far beyond this limit, so the canvas must
        // make widgets only for what is near the visible part.
        EXPECT_LT(canvas()->widget_count(), 200);
        const QRect last = canvas()->item_rect(599);
        // The canvas is as tall as all links together, drawn or not, so that the scroll bar can
        // reach the last one.
        EXPECT_GE(canvas()->height(), last.bottom());
        // Both look-ups give null for a link out of sight, and each one also gives null in the
        // other view.
        EXPECT_EQ(canvas()->cell(599), nullptr);
        EXPECT_EQ(canvas()->row(599), nullptr);

        // Scrolled to the end: the last link is painted where the view placed it, and the first
        // one's widget went to another link.
        canvas()->ensure_visible(599);
        pump(20);
        // The two kinds of widget are read through their common base class, so the same checks
        // serve both views.
        QWidget* shown_last = QLatin1StringView(view) == QLatin1StringView("List")
                                  ? static_cast<QWidget*>(canvas()->row(599))
                                  : static_cast<QWidget*>(canvas()->cell(599));
        ASSERT_NE(shown_last, nullptr);
        EXPECT_EQ(shown_last->geometry(), last);
        EXPECT_TRUE(shown_last->isVisible());
        EXPECT_EQ(shown_last->accessibleName(), "Link 0");
        EXPECT_EQ(canvas()->cell(0), nullptr);
        EXPECT_EQ(canvas()->row(0), nullptr);
        EXPECT_LT(canvas()->widget_count(), 200);
        // In the List view cell(599) is null, so the pictures are checked in the Desktop view
        // only.
        if (LinkCell* c = canvas()->cell(599)) {
            EXPECT_TRUE(c->has_thumbnail());  // link 0 has a picture
            EXPECT_FALSE(canvas()->cell(598)->has_thumbnail());
        }
    }
}

TEST_F(LinksPageTest, ListRowsAndCellsAnswerTheKeyboard)
{
    add("first", "https://first.example/");
    add("second", "https://second.example/");
    add("third", "https://third.example/");
    LinksPageTestAccess::toggle(page())->set_value("List");
    render();
    // A widget has the focus only while its window is active, so hasFocus() would stay false
    // without this.
    app->activateWindow();
    LinkListRow* row = canvas()->row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), "third");
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(wait_until([&] { return row->hasFocus(); }));

    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_EQ(scripted().calls_of("open_url").size(), 1u);
    EXPECT_EQ(scripted().calls_of("open_url")[0].text, "https://third.example/");

    // The No keeps all three links, so the indexes used further down stay valid.
    scripted().yes_no_answers = {false};
    QTest::keyClick(row, Qt::Key_Delete);
    settle();
    ASSERT_EQ(scripted().calls_of("question").size(), 1u);
    EXPECT_EQ(scripted().calls_of("question")[0].text, "Delete this link?");
    EXPECT_EQ(db()->list_links().size(), 3u);

    QTest::keyClick(row, Qt::Key_F2);
    pump(10);
    auto* dialog = app->findChild<EditLinkDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Edit: third");
    dialog->close();
    pump(10);
    // The dialog took the activation; the window must have it back before the focus can be checked
    // again.
    app->activateWindow();
    ASSERT_TRUE(wait_until([&] { return app->isActiveWindow(); }));

    // Tab and the arrows go from link to link.
    canvas()->focus_index(0);
    ASSERT_TRUE(wait_until([&] { return canvas()->row(0)->hasFocus(); }));
    QTest::keyClick(canvas()->row(0), Qt::Key_Tab);
    ASSERT_NE(canvas()->row(1), nullptr);
    // Tab goes straight to the next row and does not stop at the action buttons inside the first
    // one.
    EXPECT_TRUE(canvas()->row(1)->hasFocus());
    QTest::keyClick(canvas()->row(1), Qt::Key_Down);
    EXPECT_TRUE(canvas()->row(2)->hasFocus());
    QTest::keyClick(canvas()->row(2), Qt::Key_Return);
    // Tab and then Down led from row 0 to row 2, which is the oldest link.
    EXPECT_EQ(scripted().calls_of("open_url").back().text, "https://first.example/");

    // The action buttons carry their names in the page's language.
    EXPECT_EQ(canvas()->row(0)->btn_open()->accessibleName(), "Open");
    EXPECT_EQ(canvas()->row(0)->btn_edit()->accessibleName(), "Edit");
    EXPECT_EQ(canvas()->row(0)->btn_delete()->accessibleName(), "Delete");
    set_lang("ar");
    // The buttons take their names from the language in force when the rows are drawn, so the
    // change shows after a render.
    render();
    EXPECT_EQ(canvas()->row(0)->btn_open()->accessibleName(), "فتح");
    EXPECT_EQ(canvas()->row(0)->btn_edit()->accessibleName(), "تعديل");
    EXPECT_EQ(canvas()->row(0)->btn_delete()->accessibleName(), "حذف");

    // A Desktop cell opens on Enter and moves on with the arrows, six to a line.
    LinksPageTestAccess::toggle(page())->set_value("Desktop");
    render();
    app->activateWindow();
    canvas()->focus_index(0);
    ASSERT_TRUE(wait_until([&] { return canvas()->cell(0)->hasFocus(); }));
    QTest::keyClick(canvas()->cell(0), Qt::Key_Right);
    EXPECT_TRUE(canvas()->cell(1)->hasFocus());
    QTest::keyClick(canvas()->cell(1), Qt::Key_Return);
    // Cell 1 shows "second", the middle one of the three links.
    EXPECT_EQ(scripted().calls_of("open_url").back().text, "https://second.example/");
}

TEST_F(LinksPageTest, SearchFollowsAnEditedTitle)
{
    const qint64 id = add("alpha", "https://a.example/");
    add("other", "https://o.example/");
    LinksPageTestAccess::search_entry(page())->setText("ALPHA");
    render();
    EXPECT_EQ(shown(), QStringList({"alpha"}));
    // The search works on folded texts that are kept between searches, so an edit must renew them:
    // the old word then finds nothing and the new one finds the link.
    library().update_link(id, QStringLiteral("Beta"), QStringLiteral("https://a.example/"), std::nullopt,
                          std::nullopt);
    render();
    EXPECT_TRUE(shown().isEmpty());
    LinksPageTestAccess::search_entry(page())->setText("beta");
    render();
    EXPECT_EQ(shown(), QStringList({"Beta"}));
}

// The session's copy of the library, kept current while links are added and its folded texts and
// order made on other threads: searches and the category order from it show what a read of the
// file shows.
TEST_F(LinksPageTest, TheCopyInMemoryAnswersLikeTheFile)
{
    const qint64 work = category("Work");
    const qint64 zeta = category("zeta");
    for (int i = 0; i < 60; ++i) {
        // A third of the links have no category, a third are in "Work" and a third in "zeta", so
        // the category order has all three groups to place.
        const std::optional<qint64> in = i % 3 == 0 ? std::nullopt : std::optional(i % 3 == 1 ? work : zeta);
        add(i % 2 == 0 ? QStringLiteral("Straße %1").arg(i) : QStringLiteral("ΣΕΛΊΔΑ %1").arg(i),
            QStringLiteral("https://site%1.example/").arg(i % 7), in);
    }
    // A search that matches nothing has to look at every link, so the whole copy is asked for.
    LinksPageTestAccess::search_entry(page())->setText("no such text");
    render();
    EXPECT_EQ(message(), NOT_FOUND_EN);
    QElapsedTimer waited;
    waited.start();
    // The copy is finished on other threads; pumping the loop lets their results arrive, and the
    // time limit keeps a failure from hanging the test.
    while (!LinksPageTestAccess::copy_complete(page()) && waited.elapsed() < 5000) {
        pump(10);
    }
    ASSERT_TRUE(LinksPageTestAccess::copy_complete(page()));
    EXPECT_EQ(LinksPageTestAccess::copy_size(page()), 60);

    // "strasse 1" finds the even numbers from 10 to 18, as ß folds to ss. The small Greek word
    // finds the 30 titles in capitals. "SITE3" finds the nine links whose number leaves 3 when
    // divided by 7, through their addresses only.
    const struct {
        const char* search;
        const char* sort;
    } cases[] = {{"strasse 1", "Newest"},
                 {"σελίδα", "Category"},
                 {"SITE3", "Category"},
                 {"", "Category"},
                 {"zzz", "Category"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " / " + c.sort);
        LinksPageTestAccess::search_entry(page())->setText(QString::fromUtf8(c.search));
        LinksPageTestAccess::sort_opt(page())->setCurrentText(QString::fromUtf8(c.sort));
        render();
        // The expected titles come from the database with a new, empty cache each time, so the
        // page's copy has no part in them.
        LinkSearchCache cache;
        QStringList expected;
        for (const LinkRow& row : run_link_query(*db(), page()->query(), cache)) {
            expected << row.title;
        }
        EXPECT_EQ(shown(), expected);
        // The copy holds the whole library; a search picks from it and does not shrink it.
        EXPECT_EQ(LinksPageTestAccess::copy_size(page()), 60);
    }
}

TEST_F(LinksPageTest, PendingTimersDieWithThePage)
{
    // 80 links need more than one chunk, so a chunk is still pending when the page is deleted.
    for (int i = 0; i < 80; ++i) {
        add(QStringLiteral("n%1").arg(i));
    }
    auto* host = new QWidget;
    // A second page on the same session, owned by the host alone, so that it can be deleted while
    // the main window lives on.
    auto* standalone = new LinksPage(host, app->session());
    host->resize(1000, 700);
    host->show();
    int drawn = 0;
    QObject::connect(standalone, &LinksPage::chunk_drawn, [&drawn](const QString&, int, int) { ++drawn; });
    standalone->render();
    // Due after 5 ms, well within the 100 ms for which the loop runs after the deletion.
    standalone->_schedule_render(5);
    EXPECT_EQ(drawn, 1);
    delete host;  // with a pending chunk, the delayed search render and the first render
    pump(100);
    // A timer that outlived the page would have fired by now and either drawn another chunk or
    // used the deleted page.
    EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace testing
}  // namespace pellio

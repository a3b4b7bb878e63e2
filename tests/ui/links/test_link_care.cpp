// Link care on the real main window: checking the page's links against local servers, the marks and
// the "Broken links" filter entry, "Use new address", the missing-icon run, in both languages.
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/storage/link_checks.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/links/link_care.h"
#include "pellio/ui/links/link_care_menu.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "support/app_access.h"
#include "support/links_page_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

using namespace pellio;
using namespace pellio::testing;

namespace {

// A real, decodable PNG, because the missing-icon test expects the cell to show a thumbnail. The
// image must be filled first: a new QImage holds uninitialised pixels.
QByteArray png_bytes()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the real application against a local server with one good, one missing and two permanently
// moved addresses. The usual path is add(), run_checks(), then a look at the model, the cells and
// the recorded dialogs.
class LinkCareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        srv.serve("/ok", 200, "text/plain", std::string("fine"));
        srv.serve("/gone", 404, "text/plain", std::string("no"));
        srv.redirect("/old", "/new", 301);
        srv.serve("/new", 200, "text/plain", std::string("here"));
        srv.redirect("/old2", "/new2", 301);
        srv.serve("/new2", 200, "text/plain", std::string("here too"));
        srv.start();
        app = new App();
        pump(50);
        // The checker belongs to the application's session, so its limits can be set only once the
        // application exists. Short ones keep a hanging request from stalling a test.
        checker().check_limits.per_link_ms = 2000;
        checker().check_limits.wait_ms = 1500;
    }

    // Deletes the application here, while the server is still alive, since members are destroyed
    // only after this returns. The pump then handles events left over from the deletion.
    void TearDown() override
    {
        delete app.data();
        pump(5);
    }

    // Looked up anew on every call, as are the helpers below that build on it: a theme switch
    // replaces the page, and a pointer kept from before would dangle.
    LinksPage* page() { return AppTestAccess::links_page(app); }
    LinkCare* care() { return page()->link_care(); }
    LinkChecker& checker() { return app->session()->link_checker(); }
    Library& library() { return app->session()->library(); }
    QComboBox* filter() { return LinksPageTestAccess::cat_filter_opt(page()); }

    qint64 add(const QString& title, const QString& url)
    {
        return library().add_link(title, url, std::nullopt, std::nullopt);
    }

    // Checks the links that the page's present query selects, so a filter in force narrows the
    // run. The run goes on in the background, hence the wait for it to end. A failed ASSERT leaves
    // this helper but not the test that called it.
    void run_checks()
    {
        ASSERT_TRUE(checker().check_links(links_of_filter(library().db(), page()->query())));
        ASSERT_TRUE(wait_until([&] { return checker().running() == LinkChecker::Run::none; }, 10000));
        settle();
    }

    void settle()
    {
        page()->render();
        // Rows can arrive after render() has returned, so this waits until the model holds its
        // full total. A timeout is not reported here; the row counts checked by the tests would
        // show it.
        wait_until([&] { return page()->model()->rowCount() == page()->model()->total(); }, 2000);
        pump(400);  // the render that the new results asked for
    }

    // The entry is looked up by its text and exists only while some link is broken. Setting the
    // index from code does not make a combo box emit activated, which Qt keeps for the user's
    // choice, so the signal is sent by hand.
    void choose_broken_filter()
    {
        const int at = filter()->findText(broken_filter_text());
        ASSERT_GE(at, 0);
        filter()->setCurrentIndex(at);
        emit filter()->activated(at);
        settle();
    }

    TestServer srv;
    QPointer<App> app;
};

}  // namespace

TEST_F(LinkCareTest, ChecksMarkTheBrokenLinksAndTheFilterShowsOnlyThem)
{
    const qint64 gone = add(QStringLiteral("Gone"), srv.url("/gone"));
    add(QStringLiteral("Fine"), srv.url("/ok"));
    add(QStringLiteral("Moved"), srv.url("/old"));
    EXPECT_EQ(filter()->findText(broken_filter_text()), -1);  // nothing broken yet, no entry

    run_checks();
    const auto infos = scripted().calls_of(QStringLiteral("info"));
    ASSERT_EQ(infos.size(), 1u);
    // "/ok" is the one OK, "/old" the one moved and "/gone" the one broken. A moved link is
    // counted apart from the OK ones, although its new address answers.
    EXPECT_EQ(infos.back().text, QStringLiteral("Checked 3 links: 1 OK, 1 moved, 1 broken, 0 unknown."));

    choose_broken_filter();
    ASSERT_EQ(page()->model()->rowCount(), 1);
    EXPECT_EQ(page()->model()->row(0).id, gone);
    LinkCell* cell = page()->canvas()->cell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->marked_broken());
    EXPECT_TRUE(cell->accessibleDescription().endsWith(QStringLiteral("broken link")));

    // The List row carries the mark too, and the other links carry none.
    filter()->setCurrentIndex(0);
    emit filter()->activated(0);
    // After this the canvas is read through row() instead of cell(). The filter was set back to
    // its first entry before, so that all three links are there to compare.
    LinksPageTestAccess::toggle(page())->set_value(QStringLiteral("List"));
    settle();
    ASSERT_EQ(page()->model()->rowCount(), 3);
    int marked = 0;
    for (int i = 0; i < 3; ++i) {
        LinkListRow* row = page()->canvas()->row(i);
        ASSERT_NE(row, nullptr);
        marked += row->marked_broken() ? 1 : 0;
        EXPECT_EQ(row->marked_broken(), row->link_id() == gone);
    }
    EXPECT_EQ(marked, 1);

    // Fixing the address clears the mark and, with nothing broken left, the entry.
    library().update_link(gone, QStringLiteral("Gone"), srv.url("/ok"), std::nullopt, std::nullopt);
    // The test starts no second check: the change of address alone makes the old result stop
    // counting.
    settle();
    EXPECT_EQ(filter()->findText(broken_filter_text()), -1);
}

TEST_F(LinkCareTest, UseNewAddressOneAtATimeAndForAllInOneStep)
{
    const qint64 one = add(QStringLiteral("One"), srv.url("/old"));
    const qint64 two = add(QStringLiteral("Two"), srv.url("/old2"));
    // Already saved under the second one's new address.
    add(QStringLiteral("Twin"), srv.url("/new2"));
    run_checks();
    // One and Two have moved. Twin was saved with the final address, so it is plainly OK and not
    // counted.
    ASSERT_EQ(checker().moved_count(), 2);
    EXPECT_EQ(checker().moved_to(one), srv.url("/new"));

    // One at a time, from the link's menu.
    QMenu* menu = page()->_build_link_menu(one);
    QAction* action = menu->findChild<QAction*>(QStringLiteral("action_use_new_address"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    // Lets the action's work finish before the menu that owns the action is deleted.
    pump(50);
    delete menu;
    EXPECT_EQ(library().db().get_link(one)->url, srv.url("/new"));
    // Undoing brings the old address back, and with it the link's known new address, so the run
    // over all links below picks this one up again.
    ASSERT_TRUE(library().undo());
    EXPECT_EQ(library().db().get_link(one)->url, srv.url("/old"));

    // All of them: the one whose new address is taken is asked about once, and "no" skips it.
    scripted().yes_no_answers = {false};
    // The return value counts the links changed: One gets its new address, Two is refused by the
    // scripted "no".
    EXPECT_EQ(care()->use_new_addresses(), 1);
    EXPECT_EQ(scripted().calls_of(QStringLiteral("question")).size(), 1u);
    EXPECT_EQ(library().db().get_link(one)->url, srv.url("/new"));
    EXPECT_EQ(library().db().get_link(two)->url, srv.url("/old2"));

    scripted().yes_no_answers = {true};
    // Only Two is still waiting, and this time the answer is yes, so its address may equal Twin's.
    EXPECT_EQ(care()->use_new_addresses(), 1);
    EXPECT_EQ(library().db().get_link(two)->url, srv.url("/new2"));
    EXPECT_EQ(checker().moved_count(), 0);
    ASSERT_TRUE(library().undo());
    EXPECT_EQ(library().db().get_link(two)->url, srv.url("/old2"));
    // The undo took back the last step alone: Two has its old address again, while One keeps what
    // the earlier call gave it.
    EXPECT_EQ(library().db().get_link(one)->url, srv.url("/new"));
}

TEST_F(LinkCareTest, MissingIconsArriveOnTheirCellsAndIconlessSitesWaitAWeek)
{
    TestServer with_icon;
    // The page declares no icon, so the one that arrives comes from the fixed address
    // "/favicon.ico".
    with_icon.serve("/", 200, "text/html", std::string("<html><head></head></html>"));
    with_icon.serve("/favicon.ico", 200, "image/png", png_bytes());
    TestServer without;
    without.serve("/", 200, "text/html", std::string("<html></html>"));
    const qint64 a = add(QStringLiteral("A"), with_icon.url("/"));
    const qint64 b = add(QStringLiteral("B"), without.url("/"));
    settle();

    ASSERT_TRUE(checker().fetch_missing_icons(links_of_filter(library().db(), page()->query())));
    ASSERT_TRUE(wait_until([&] { return checker().running() == LinkChecker::Run::none; }, 20000));
    settle();
    EXPECT_TRUE(library().db().get_link(a)->image_path.has_value());
    EXPECT_FALSE(library().db().get_link(b)->image_path.has_value());
    bool shown = false;
    for (int i = 0; i < page()->model()->rowCount(); ++i) {
        // Found by link id, because the order of the cells is not assumed; a row without a cell is
        // passed over.
        if (LinkCell* cell = page()->canvas()->cell(i); cell != nullptr && cell->link_id() == a) {
            shown = cell->has_thumbnail();
        }
    }
    EXPECT_TRUE(shown);

    // The site without an icon is not asked again; the whole run is one step to undo.
    const int asked = without.request_count();
    // By now A has its icon and B is known to have none, so this run starts and ends without
    // another request to B's server.
    ASSERT_TRUE(checker().fetch_missing_icons(links_of_filter(library().db(), page()->query())));
    ASSERT_TRUE(wait_until([&] { return checker().running() == LinkChecker::Run::none; }, 5000));
    EXPECT_EQ(without.request_count(), asked);
    // Reaches the icons of the first run, so the second one, which changed nothing, put no step of
    // its own on top.
    ASSERT_TRUE(library().undo());
    EXPECT_FALSE(library().db().get_link(a)->image_path.has_value());
}

TEST_F(LinkCareTest, ProgressWindowCancelsWithinASecondAndTheWindowStaysUsable)
{
    TestServer silent;
    // The route matches the path without the query, so it catches all twelve addresses made below.
    // They differ only in their query, which makes them separate links on one host.
    silent.server().Get("/", [&silent](const httplib::Request&, httplib::Response& res) {
        silent.hold(std::chrono::seconds(30));
        res.set_content("late", "text/plain");
    });
    silent.start();
    for (int i = 0; i < 12; ++i) {
        add(QStringLiteral("S%1").arg(i), silent.url(QStringLiteral("/?%1").arg(i)));
    }
    // Replaces the short limits from SetUp, which could otherwise end the requests by themselves.
    checker().check_limits = {};  // the full bound: only the cancel ends these
    ASSERT_TRUE(checker().check_links(links_of_filter(library().db(), page()->query())));
    QProgressDialog* progress = care()->progress();
    ASSERT_NE(progress, nullptr);
    // A modal window would block the main one, which has to stay usable during the run.
    EXPECT_FALSE(progress->isModal());
    EXPECT_FALSE(progress->accessibleName().isEmpty());
    auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("link_care_cancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->accessibleName(), QStringLiteral("Cancel"));
    // Gives the requests time to get under way, so that the cancel meets a run in progress.
    pump(300);
    // The window answers meanwhile: a render runs to its end.
    page()->render();
    EXPECT_TRUE(wait_until([&] { return page()->model()->rowCount() == 12; }, 2000));

    QElapsedTimer clock;
    clock.start();
    cancel->click();
    EXPECT_TRUE(wait_until([&] { return checker().running() == LinkChecker::Run::none; }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    // A cancelled run gives no summary.
    EXPECT_TRUE(scripted().calls_of(QStringLiteral("info")).empty());
}

TEST_F(LinkCareTest, ThemeSwitchDuringARunKeepsItGoingAndTheNewPageShowsIt)
{
    // A slow site: two requests at a time for one host, so sixteen links take a few seconds.
    TestServer slow;
    slow.server().Get("/", [&slow](const httplib::Request& req, httplib::Response& res) {
        slow.hold(std::chrono::milliseconds(400));
        // Every fourth link, with i = 0, 4, 8 and 12, carries "gone" and gets a 404. That makes
        // the 4 broken and 12 OK of the summary below.
        res.status = req.has_param("gone") ? 404 : 200;
        res.set_content("x", "text/plain");
    });
    slow.start();
    for (int i = 0; i < 16; ++i) {
        const QString query = i % 4 == 0 ? QStringLiteral("/?gone=%1") : QStringLiteral("/?n=%1");
        add(QStringLiteral("S%1").arg(i), slow.url(query.arg(i)));
    }
    ASSERT_TRUE(checker().check_links(links_of_filter(library().db(), page()->query())));
    // Guarded pointers, which turn null when their object is deleted. That is how the test sees
    // the old page and its window go.
    const QPointer<LinksPage> old_page = page();
    const QPointer<QProgressDialog> old_progress = care()->progress();
    ASSERT_FALSE(old_progress.isNull());
    // Makes sure the switch falls in the middle of the run, with some results in and others still
    // to come.
    ASSERT_TRUE(wait_until([&] { return checker().done() >= 2; }, 5000));

    const QString other = app->session()->current_theme() == QStringLiteral("dark") ? QStringLiteral("light")
                                                                                    : QStringLiteral("dark");
    app->set_theme(other);
    // The switch may finish after set_theme() has returned, so the page is not looked at before
    // the flag clears.
    ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
    ASSERT_TRUE(old_page.isNull());
    EXPECT_TRUE(old_progress.isNull());

    // The run went on, and the new page's progress window follows it.
    ASSERT_NE(checker().running(), LinkChecker::Run::none);
    const QPointer<QProgressDialog> progress = care()->progress();
    ASSERT_FALSE(progress.isNull());
    EXPECT_TRUE(progress->isVisible());
    // The new window counts the whole run of 16, not just the links left after the switch.
    EXPECT_EQ(progress->maximum(), 16);
    const int shown = progress->value();
    // The window may also vanish because the run has ended, and that counts as progress too.
    EXPECT_TRUE(wait_until([&] { return progress.isNull() || progress->value() > shown; }, 5000));
    ASSERT_TRUE(wait_until([&] { return checker().running() == LinkChecker::Run::none; }, 15000));
    const auto infos = scripted().calls_of(QStringLiteral("info"));
    // One summary, although two pages took part in the run.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos.back().text, QStringLiteral("Checked 16 links: 12 OK, 0 moved, 4 broken, 0 unknown."));

    // Its marks are on the new page.
    settle();
    choose_broken_filter();
    ASSERT_EQ(page()->model()->rowCount(), 4);
    LinkCell* cell = page()->canvas()->cell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->marked_broken());
}

TEST_F(LinkCareTest, TextsAndAccessibleNamesInBothLanguages)
{
    add(QStringLiteral("Gone"), srv.url("/gone"));
    run_checks();
    auto* button = page()->findChild<QToolButton*>(QStringLiteral("btn_link_care"));
    ASSERT_NE(button, nullptr);
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        // The button found before the loop is used again after each change, so a language change
        // has to update the page in place rather than rebuild it.
        app->session()->set_language(QString::fromLatin1(lang));
        settle();
        EXPECT_EQ(button->accessibleName(), t(QStringLiteral("link_tools")));
        EXPECT_GE(filter()->findText(t(QStringLiteral("broken_links"))), 0);
        QMenu* menu = button->menu();
        // Sent by hand, so that whatever prepares the menu on opening runs without a popup
        // appearing.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions()) {
            texts << a->text();
        }
        EXPECT_TRUE(texts.contains(t(QStringLiteral("check_links"))));
        EXPECT_TRUE(texts.contains(t(QStringLiteral("fetch_icons"))));
    }
    // The loop ends on Arabic, so t() answers in Arabic here. The checks in the loop compare the
    // window with t() itself, while this one pins a real translation.
    EXPECT_EQ(t(QStringLiteral("broken_links")), QStringLiteral("الروابط المعطّلة"));
}

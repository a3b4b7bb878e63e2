// Adding a link from the browser on the real main window: a link dropped on the links page or
// pasted there opens the add dialog, which fetches the page's title from a server on 127.0.0.1.
#include "support/app_access.h"
#include "support/assets_access.h"
#include "support/dialog_fixture.h"
#include "support/link_dialog_access.h"
#include "support/links_page_access.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/dialogs/title_fetch.h"
#include "support/test_server.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <functional>

namespace pellio::testing {
namespace {

// Sends browser-like drops and pastes to the links page of the real main window and checks the
// dialog that opens. The fixture's server answers /page at once and holds /slow for slow_ms, so a
// test can act while a title fetch is still running. drag_and_drop reports whether each event was
// accepted, and expect_dialog_with waits for the dialog and its title, then deletes it so that the
// next case starts with none. Request counts on the server show whether a fetch went out at all.
class LinkDropTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        app->activateWindow();
        // The paste test sends keys to QApplication::focusWidget(), which is null while no window
        // of the program is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(app));
        page = AppTestAccess::links_page(app);
        ASSERT_NE(page, nullptr);
        // The spaces and the entity are there on purpose: the tests expect "Dropped & found", so
        // the title must be both trimmed and decoded.
        server.serve(
            "/page", 200, "text/html; charset=utf-8",
            QStringLiteral("<html><head><title>  Dropped &amp; found  </title></head></html>").toUtf8());
        // The hold time is read at each request, so a test can still change slow_ms after the
        // server has started.
        server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            server.hold(std::chrono::milliseconds(slow_ms.load()));
            res.set_content("<title>Slow page</title>", "text/html");
        });
        server.start();
    }

    void TearDown() override
    {
        // findChildren returns a list of its own, so deleting a dialog, which takes it out of the
        // window's children, does not disturb the loop.
        for (AddLinkDialog* dialog : app->findChildren<AddLinkDialog*>()) {
            delete dialog;
        }
        DialogTest::TearDown();
    }

    AddLinkDialog* dialog() const { return app->findChild<AddLinkDialog*>(); }
    static PageTitleFetch* fetch_of(const AddLinkDialog* d)
    {
        return d->findChild<PageTitleFetch*>(QStringLiteral("page_title_fetch"));
    }
    static QLabel* status_of(const AddLinkDialog* d)
    {
        return d->findChild<QLabel*>(QStringLiteral("status_label"));
    }

    // A drag entering the page and dropping there; whether each was taken.
    std::pair<bool, bool> drag_and_drop(const QMimeData& mime)
    {
        QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that true afterwards means a receiver accepted the event.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(page, &enter);
        // Qt hands a drop to the widget that accepted the enter before it, so the two events must
        // be sent in this order.
        QDropEvent drop(QPointF(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(page, &drop);
        // Gives a dialog that opens late time to appear before the refusal test looks for none.
        pump(30);
        return {enter.isAccepted(), drop.isAccepted()};
    }

    // Waits for the dialog that a drop or paste opened, with `url` in it, and for its title.
    void expect_dialog_with(const QString& url, const QString& title)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(wait_until([&] { return dialog() != nullptr; }, 2000));
        AddLinkDialog* d = dialog();
        EXPECT_EQ(e_url(d)->text(), url);
        // The title comes over HTTP after the dialog is already open, so it is waited for and not
        // read once.
        EXPECT_TRUE(wait_until([&] { return e_title(d)->text() == title; }, 5000))
            << e_title(d)->text().toStdString();
        EXPECT_FALSE(status_of(d)->isVisible());
        delete d;
    }

    LinksPage* page = nullptr;
    TestServer server;
    // Atomic because the server's handler reads it on another thread while a test may write it.
    std::atomic<int> slow_ms{400};
};

TEST_F(LinkDropTest, ALinkDroppedFromTheBrowserOpensTheAddDialogWithItsTitle)
{
    const QString url = server.url(QStringLiteral("/page"));
    // QMimeData cannot be copied, so each case holds a function that fills a fresh object.
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
    } taken[] = {
        {"uri list", [&](QMimeData& m) { m.setUrls({QUrl(url)}); }},
        {"uri list with text",
         [&](QMimeData& m) {
             m.setUrls({QUrl(url)});
             // The text beside the address must not end up in the dialog, neither as the address
             // nor as the title.
             m.setText(QStringLiteral("Some link text"));
         }},
        {"plain text",
         [&](QMimeData& m) { m.setText(QStringLiteral("\n  ") + url + QStringLiteral(" \n")); }},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        c.fill(mime);
        EXPECT_EQ(drag_and_drop(mime), std::make_pair(true, true));
        expect_dialog_with(url, QStringLiteral("Dropped & found"));
    }
}

TEST_F(LinkDropTest, DropsThatAreNotOneWebAddressAreRefused)
{
    const QString url = server.url(QStringLiteral("/page"));
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
    } refused[] = {
        {"two links",
         [&](QMimeData& m) {
             m.setUrls({QUrl(url), QUrl(QStringLiteral("https://b.example/"))});
         }},
        {"two addresses as text",
         [&](QMimeData& m) { m.setText(url + QStringLiteral("\nhttps://b.example/")); }},
        {"a sentence", [&](QMimeData& m) { m.setText(QStringLiteral("see ") + url); }},
        {"another scheme", [&](QMimeData& m) { m.setUrls({QUrl(QStringLiteral("ftp://files.example/a"))}); }},
        {"script", [&](QMimeData& m) { m.setText(QStringLiteral("javascript:alert(1)")); }},
        {"no host", [&](QMimeData& m) { m.setText(QStringLiteral("https://")); }},
        {"html only",
         [&](QMimeData& m) { m.setHtml(QStringLiteral("<a href=\"") + url + QStringLiteral("\">x</a>")); }},
        {"plain words", [&](QMimeData& m) { m.setText(QStringLiteral("hello")); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        c.fill(mime);
        EXPECT_EQ(drag_and_drop(mime), std::make_pair(false, false));
        EXPECT_EQ(dialog(), nullptr);
    }
    EXPECT_EQ(server.request_count(), 0);
    // A refusal is silent: it raises no message box.
    EXPECT_TRUE(scripted().calls.empty());
}

TEST_F(LinkDropTest, CtrlVOpensTheAddDialogOnlyForOneAddressAndNotInAnEntry)
{
    const QString url = server.url(QStringLiteral("/page"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    QWidget* sidebar_button = AppTestAccess::btn_links(app);

    clipboard->setText(QStringLiteral("two words"));
    // The focus is put on a sidebar button, outside the page and outside any entry, where the
    // window itself has to handle Ctrl+V.
    sidebar_button->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    pump(30);
    EXPECT_EQ(dialog(), nullptr);

    // The search box pastes for itself.
    clipboard->setText(url);
    QLineEdit* search = LinksPageTestAccess::search_entry(page);
    search->setFocus();
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
    pump(30);
    // The text shows that the entry took the paste; the missing dialog shows that the same key
    // press was not handled twice.
    EXPECT_EQ(search->text(), url);
    EXPECT_EQ(dialog(), nullptr);
    search->clear();

    sidebar_button->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    expect_dialog_with(url, QStringLiteral("Dropped & found"));
}

TEST_F(LinkDropTest, ATitleTypedWhileTheFetchRunsIsKept)
{
    auto* d = new AddLinkDialog(app, app->session());
    d->fill_address(server.url(QStringLiteral("/slow")));
    ASSERT_TRUE(fetch_of(d)->running());
    QTest::keyClicks(e_title(d), QStringLiteral("Mine"));
    // Checking the title before the fetch ends would prove nothing, since the late answer could
    // still overwrite "Mine".
    ASSERT_TRUE(wait_until([&] { return !fetch_of(d)->running(); }, 5000));
    EXPECT_EQ(e_title(d)->text(), "Mine");
    EXPECT_FALSE(status_of(d)->isVisible());
    // One request did go out, so the typed title was kept against a real answer.
    EXPECT_EQ(server.request_count("/slow"), 1);

    // A title already there is not fetched at all.
    d->fill_address(server.url(QStringLiteral("/page")));
    pump(50);
    EXPECT_EQ(server.request_count("/page"), 0);
    EXPECT_EQ(e_title(d)->text(), "Mine");
}

TEST_F(LinkDropTest, ClosingOrSavingBeforeTheAnswerIsSafe)
{
    // Far longer than the 2000 ms waits below, so the dialogs can only close without the answer.
    slow_ms = 30000;
    // The icon step of the save asks the same page; it is not what this is about.
    AssetManagerTestAccess::site_icon_limits(*assets()).total_ms = 300;
    const QString url = server.url(QStringLiteral("/slow"));

    // A guarded pointer turns null when the dialog is destroyed, which is what the test waits for.
    QPointer<AddLinkDialog> closed = new AddLinkDialog(app, app->session());
    closed->fill_address(url);
    // Makes sure that the server is already holding the request when the dialog is rejected.
    ASSERT_TRUE(wait_until([&] { return server.request_count("/slow") == 1; }));
    closed->reject();
    EXPECT_TRUE(wait_until([&] { return closed.isNull(); }, 2000));

    QPointer<AddLinkDialog> saved = new AddLinkDialog(app, app->session());
    saved->fill_address(url);
    QTest::keyClicks(e_title(saved), QStringLiteral("Saved early"));
    saved->save();
    EXPECT_TRUE(wait_until([&] { return saved.isNull(); }, 2000));
    const auto links = db()->list_links();
    // Only the saved dialog stored a link; the rejected one left nothing behind.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].title, "Saved early");
    EXPECT_EQ(links[0].url, url);
    EXPECT_TRUE(errors().empty());
}

TEST_F(LinkDropTest, TheStatusLineSaysWhatTheDialogFetchesInBothLanguages)
{
    const struct {
        const char* lang;
        QString status;
    } cases[] = {
        {"en", QStringLiteral("Fetching the page's title...")},
        {"ar", QStringLiteral("جاري جلب عنوان الصفحة...")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        set_lang(QString::fromLatin1(c.lang));
        auto* d = new AddLinkDialog(app, app->session());
        d->fill_address(server.url(QStringLiteral("/slow")));
        // No event loop has run since fill_address, so the status line must be shown within that
        // call.
        EXPECT_TRUE(status_of(d)->isVisible());
        EXPECT_EQ(status_of(d)->text(), c.status);
        EXPECT_TRUE(wait_until([&] { return e_title(d)->text() == QStringLiteral("Slow page"); }));
        EXPECT_FALSE(status_of(d)->isVisible());
        delete d;
    }
}

}  // namespace
}  // namespace pellio::testing

// What the add dialog shows while its save waits for the site's icon.

#include "support/dialog_fixture.h"
#include "support/link_dialog_access.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/session/session.h"
#include "support/test_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace pellio;
using namespace pellio::testing;

namespace {

using LinkDialogBusyTest = DialogTest;

// The save waits for the site inside save(), yet timers keep firing meanwhile. A timer can
// therefore look at the window in the middle of the call and record what it sees.
TEST_F(LinkDialogBusyTest, TheIconLookupShowsAStatusLineDisabledButtonsAndTheWaitCursor)
{
    // A site that takes its time to answer: the lookup waits for it on the window's thread.
    TestServer server;
    // The hold of 600 ms leaves room for dozens of ticks of the 10 ms watcher below.
    server.server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
        server.hold(std::chrono::milliseconds(600));
        res.set_content("<html><head><title>slow</title></head></html>", "text/html");
    });
    server.start();

    const struct {
        const char* lang;
        QString status;
    } cases[] = {
        {"en", QStringLiteral("Fetching the site's icon...")},
        {"ar", QStringLiteral("جاري جلب أيقونة الموقع...")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        set_lang(QString::fromLatin1(c.lang));
        scripted().calls.clear();
        QPointer<AddLinkDialog> dialog = new AddLinkDialog(app, app->session());
        auto* status = dialog->findChild<QLabel*>(QStringLiteral("status_label"));
        auto* save = dialog->findChild<QAbstractButton*>(QStringLiteral("btn_save"));
        auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("btn_cancel"));
        ASSERT_NE(status, nullptr);
        ASSERT_NE(save, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_FALSE(status->isVisible());
        EXPECT_TRUE(save->isEnabled() && cancel->isEnabled());

        // No title: the lookup still runs first, then the save fails and the dialog stays.
        e_url(dialog)->setText(server.base_url());
        // These stay true once set, so a tick before or after the wait cannot undo what an earlier
        // one saw.
        bool status_seen = false;
        bool buttons_disabled = false;
        bool wait_cursor = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            status_seen = status_seen || (status->isVisible() && status->text() == c.status);
            buttons_disabled = buttons_disabled || (!save->isEnabled() && !cancel->isEnabled());
            const QCursor* cursor = QApplication::overrideCursor();
            wait_cursor = wait_cursor || (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        });
        watcher.start(10);
        // Returns after the lookup and the failed validation, so the flags are final by the time
        // the watcher stops.
        dialog->save();
        watcher.stop();

        EXPECT_TRUE(status_seen);
        EXPECT_TRUE(buttons_disabled);
        EXPECT_TRUE(wait_cursor);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(errors(), std::vector<QString>{QStringLiteral("Title is required.")});
        // Everything is back once the wait is over.
        EXPECT_FALSE(status->isVisible());
        EXPECT_TRUE(save->isEnabled() && cancel->isEnabled());
        // Null means that no override is left on the cursor stack; a save that failed without
        // restoring it would keep the wait cursor for the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The failed save leaves the dialog open, so it is deleted here before the next language
        // opens another.
        delete dialog.data();
    }
    // Two languages, each with a lookup of its own, make at least two requests for the page.
    EXPECT_GE(server.request_count("/"), 2);
}

}  // namespace

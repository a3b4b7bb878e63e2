// The restore dialog over the real main window, on real backups of the window's own library.
#include "support/dialog_fixture.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/storage/backups.h"
#include "pellio/ui/dialogs/restore_dialog.h"
#include "pellio/ui/style/styled_button.h"

#include <QLabel>
#include <QListWidget>

using namespace pellio;
using namespace pellio::testing;

namespace {

// Tests steer this fixture through three members: `now` is the clock the store reads, `fail_with`
// makes the restore callback throw, and `asked_for` keeps each file the callback was handed,
// including those it then refused.
class RestoreDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The lambda reads `now` at each call, so a test moves the clock by assigning the member.
        // data_dir() goes through the base's `app`, so the base set-up comes first.
        store = std::make_unique<BackupStore>(data_dir(), [this] { return now; });
    }

    QString data_dir() const { return AppTestAccess::data_dir(app); }

    // A backup of the library as it is, made at `hour`:00 on a fixed day.
    QString backup_at(int hour, BackupKind kind)
    {
        // The clock is set before the backup is made, because the stamp comes from it; hours may
        // run backwards from one call to the next.
        now = QDateTime(QDate(2026, 12, 15), QTime(hour, 0));
        return store->make_backup(kind);
    }

    RestoreDialog* open()
    {
        // The file is recorded before anything can throw, so a failed restore still counts as
        // asked for. Throwing comes before store->restore(), which leaves the library as it was.
        return open_restore_dialog(app, data_dir(), [this](const QString& file) {
            asked_for.push_back(file);
            if (fail_with) {
                throw std::runtime_error(fail_with);
            }
            store->restore(*db(), file);
        });
    }

    static QListWidget* list(RestoreDialog* dialog) { return dialog->findChild<QListWidget*>("backup_list"); }
    static NeonButton* restore_button(RestoreDialog* dialog)
    {
        return dialog->findChild<NeonButton*>("btn_restore");
    }

    static QStringList lines(RestoreDialog* dialog)
    {
        QStringList out;
        for (int i = 0; i < list(dialog)->count(); ++i) {
            out << list(dialog)->item(i)->text();
        }
        return out;
    }

    void add_link(const QString& title)
    {
        db()->add_link(title, title + QStringLiteral(".example"), std::nullopt, std::nullopt);
    }

    QDateTime now;
    std::unique_ptr<BackupStore> store;
    std::vector<QString> asked_for;
    // Null lets the restore go through; otherwise this is the text of the exception. It is read at
    // the click, so it can be set after the dialog is open.
    const char* fail_with = nullptr;
};

}  // namespace

TEST_F(RestoreDialogTest, ListsBackupsNewestFirstWithWhatTheyHold)
{
    auto* empty = open();
    EXPECT_TRUE(empty->findChild<QLabel*>("no_backups")->isVisible());
    EXPECT_FALSE(list(empty)->isVisible());
    empty->reject();

    add_link(QStringLiteral("One"));
    backup_at(10, BackupKind::Daily);
    add_link(QStringLiteral("Two"));
    db()->add_note(QStringLiteral("note"), QStringLiteral("Red"));
    backup_at(12, BackupKind::Import);
    // Made after the 12:00 backup but stamped 11:00, so the expected list shows that the order
    // follows the stamp and not the order of making.
    backup_at(11, BackupKind::Upgrade);
    QDir backups(store->dir());
    // The time and the kind are in the file name, so this file can be listed as 13:00:00, before a
    // restore, even though its contents give no counts.
    QFile unreadable(backups.filePath(QStringLiteral("data-20261215-130000-restore.db")));
    ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
    unreadable.write("not a database");
    unreadable.close();

    auto* dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Restore a backup"));
    EXPECT_FALSE(dialog->findChild<QLabel*>("no_backups")->isVisible());
    EXPECT_EQ(lines(dialog),
              (QStringList{
                  QStringLiteral("2026-12-15 13:00:00   cannot be read   (before a restore)"),
                  QStringLiteral("2026-12-15 12:00:00   Links: 2 · Notes: 1   (before an import)"),
                  QStringLiteral("2026-12-15 11:00:00   Links: 2 · Notes: 1   (before an upgrade)"),
                  QStringLiteral("2026-12-15 10:00:00   Links: 1 · Notes: 0   (daily)"),
              }));
    EXPECT_EQ(list(dialog)->accessibleName(), QStringLiteral("Backups"));
    // With no row chosen there is nothing to restore, so the button waits for a selection.
    EXPECT_FALSE(restore_button(dialog)->isEnabled());
    list(dialog)->setCurrentRow(1);
    EXPECT_TRUE(restore_button(dialog)->isEnabled());
    dialog->reject();

    set_lang(QStringLiteral("ar"));
    auto* arabic = open();
    // Row 3 is the oldest backup, 10:00, made when there was one link and no note. The date and
    // digits keep their form in Arabic.
    EXPECT_EQ(lines(arabic).at(3),
              QString::fromUtf8("2026-12-15 10:00:00   الروابط: 1 · الملاحظات: 0   (يومية)"));
}

TEST_F(RestoreDialogTest, RestoreAsksFirstAndOnlyAYesRestores)
{
    add_link(QStringLiteral("Old"));
    const QString old_backup = backup_at(9, BackupKind::Daily);
    add_link(QStringLiteral("New"));
    backup_at(10, BackupKind::Import);

    QPointer<RestoreDialog> dialog = open();
    // The 10:00 backup is row 0, so row 1 is the 09:00 one, which holds only "Old".
    list(dialog)->setCurrentRow(1);
    scripted().yes_no_answers = {false};
    restore_button(dialog)->click();
    const auto asked = scripted().calls_of(QStringLiteral("question"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Restore"));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("2026-12-15 09:00:00")));
    EXPECT_TRUE(asked_for.empty());
    EXPECT_EQ(db()->list_links().size(), 2u);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());

    // The same dialog and selection are used again, so the second click has to ask anew.
    scripted().yes_no_answers = {true};
    restore_button(dialog)->click();
    // Exactly one entry: the click answered with no never reached the callback.
    EXPECT_EQ(asked_for, std::vector<QString>{old_backup});
    ASSERT_EQ(db()->list_links().size(), 1u);
    EXPECT_EQ(db()->list_links()[0].title, QStringLiteral("Old"));
    EXPECT_EQ(scripted().calls_of(QStringLiteral("info")).size(), 1u);
    EXPECT_TRUE(errors().empty());
    // The QPointer turns null only when the dialog is deleted, which may need the event loop,
    // hence the wait.
    EXPECT_TRUE(wait_until([&] { return dialog.isNull(); }));
}

TEST_F(RestoreDialogTest, FailureIsShownWithItsMessageAndTheDialogStays)
{
    add_link(QStringLiteral("Only"));
    backup_at(9, BackupKind::Daily);
    QPointer<RestoreDialog> dialog = open();
    list(dialog)->setCurrentRow(0);
    fail_with = "The file is damaged: page 3";
    scripted().yes_no_answers = {true};
    restore_button(dialog)->click();

    EXPECT_EQ(errors(), std::vector<QString>{QStringLiteral("The file is damaged: page 3")});
    EXPECT_EQ(asked_for.size(), 1u);
    // Gives a delayed close or deletion time to happen, so that finding the dialog still there
    // means something.
    pump(20);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(db()->list_links().size(), 1u);
}

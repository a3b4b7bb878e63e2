// Bookmark import and export as a person meets them, on the real main window: the summary and
// error boxes, icons through the image store, a file dropped on the links page, the export through
// the seam, and the duplicate-address question of the link dialogs.
#include "support/dialog_fixture.h"
#include "support/links_page_access.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/bookmark_transfer.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>

using namespace pellio;
using namespace pellio::testing;

namespace {

// Noise fills the pixels with random 32-bit values, which PNG can hardly compress, so the file
// stays near its raw size; 300 x 300 pixels are 360,000 raw bytes. A plain blue picture shrinks to
// very little.
QByteArray png(int w, int h, bool noise = false)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    if (noise) {
        auto* rng = QRandomGenerator::global();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, rng->generate());
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Imports and exports through the scripted seam: a test queues the file answer, starts the action,
// and reads the recorded boxes to learn how it ended. The helpers build bookmark files on disk and
// wait for the work that goes on after the starting call returns.
class BookmarkTransferTest : public DialogTest {
protected:
    // The file is closed when this returns, so the content is on disk before an import opens it.
    QString write(const QString& name, const QByteArray& content)
    {
        QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // A bookmark file with one folder and the given extra entries.
    QString bookmark_file(const QString& name, const QByteArray& entries)
    {
        // The entries come after the Reading folder's closing tag, so they sit beside it at the
        // top level. Each file therefore brings one link more than its entries: the "Read"
        // bookmark.
        return write(name,
                     "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Reading</H3>\n<DL><p>\n"
                     "<DT><A HREF=\"https://read.example/\" ADD_DATE=\"1600000000\">Read</A>\n</DL><p>\n" +
                         entries + "</DL><p>\n");
    }

    std::size_t boxes_shown()
    {
        return scripted().calls_of(QStringLiteral("info")).size() +
               scripted().calls_of(QStringLiteral("error")).size();
    }

    // Chooses the file through the seam and waits for the box that ends the import.
    void import_through_seam(const QString& path)
    {
        // Counted first, so that boxes from an earlier import in the same test do not end the
        // wait. The import goes on after the choosing call returns. A cancelled choice shows no
        // box and would use up the whole wait, so tests of that call choose_and_import_bookmarks()
        // directly.
        const std::size_t before = boxes_shown();
        scripted().file_answers.push_back(path);
        choose_and_import_bookmarks(app, *app->session());
        EXPECT_TRUE(wait_until([&] { return boxes_shown() > before; }, 20000));
    }

    // A file of `count` bookmarks under one folder, each at its own address.
    QString many_bookmarks(const QString& name, int count)
    {
        QByteArray entries;
        // One entry is 42 characters plus its number, so 48 bytes suffice for numbers of up to six
        // digits and the array need not grow in the loop.
        entries.reserve(qsizetype{count} * 48);
        for (int i = 0; i < count; ++i) {
            entries += "<DT><A HREF=\"https://many.example/" + QByteArray::number(i) + "\">n</A>\n";
        }
        return bookmark_file(name, entries);
    }

    bool importing() { return app->session()->workspace().importing(); }

    // Reads the combo box anew on each call, so it can be polled while the page catches up with an
    // import.
    QStringList filter_choices()
    {
        QStringList out;
        for (int i = 0; i < LinksPageTestAccess::cat_filter_opt(AppTestAccess::links_page(app))->count();
             ++i) {
            out << LinksPageTestAccess::cat_filter_opt(AppTestAccess::links_page(app))->itemText(i);
        }
        return out;
    }
};

TEST_F(BookmarkTransferTest, SummaryBoxInEnglishAndArabicAndTheFilterRendersAgain)
{
    // Stored without the trailing slash that the file's copy has; the two must still count as one
    // address.
    db()->add_link(QStringLiteral("Mine"), QStringLiteral("https://mine.example"), std::nullopt,
                   std::nullopt);
    // Three bookmarks reach the importer: "Read" is new, "Dup" is already stored and the
    // javascript: one is no web address. That gives the 1, 1, 1 and 1 of the summary, and two
    // links in the library.
    import_through_seam(bookmark_file(QStringLiteral("a.html"),
                                      "<DT><A HREF=\"https://mine.example/\">Dup</A>\n"
                                      "<DT><A HREF=\"javascript:void(0)\">JS</A>\n"));
    const auto infos = scripted().calls_of(QStringLiteral("info"));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, QStringLiteral("Import bookmarks…"));
    EXPECT_EQ(infos[0].text,
              QStringLiteral("Imported 1 links into 1 new categories. 1 were already in the library "
                             "and 1 were not web addresses."));
    EXPECT_TRUE(filter_choices().contains(QStringLiteral("Reading")));
    EXPECT_EQ(db()->list_links().size(), 2u);

    set_lang(QStringLiteral("ar"));
    // The second file brings "Read" and its folder again, so this time there is one new link, no
    // new category, one duplicate and no refused address.
    import_through_seam(
        bookmark_file(QStringLiteral("b.html"), "<DT><A HREF=\"https://new.example/\">New</A>\n"));
    // The first import's box is still in the record, so the newest call is the one to look at.
    const auto arabic = scripted().calls_of(QStringLiteral("info")).back();
    EXPECT_EQ(arabic.title, QStringLiteral("استيراد الإشارات المرجعية…"));
    EXPECT_EQ(arabic.text,
              QStringLiteral("تم استيراد 1 من الروابط في 0 من التصنيفات الجديدة. 1 موجودة في المكتبة "
                             "من قبل و0 ليست عناوين ويب."));
    EXPECT_TRUE(scripted().calls_of(QStringLiteral("error")).empty());
}

TEST_F(BookmarkTransferTest, ErrorBoxNamesTheFileAndTheReasonAndChangesNothing)
{
    // A link stored beforehand shows that a failed import leaves existing data alone: the count
    // must still be 1 at the end.
    db()->add_link(QStringLiteral("Mine"), QStringLiteral("https://mine.example"), std::nullopt,
                   std::nullopt);
    const QString path = write(QStringLiteral("notes.txt"), "shopping list\n");
    import_through_seam(path);
    const auto errors = scripted().calls_of(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Error");
    // The path is compared in the platform's own separators, as the message shows it. startsWith()
    // leaves whatever follows the reason unchecked.
    EXPECT_TRUE(errors[0].text.startsWith(QString(QStringLiteral("Could not import ") +
                                                  QDir::toNativeSeparators(path) +
                                                  QStringLiteral(": it is not a bookmark file"))))
        << errors[0].text.toStdString();
    EXPECT_TRUE(scripted().calls_of(QStringLiteral("info")).empty());
    EXPECT_EQ(db()->list_links().size(), 1u);

    // Cancelling the file choice does nothing at all.
    scripted().file_answers.emplace_back();
    // The empty answer stands for a cancelled choice. The error count stays at the one left by the
    // import above.
    choose_and_import_bookmarks(app, *app->session());
    EXPECT_EQ(scripted().calls_of(QStringLiteral("error")).size(), 1u);
}

// Five links carry different icon data: a valid picture, base64 that decodes to plain text, a
// picture over the size limit, picture bytes declared as text/html, and characters that are not
// base64. A refused icon must not fail the import, and its link must have no picture.
TEST_F(BookmarkTransferTest, IconDataUrisBecomePicturesOnlyWhenTheyAreSmallPictures)
{
    const QByteArray good = png(16, 16).toBase64();
    const QByteArray big = png(300, 300, true);
    // Checks the premise: if the noisy picture fitted within the limit, the "Big" entry would not
    // test the limit.
    ASSERT_GT(big.size(), MAX_ICON_BYTES);
    const QByteArray entries =
        "<DT><A HREF=\"https://good.example/\" ICON=\"data:image/png;base64," + good + "\">Good</A>\n" +
        "<DT><A HREF=\"https://text.example/\" ICON=\"data:image/png;base64," +
        QByteArray("not a picture").toBase64() + "\">Text</A>\n" +
        "<DT><A HREF=\"https://big.example/\" ICON=\"data:image/png;base64," + big.toBase64() +
        "\">Big</A>\n" + "<DT><A HREF=\"https://mime.example/\" ICON=\"data:text/html;base64," + good +
        "\">Mime</A>\n" +
        "<DT><A HREF=\"https://broken.example/\" ICON=\"data:image/png;base64,@@@\">Broken</A>\n";
    import_through_seam(bookmark_file(QStringLiteral("icons.html"), entries));
    ASSERT_TRUE(scripted().calls_of(QStringLiteral("error")).empty());

    int with_picture = 0;
    for (const LinkRow& row : db()->list_links()) {
        SCOPED_TRACE(row.title.toStdString());
        if (row.title == "Good") {
            ASSERT_TRUE(row.image_path.has_value());
            EXPECT_TRUE(row.image_path->endsWith(QStringLiteral(".png")));
            const auto picture = assets()->load_image(row.image_path);
            ASSERT_TRUE(picture.has_value());
            EXPECT_EQ(picture->size(), QSize(16, 16));
            ++with_picture;
        } else {
            // This also covers the "Read" bookmark, which has no ICON attribute.
            EXPECT_FALSE(row.image_path.has_value());
        }
    }
    // Proves that the "Good" row was really met; without it the loop would pass on an empty
    // library.
    EXPECT_EQ(with_picture, 1);
    // One stored file means that the refused icons left nothing behind in the image store.
    EXPECT_EQ(image_files().size(), 1);
}

TEST_F(BookmarkTransferTest, DroppingABookmarkFileOnTheLinksPageImportsIt)
{
    LinksPage* page = AppTestAccess::links_page(app);
    ASSERT_NE(page, nullptr);
    const QString path =
        bookmark_file(QStringLiteral("drop.html"), "<DT><A HREF=\"https://dropped.example/\">Dropped</A>\n");
    // The events keep a pointer to this object, so it has to outlive both sendEvent() calls.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});

    // A drop is offered first as a drag enter, and the page has to accept both. sendEvent()
    // delivers directly, so each verdict can be read on the next line.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    EXPECT_TRUE(drop.isAccepted());

    // Accepting the drop does not mean the import is over; the summary box marks its end. The two
    // links are "Read" and "Dropped".
    ASSERT_TRUE(wait_until([&] { return !scripted().calls_of(QStringLiteral("info")).empty(); }));
    EXPECT_EQ(db()->list_links().size(), 2u);
    EXPECT_TRUE(filter_choices().contains(QStringLiteral("Reading")));

    // Text, or two files at once, is not taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts from "not accepted", so a page that leaves the event untouched counts as refusing it.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(page, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(BookmarkTransferTest, ExportThroughTheSeamWritesIconsAndSaysHowItWent)
{
    // The picture is 64 x 48, larger than an exported icon. The export halves it to 32 x 24: the
    // longer side becomes 32 and the proportions stay.
    const QString picture = make_picture(QStringLiteral("logo.png"), 64, 48);
    db()->add_link(QStringLiteral("With picture"), QStringLiteral("https://pic.example/"), std::nullopt,
                   assets()->import_image(picture));
    const QString out = QDir(files.path()).filePath(QStringLiteral("out.html"));
    scripted().save_file_answers.push_back(out);
    choose_and_export_bookmarks(app, *app->session());

    const auto infos = scripted().calls_of(QStringLiteral("info"));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text,
              QString(QStringLiteral("Exported 1 links to ") + QDir::toNativeSeparators(out) + u'.'));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    const qsizetype at = html.indexOf("ICON=\"data:image/png;base64,");
    // Stops here if there is no icon, since the slice below would otherwise begin at a meaningless
    // position.
    ASSERT_GE(at, 0);
    const qsizetype start = at + int(strlen("ICON=\"data:image/png;base64,"));
    // Takes the base64 between the end of the prefix and the next quote, then decodes it as an
    // image, so the test checks a usable picture and not just the attribute's presence.
    const QImage icon =
        QImage::fromData(QByteArray::fromBase64(html.mid(start, html.indexOf('"', start) - start)));
    EXPECT_EQ(icon.size(), QSize(32, 24));
}

TEST_F(BookmarkTransferTest, AddDialogAsksBeforeStoringAKnownAddress)
{
    db()->add_link(QStringLiteral("Portal"), QStringLiteral("https://example.com"), std::nullopt,
                   std::nullopt);
    const QString picture = make_picture(QStringLiteral("p.png"));
    // A QPointer, because the dialog may delete itself once it closes; the checks below rely on it
    // turning null.
    QPointer<AddLinkDialog> dialog = new AddLinkDialog(app, app->session());
    dialog->show();
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("e_title")), QStringLiteral("Again"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("e_url")),
                     QStringLiteral("EXAMPLE.com:443"));
    scripted().file_answers.push_back(picture);
    dialog->choose_image();

    // The answer is queued before save() because the question is asked during that call. Answering
    // no must keep the dialog open with its entries and store nothing.
    scripted().yes_no_answers.push_back(false);
    dialog->save();
    const auto questions = scripted().calls_of(QStringLiteral("question"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Link already saved"));
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("\"Portal\""))) << questions[0].text.toStdString();
    // Guards the uses of the dialog below: had a refused save closed and deleted it, they would go
    // through a null pointer.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("e_title"))->text(), QStringLiteral("Again"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("e_url"))->text(),
              QStringLiteral("EXAMPLE.com:443"));
    EXPECT_EQ(db()->list_links().size(), 1u);

    // The same dialog is saved again, this time with a yes, so the known address is stored a
    // second time.
    scripted().yes_no_answers.push_back(true);
    dialog->save();
    // Hidden and deleted both count as closed. The list has the newest link first, so "Again" is
    // at index 0.
    EXPECT_TRUE(wait_until([&] { return dialog.isNull() || !dialog->isVisible(); }, 2000));
    const auto links = db()->list_links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].title, QStringLiteral("Again"));
}

TEST_F(BookmarkTransferTest, EditDialogAsksOnlyAboutOtherLinks)
{
    db()->add_link(QStringLiteral("One"), QStringLiteral("https://one.example/"), std::nullopt, std::nullopt);
    db()->add_link(QStringLiteral("Two"), QStringLiteral("https://two.example/"), std::nullopt, std::nullopt);
    // The list starts with the link added last, so this is the id of "Two".
    const qint64 two = db()->list_links().front().id;

    // Saving "Two" unchanged: its address is in the library, but as its own, so no question may
    // come up.
    QPointer<EditLinkDialog> same = new EditLinkDialog(app, app->session(), two);
    same->show();
    same->save();
    EXPECT_TRUE(scripted().calls_of(QStringLiteral("question")).empty());
    EXPECT_TRUE(wait_until([&] { return same.isNull() || !same->isVisible(); }, 2000));

    QPointer<EditLinkDialog> dialog = new EditLinkDialog(app, app->session(), two);
    dialog->show();
    // Matches "One" although the scheme is in capitals and the trailing slash is absent. The
    // refusal must leave both the typed text and the stored address as they are.
    dialog->findChild<QLineEdit*>(QStringLiteral("e_url"))->setText(QStringLiteral("HTTPS://one.example"));
    scripted().yes_no_answers.push_back(false);
    dialog->save();
    const auto questions = scripted().calls_of(QStringLiteral("question"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("\"One\"")));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("e_url"))->text(),
              QStringLiteral("HTTPS://one.example"));
    EXPECT_EQ(db()->get_link(two)->url, QStringLiteral("https://two.example/"));
    // The refused save left the dialog open, so the test closes it.
    dialog->reject();
}

TEST_F(BookmarkTransferTest, SettingsLibrarySectionImportsAndExports)
{
    app->open_settings();
    QPointer<SettingsDialog> dialog = app->findChild<SettingsDialog*>();
    ASSERT_FALSE(dialog.isNull());
    auto* import_button = dialog->findChild<QAbstractButton*>(QStringLiteral("btn_import_bookmarks"));
    auto* export_button = dialog->findChild<QAbstractButton*>(QStringLiteral("btn_export_bookmarks"));
    ASSERT_NE(import_button, nullptr);
    ASSERT_NE(export_button, nullptr);
    EXPECT_EQ(import_button->text(), QStringLiteral("Import bookmarks…"));
    EXPECT_EQ(export_button->text(), QStringLiteral("Export bookmarks…"));
    // The dialog grew to show the section whole.
    EXPECT_GE(dialog->height(), export_button->mapTo(dialog, QPoint(0, export_button->height())).y());

    scripted().file_answers.push_back(bookmark_file(
        QStringLiteral("s.html"), "<DT><A HREF=\"https://settings.example/\">From settings</A>\n"));
    // The click starts the import and returns; the summary box shows when it is done. The file
    // adds "Read" and "From settings", hence two links.
    import_button->click();
    ASSERT_TRUE(wait_until([&] { return scripted().calls_of(QStringLiteral("info")).size() == 1u; }));
    EXPECT_EQ(db()->list_links().size(), 2u);
    EXPECT_TRUE(wait_until([&] { return filter_choices().contains(QStringLiteral("Reading")); }, 2000));

    const QString out = QDir(files.path()).filePath(QStringLiteral("from-settings.html"));
    scripted().save_file_answers.push_back(out);
    export_button->click();
    // Unlike the import, the export has finished by the time the click returns, so the file is
    // checked without waiting.
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(scripted().calls_of(QStringLiteral("save_file")).size(), 1u);
    dialog->reject();
}

TEST_F(BookmarkTransferTest, LibraryButtonsShowTheirWholeTextsInBothLanguages)
{
    // English fits both buttons in one row, while Arabic has them one below the other; the flag
    // records which layout is expected.
    for (const auto& [lang, side_by_side] : {std::pair{"en", true}, std::pair{"ar", false}}) {
        SCOPED_TRACE(lang);
        // Set before the dialog opens, so that it comes up in this language.
        set_lang(QString::fromLatin1(lang));
        app->open_settings();
        QPointer<SettingsDialog> dialog = app->findChild<SettingsDialog*>();
        ASSERT_FALSE(dialog.isNull());
        // Runs a pending layout now; otherwise the sizes and positions read below could be out of
        // date.
        dialog->layout()->activate();
        const auto* import_button =
            dialog->findChild<QAbstractButton*>(QStringLiteral("btn_import_bookmarks"));
        const auto* export_button =
            dialog->findChild<QAbstractButton*>(QStringLiteral("btn_export_bookmarks"));
        for (const auto* button : {import_button, export_button}) {
            // A button narrower than its size hint would cut its text.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            // The button's corner is mapped to the dialog's coordinates, so that a button inside
            // nested widgets can be compared with the dialog's own rectangle.
            const QRect in_dialog(button->mapTo(dialog.data(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(in_dialog));
        }
        EXPECT_EQ(import_button->y() == export_button->y(), side_by_side);
        // Deleted at once rather than queued, so findChild() in the next round cannot return this
        // dialog.
        delete dialog.data();
    }
}

TEST_F(BookmarkTransferTest, ASlowImportShowsItsProgressAndItsCancelLeavesTheLibraryAsItWas)
{
    const QString path = many_bookmarks(QStringLiteral("many.html"), 3000);
    const auto before = db()->list_links().size();

    // Another program holds the writer's lock: the import waits for it past the half second after
    // which the progress shows, while the window goes on.
    SQLite::Database other(db()->db_path.toStdString(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock straight away, before a statement has written anything,
    // so the import cannot store its links until the rollback below.
    other.exec("BEGIN IMMEDIATE;");
    scripted().file_answers.push_back(path);
    choose_and_import_bookmarks(app, *app->session());
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(wait_until([&] {
        // Looked up again on each pass. Existing is not enough: the progress dialog can be there
        // before it is shown, so the wait also asks for visibility.
        progress = app->findChild<QProgressDialog*>(QStringLiteral("import_progress"));
        return progress != nullptr && progress->isVisible();
    }));
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Import bookmarks…"));
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    // The cancel has to come before the rollback. With the lock released first, the import could
    // finish its write before the click arrived.
    QTest::mouseClick(cancel, Qt::LeftButton);
    other.exec("ROLLBACK;");

    // The cancelled import ends in its own time, and neither the library nor the boxes can be
    // judged before it has.
    ASSERT_TRUE(wait_until([&] { return !importing(); }, 20000));
    EXPECT_EQ(db()->list_links().size(), before);
    EXPECT_TRUE(scripted().calls_of(QStringLiteral("info")).empty());
    EXPECT_TRUE(scripted().calls_of(QStringLiteral("error")).empty());
    // The outside-change check the import held works again: a change by another program shows.
    const quint64 generation = app->session()->library().links_generation();
    // The rollback left this connection without a transaction, so the insert commits by itself,
    // and the library has to notice it as a change from outside.
    other.exec(
        "INSERT INTO links(title, url, created_at) VALUES ('Other', 'https://other.example/', "
        "'2026-01-01T00:00:00');");
    EXPECT_TRUE(wait_until([&] { return app->session()->library().links_generation() != generation; }));
}

TEST_F(BookmarkTransferTest, AnImportIsAnnouncedOnceAndTakenBackAsOneStep)
{
    Library& library = app->session()->library();
    std::vector<LibraryChange::Kind> link_changes;
    // Connected before the import starts, so its announcement cannot be missed.
    QObject::connect(&library, &Library::links_changed,
                     [&](const LibraryChange& change) { link_changes.push_back(change.kind); });
    const auto before = db()->list_links().size();
    const auto categories = db()->list_categories().size();
    import_through_seam(many_bookmarks(QStringLiteral("once.html"), 2000));
    // The file's own bookmark besides the many.
    ASSERT_EQ(db()->list_links().size(), before + 2001);
    // Well past the outside-change check: the import's own commit is not a reload.
    QTest::qWait(Library::OUTSIDE_CHECK_MS * 2);
    // Exactly one entry: announcing each link would give 2001, and taking the import's own commit
    // for a foreign change would add another.
    EXPECT_EQ(link_changes, std::vector<LibraryChange::Kind>{LibraryChange::Kind::added});

    // One undo takes back the 2001 links and the Reading category together. Nothing is left to
    // undo afterwards, so the import was recorded as a single step.
    ASSERT_TRUE(library.undo());
    EXPECT_EQ(db()->list_links().size(), before);
    EXPECT_EQ(db()->list_categories().size(), categories);
    EXPECT_FALSE(library.can_undo());
}

}  // namespace

namespace {

// Closing the window an import runs over, while it runs, cancels it: nothing is stored, nothing
// is said, and nothing is deleted twice.
TEST_F(BookmarkTransferTest, ClosingTheSettingsOrTheMainWindowDuringAnImportCancelsIt)
{
    // Large enough that the import should still be at work when the window closes 100 or 300 ms
    // later.
    const QString path = many_bookmarks(QStringLiteral("closing.html"), 100000);
    // Copied now, because db() cannot be used once the main window is gone.
    const QString db_path = db()->db_path;
    const auto before = db()->list_links().size();

    // The settings dialog comes first because the main window survives its closing; closing the
    // main window ends the app, so that has to be the last round.
    for (const bool main_window : {false, true}) {
        SCOPED_TRACE(main_window ? "main window" : "settings dialog");
        app->open_settings();
        QPointer<SettingsDialog> dialog = app->findChild<SettingsDialog*>();
        ASSERT_FALSE(dialog.isNull());
        auto* import_button = dialog->findChild<QAbstractButton*>(QStringLiteral("btn_import_bookmarks"));
        ASSERT_NE(import_button, nullptr);
        scripted().file_answers.push_back(path);
        import_button->click();
        // The progress dialog exists as soon as the click returns, whether or not it is visible
        // yet.
        ASSERT_NE(app->findChild<QProgressDialog*>(QStringLiteral("import_progress")), nullptr);
        EXPECT_TRUE(importing());
        // A moment into the import: reading, planning or writing.
        QTest::qWait(main_window ? 300 : 100);
        if (main_window) {
            app->close();
        } else {
            dialog->close();
        }
        // Closing the main window must take the settings dialog with it, so this holds in both
        // rounds.
        EXPECT_TRUE(wait_until([&] { return dialog.isNull(); }));
        // importing() and db() go through the app, which may already be destroyed in the main
        // window's round; the check after the loop covers that case.
        if (!main_window) {
            EXPECT_TRUE(wait_until([&] { return !importing(); }, 20000));
            EXPECT_EQ(db()->list_links().size(), before);
        }
        EXPECT_TRUE(scripted().calls_of(QStringLiteral("info")).empty());
        EXPECT_TRUE(scripted().calls_of(QStringLiteral("error")).empty());
    }
    EXPECT_TRUE(wait_until([&] { return app.isNull(); }));
    // Opens the file afresh after the app is gone, so the count shows what was really stored and
    // not what a window remembered.
    Database after(db_path);
    EXPECT_EQ(after.list_links().size(), before);
}

}  // namespace

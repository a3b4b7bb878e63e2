/*
 * Drives the dialogs for adding and editing a link through their entries, buttons and keys, then
 * checks the stored link, the picture files and the recorded messages. The fixture counts the
 * saved signal, and pictures are picked through scripted file answers that must be set before
 * choose_image() runs. When adding, a save settles the picture first, by copying the chosen file
 * or asking the site, and validates afterwards, so a failed save can leave a file behind. Editing
 * starts from a stored link and fetches nothing. Tests that need a site run a small local server.
 */
#include "support/dialog_fixture.h"
#include "support/link_dialog_access.h"
#include "support/links_page_access.h"

#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/links/link_views.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/segmented_button.h"
#include "pellio/ui/style/styled_button.h"
#include "support/test_server.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace pellio;
using namespace pellio::testing;

namespace {

class LinkDialogTest : public DialogTest {
protected:
    // The constructor shows the window, and the dialog deletes itself once it has closed. A failed
    // save keeps it open, so callers track it with a QPointer.
    AddLinkDialog* open_add()
    {
        auto* dialog = new AddLinkDialog(app, app->session());
        QObject::connect(dialog, &AddLinkDialog::saved, [this] { ++saved; });
        return dialog;
    }

    // For an id that is not in the database the constructor throws InvalidValueError, so no dialog
    // is returned and nothing is connected.
    EditLinkDialog* open_edit(qint64 link_id)
    {
        auto* dialog = new EditLinkDialog(app, app->session(), link_id);
        QObject::connect(dialog, &EditLinkDialog::saved, [this] { ++saved; });
        return dialog;
    }

    // Adds a link with a stored picture; returns its id.
    qint64 add_link(const QString& title, std::optional<qint64> category = std::nullopt,
                    std::optional<QString> image = std::nullopt)
    {
        return app->session()->library().add_link(title, QStringLiteral("https://example.org/") + title,
                                                  category, image);
    }

    // Sends real key presses after clearing, so the entry sees what a user would type. An empty
    // text just leaves it cleared.
    static void type(QLineEdit* entry, const QString& text)
    {
        entry->clear();
        QTest::keyClicks(entry, text);
    }

    // A closed dialog is deleted later by the event loop, so checking the pointer straight after
    // closing would be too early.
    template <typename T>
    static bool gone(const QPointer<T>& dialog)
    {
        return wait_until([&] { return dialog.isNull(); }, 2000);
    }

    // Shared by both kinds of dialog and by all dialogs a test opens through the two helpers.
    int saved = 0;
};

// Encodes a plain blue picture in memory, so that a test can serve it and later compare the stored
// file with the same bytes.
QByteArray png_bytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Divides by the device pixel ratio, so the result does not depend on the screen: 256 x 256 pixels
// at a ratio of 2 count as 128 x 128. Without a picture the size is invalid, and isEmpty() is true
// for it.
QSize logical_size(const QLabel* label)
{
    const QPixmap pm = label->pixmap();
    return pm.isNull() ? QSize() : (QSizeF(pm.size()) / pm.devicePixelRatio()).toSize();
}

// "Apps" is added after "General" exists but sorts before it, so finding it selected shows that
// the name decides and not the order of creation.
TEST_F(LinkDialogTest, AddDialogLayoutAndFirstCategoryInNameOrder)
{
    db()->add_category(QStringLiteral("Apps"));
    QPointer<AddLinkDialog> dialog = open_add();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Add Link");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->width(), 540);
    // Only a lower bound, unlike the width, while the next check still requires that the user
    // cannot change the size.
    EXPECT_GE(dialog->height(), 420);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->findChild<QLabel*>("heading")->text(), "Add Link");
    EXPECT_EQ(e_title(dialog)->placeholderText(), "e.g. Company Portal");
    EXPECT_EQ(e_url(dialog)->placeholderText(), "https://...");
    EXPECT_EQ(img_label(dialog)->text(), "No image selected");
    EXPECT_EQ(dialog->findChild<NeonButton*>("btn_add_category")->text(), "Add Category");
    EXPECT_EQ(dialog->findChild<NeonButton*>("btn_save")->text(), "Save");
    EXPECT_EQ(dialog->findChild<DangerButton*>("btn_cancel")->text(), "Cancel");
    ASSERT_EQ(opt_cat(dialog)->count(), 2);
    EXPECT_EQ(dialog->cat_var(), "Apps");
    // The menu shows names, and this map leads from a name to the id that is saved with the link.
    EXPECT_EQ(LinkDialogTestAccess::cat_map(dialog).value("Apps"), category_id("Apps"));
    EXPECT_EQ(LinkDialogTestAccess::cat_map(dialog).value("General"), category_id("General"));
}

TEST_F(LinkDialogTest, ArabicTexts)
{
    set_lang("ar");
    QPointer<AddLinkDialog> dialog = open_add();
    // Compared with the translation table and then with the literal text, so a missing or changed
    // translation is noticed as well.
    EXPECT_EQ(dialog->windowTitle(), t("add_link_title"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("إضافة رابط"));
    // The placeholders are not translated.
    EXPECT_EQ(e_title(dialog)->placeholderText(), "e.g. Company Portal");
}

// The title is checked before the URL, so two empty entries give one message about the title.
// Blanks alone count as empty.
TEST_F(LinkDialogTest, ValidationErrorsKeepTheDialogOpenAndFetchNothing)
{
    struct Case {
        const char* title;
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        {"", "", "Title is required."},
        {"   ", "https://example.org", "Title is required."},
        {"Portal", "", "URL is required."},
        {"Portal", "   ", "URL is required."},
    };
    QPointer<AddLinkDialog> dialog = open_add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // errors() collects since the last clear, and one message is expected per case.
        scripted().calls.clear();
        type(e_title(dialog), QString::fromUtf8(c.title));
        type(e_url(dialog), QString::fromUtf8(c.url));
        dialog->save();
        EXPECT_EQ(errors(), std::vector<QString>{QString::fromUtf8(c.message)});
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        // The entry keeps the text as typed, so "   " is still there after it was refused.
        EXPECT_EQ(e_title(dialog)->text(), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(db()->list_links().empty());
    // The icon step gets an empty URL and writes nothing.
    EXPECT_TRUE(image_files().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LinkDialogTest, SavingStoresTheLinkClearsTheCacheCallsBackAndCloses)
{
    const QString picture = make_picture("logo.png");
    scripted().file_answers.push_back(picture);
    QPointer<AddLinkDialog> dialog = open_add();
    type(e_title(dialog), "  Portal  ");
    type(e_url(dialog), "  example.com ");
    dialog->choose_image();
    // A thumbnail cached before the save is dropped by it.
    const QString earlier = assets()->import_image(picture);
    // Fills the cache and keeps the picture, whose key is compared after the save.
    const auto before = assets()->thumb(earlier, 56);
    ASSERT_TRUE(before.has_value());
    dialog->findChild<NeonButton*>("btn_save")->click();

    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(gone(dialog));
    const auto links = db()->list_links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].title, "Portal");
    EXPECT_EQ(links[0].url, "https://example.com");
    EXPECT_EQ(links[0].category_name, std::optional<QString>("General"));
    ASSERT_TRUE(links[0].image_path.has_value());
    // The stored path is relative to the data directory and has to be joined with it before the
    // file can be found.
    EXPECT_TRUE(QFile::exists(QDir(assets()->data_dir).filePath(*links[0].image_path)));
    // A cached pixmap would come back with the same key. A different key shows that the thumbnail
    // was made anew after the save.
    EXPECT_NE(assets()->thumb(earlier, 56)->cacheKey(), before->cacheKey());
}

TEST_F(LinkDialogTest, SiteIconIsFetchedWithABusyCursorAndShownInTheGrid)
{
    TestServer server;
    // Kept so that the stored file can be compared with exactly what the server sent.
    const QByteArray icon = png_bytes(32, 32);
    server.serve("/", 200, "text/html",
                 std::string("<html><head><link rel=\"icon\" href=\"/i.png\"></head></html>"));
    // Held for 150 ms so that the 10 ms watcher has time to see the cursor during the download.
    server.server().Get("/i.png", [&](const httplib::Request&, httplib::Response& res) {
        server.hold(std::chrono::milliseconds(150));
        res.set_content(icon.toStdString(), "image/png");
    });
    server.start();

    // Taken before the dialog opens, so that the single render after the save can be told apart
    // from earlier ones.
    const int renders = AppTestAccess::links_page(app)->render_count();
    LinksPageTestAccess::btn_add_link(AppTestAccess::links_page(app))->click();
    QPointer<AddLinkDialog> dialog = app->findChild<AddLinkDialog*>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    type(e_title(dialog), "Local");
    type(e_url(dialog), server.base_url());
    // Timers still run while the window waits for the network; they watch the cursor.
    bool busy_seen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        busy_seen = busy_seen || (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    });
    watcher.start(10);
    // Return saves, and the key press comes back only after the fetch is over, so the watcher can
    // be stopped right away.
    QTest::keyClick(e_url(dialog), Qt::Key_Return);
    watcher.stop();

    EXPECT_TRUE(busy_seen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(server.request_count("/i.png"), 1);
    EXPECT_TRUE(gone(dialog));
    const auto links = db()->list_links();
    ASSERT_EQ(links.size(), 1u);
    ASSERT_TRUE(links[0].image_path.has_value());
    // The path starts below the data directory, not at the root of the disk, and the bytes read
    // next must equal the served icon: it is stored without being encoded again.
    EXPECT_TRUE(links[0].image_path->startsWith("images/"));
    QFile stored(QDir(assets()->data_dir).filePath(*links[0].image_path));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), icon);
    // The page renders again and its Desktop grid shows the icon instead of the placeholder tile.
    EXPECT_EQ(AppTestAccess::links_page(app)->render_count(), renders + 1);
    // The thumbnail may reach its cell after the page has rendered, so the grid is searched
    // repeatedly until it is there.
    EXPECT_TRUE(wait_until([&] {
        for (LinkCell* cell : AppTestAccess::links_page(app)->findChildren<LinkCell*>()) {
            if (cell->title() == "Local" && cell->has_thumbnail()) {
                return true;
            }
        }
        return false;
    }));
}

TEST_F(LinkDialogTest, AnAddressWithoutSchemeIsCompletedWithHttpsBeforeTheIconStep)
{
    // A plain HTTP server: the icon step must knock with TLS, so no HTTP request gets through.
    TestServer server;
    // The server does have an icon to give. If the address were tried as plain HTTP, the request
    // would be counted and a picture stored.
    server.serve("/favicon.ico", 200, "image/x-icon", png_bytes(16, 16));
    const QString typed = QStringLiteral("127.0.0.1:%1").arg(server.port());
    QPointer<AddLinkDialog> dialog = open_add();
    type(e_title(dialog), "Bare");
    type(e_url(dialog), typed);
    // The icon step fails here, but a link without an icon is still worth saving, so no error is
    // shown.
    dialog->save();

    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(server.request_count(), 0);
    const auto links = db()->list_links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, "https://" + typed);
    EXPECT_FALSE(links[0].image_path.has_value());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The picture is copied before the title is checked and is not removed when the check fails, so
// two attempts leave two files for one choice.
TEST_F(LinkDialogTest, AFailedSaveLeavesEachCopyOfTheChosenPicture)
{
    scripted().file_answers.push_back(make_picture("photo.png"));
    QPointer<AddLinkDialog> dialog = open_add();
    dialog->choose_image();
    type(e_url(dialog), "https://example.org");
    dialog->save();
    EXPECT_EQ(image_files().size(), 1);
    dialog->save();
    // The recorded calls are not cleared between the attempts, so both messages are listed.
    EXPECT_EQ(errors(), (std::vector<QString>{"Title is required.", "Title is required."}));
    EXPECT_EQ(image_files().size(), 2);
    EXPECT_TRUE(db()->list_links().empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(img_label(dialog)->text(), "photo.png");
}

TEST_F(LinkDialogTest, ChoosingPicturesPreviewsThemAt128)
{
    QPointer<AddLinkDialog> dialog = open_add();
    // Cancelling keeps the earlier choice.
    scripted().file_answers = {make_picture("wide.png", 300, 100), QString()};
    // The first call takes the picture, the second the empty answer that stands for a cancelled
    // file window.
    dialog->choose_image();
    dialog->choose_image();
    const auto asked = scripted().calls_of("open_file");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Choose Image");
    EXPECT_EQ(asked[0].text, "Images (*.png *.jpg *.jpeg *.webp *.bmp *.ico)");
    EXPECT_EQ(img_label(dialog)->text(), "wide.png");
    // The preview is square whatever the shape of the picture: 300 x 100 still gives 128 x 128.
    EXPECT_EQ(logical_size(preview(dialog)), QSize(128, 128));
    EXPECT_TRUE(preview(dialog)->text().isEmpty());

    // A file that does not decode: the failure text, but the choice stays and a save copies it.
    const QString broken = make_broken_picture("broken.png");
    scripted().file_answers = {broken};
    dialog->choose_image();
    EXPECT_EQ(img_label(dialog)->text(), "broken.png");
    EXPECT_EQ(preview(dialog)->text(), "(Preview failed)");
    EXPECT_TRUE(preview(dialog)->pixmap().isNull());
    // The choice is remembered although the preview failed, since saving copies the file and does
    // not need to decode it.
    EXPECT_EQ(LinkDialogTestAccess::selected_image_src(dialog), std::optional<QString>(broken));
    type(e_title(dialog), "Broken");
    type(e_url(dialog), "https://example.org");
    dialog->save();
    EXPECT_TRUE(errors().empty());
    // Two pictures were chosen but one file exists, because choosing copies nothing and the save
    // copies the last choice.
    EXPECT_EQ(image_files().size(), 1);
    EXPECT_TRUE(image_files().first().endsWith(".png"));
}

// A camera's 48-megapixel photo previews and gets its thumbnail (read scaled, past the image
// reader's own 128 MB limit); a picture that declares more than 100 megapixels is refused when
// chosen, in the window's language, and the earlier choice stays.
TEST_F(LinkDialogTest, BigPhotosPreviewAndLargerOnesAreRefusedWhenChosen)
{
    QString photo = QDir(files.path()).filePath(QStringLiteral("photo.jpg"));
    {
        // 8000 x 6000 pixels at 3 bytes each are 144 million bytes, so decoding at full size would
        // already pass the reader's limit.
        QImage image(8000, 6000, QImage::Format_RGB888);
        image.fill(QColor(30, 120, 200));
        ASSERT_TRUE(image.save(photo, "JPEG", 60));
    }
    // A PNG that declares 12000 x 9000 and holds 16 bytes of pixels.
    QString huge = QDir(files.path()).filePath(QStringLiteral("huge.png"));
    {
        // 12000 x 9000 makes 108 megapixels, just over the 100 allowed. With so little pixel data
        // in the file, the refusal has to come from the declared size.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200002ee0000023280806000000cd2971e800000"
                                "00b49444154789c63604005000010000139bd8f650000000049454e44ae426082"));
    }
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        app->set_language(QString::fromLatin1(lang));
        QPointer<AddLinkDialog> dialog = open_add();
        // Taken in this order, so the first choice below is the photo and the second the picture
        // that is refused.
        scripted().file_answers = {photo, huge};
        dialog->choose_image();
        EXPECT_EQ(logical_size(preview(dialog)), QSize(128, 128));
        EXPECT_TRUE(preview(dialog)->text().isEmpty());
        dialog->choose_image();
        // The photo went through without a message, so the only error belongs to the second
        // choice.
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors().back(), QString::fromLatin1(lang) == "ar"
                                       ? QString::fromUtf8("الصورة كبيرة جدًا (12000 × 9000).")
                                       : QString::fromUtf8("The picture is too large (12000 × 9000)."));
        EXPECT_EQ(img_label(dialog)->text(), "photo.jpg");
        // The refused file must not replace the choice, or a save would copy it.
        EXPECT_EQ(LinkDialogTestAccess::selected_image_src(dialog), std::optional<QString>(photo));
        scripted().calls.clear();
        dialog->reject();
    }
    // Importing and making a thumbnail is a separate path from the preview and has to cope with
    // the same large photo.
    const std::optional<QString> stored = assets()->import_image(photo);
    const auto thumb = assets()->thumb(stored, 56);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_FALSE(thumb->isNull());
}

// The cases run on one dialog and add up. Cancelling and a blank answer both leave without a
// message, "  Travel  " is trimmed and selected, a repeated "Travel" is refused and stays
// selected, and "travel" counts as a new name.
TEST_F(LinkDialogTest, InlineCategory)
{
    struct Case {
        QString answer;  // null: cancelled
        QStringList categories_after;
        QString selected_after;
        QString error;
    };
    const Case cases[] = {
        {QString(), {"General"}, "General", {}},
        {"   ", {"General"}, "General", {}},
        {"  Travel  ", {"General", "Travel"}, "Travel", {}},
        {"Travel", {"General", "Travel"}, "Travel", "This category already exists."},
        {"travel", {"General", "travel", "Travel"}, "travel", {}},
        {"apps", {"apps", "General", "travel", "Travel"}, "apps", {}},
    };
    QPointer<AddLinkDialog> dialog = open_add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        scripted().calls.clear();
        // Null and blanks are separate answers: null means the prompt was cancelled, blanks mean
        // it was confirmed with nothing usable.
        scripted().text_answers = {c.answer};
        dialog->findChild<NeonButton*>("btn_add_category")->click();
        const auto prompts = scripted().calls_of("text");
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].title, "Add Category");
        EXPECT_EQ(prompts[0].text, "Category: ");
        // travel and Travel tie in name order, so only the sets are compared; the menu follows the database.
        QStringList stored = category_names();
        QStringList offered;
        for (int i = 0; i < opt_cat(dialog)->count(); ++i) {
            offered << opt_cat(dialog)->itemText(i);
        }
        // Compared before sorting, so the menu has to offer the names in the same order as the
        // database.
        EXPECT_EQ(offered, stored);
        stored.sort();
        QStringList expected = c.categories_after;
        expected.sort();
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(dialog->cat_var(), c.selected_after);
        EXPECT_EQ(errors(), c.error.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.error});
    }
    // The new category is the one the link goes into; it stays when the dialog is cancelled.
    type(e_title(dialog), "T");
    type(e_url(dialog), "https://example.org");
    scripted().file_answers = {make_picture("a.png")};
    dialog->choose_image();
    // "apps" was added last and is still selected, so the link has to be stored there.
    dialog->save();
    ASSERT_EQ(db()->list_links().size(), 1u);
    EXPECT_EQ(db()->list_links()[0].category_name, std::optional<QString>("apps"));
}

// The menu still shows one entry, "General", so that it is not blank, but the map has no id for
// it. The save finds no id and stores the link without a category instead of failing.
TEST_F(LinkDialogTest, WithoutAnyCategoryTheLinkIsStoredUncategorised)
{
    db()->delete_category(category_id("General"));
    QPointer<AddLinkDialog> dialog = open_add();
    EXPECT_EQ(opt_cat(dialog)->count(), 1);
    EXPECT_EQ(dialog->cat_var(), "General");
    EXPECT_TRUE(LinkDialogTestAccess::cat_map(dialog).isEmpty());
    scripted().file_answers = {make_picture("a.png")};
    dialog->choose_image();
    type(e_title(dialog), "T");
    type(e_url(dialog), "https://example.org");
    dialog->save();
    ASSERT_EQ(db()->list_links().size(), 1u);
    EXPECT_FALSE(db()->list_links()[0].category_name.has_value());
}

// Both entries are filled in for each way out, so a save made by mistake would succeed and show up
// as a stored link.
TEST_F(LinkDialogTest, ReturnSavesWhileEscapeCancelAndCloseDoNot)
{
    enum class Way { Escape, Cancel, CloseButton };
    for (Way way : {Way::Escape, Way::Cancel, Way::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(way));
        QPointer<AddLinkDialog> dialog = open_add();
        type(e_title(dialog), "Kept out");
        type(e_url(dialog), "https://example.org");
        switch (way) {
            case Way::Escape:
                QTest::keyClick(e_title(dialog), Qt::Key_Escape);
                break;
            case Way::Cancel:
                dialog->findChild<DangerButton*>("btn_cancel")->click();
                break;
            case Way::CloseButton:
                dialog->close();
                break;
        }
        // Waits here so that one dialog is gone before the next round opens another.
        EXPECT_TRUE(gone(dialog));
    }
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(db()->list_links().empty());

    QPointer<AddLinkDialog> dialog = open_add();
    scripted().file_answers = {make_picture("a.png")};
    dialog->choose_image();
    type(e_title(dialog), "By key");
    type(e_url(dialog), "https://example.org");
    // Return anywhere, also with the focus on a button.
    dialog->findChild<NeonButton*>("btn_choose_image")->setFocus();
    // The focused button must not take the key for itself: Return has to save the link and not
    // open another file window.
    QTest::keyClick(dialog->findChild<NeonButton*>("btn_choose_image"), Qt::Key_Return);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(db()->list_links().size(), 1u);
    EXPECT_TRUE(gone(dialog));
}

// The link is stored first, then saved is emitted, then the dialog closes. An exception from the
// slot stops this before the last step, so the error is shown over an open dialog while the link
// already exists.
TEST_F(LinkDialogTest, AFailingCallbackIsReportedAndTheDialogStaysAlthoughTheLinkIsStored)
{
    // Built directly because this test connects a slot of its own that throws, in place of the
    // counter.
    QPointer<AddLinkDialog> dialog = new AddLinkDialog(app, app->session());
    QObject::connect(dialog, &AddLinkDialog::saved, [] { throw std::runtime_error("render broke"); });
    scripted().file_answers = {make_picture("a.png")};
    dialog->choose_image();
    type(e_title(dialog), "T");
    type(e_url(dialog), "https://example.org");
    dialog->save();
    EXPECT_EQ(errors(), std::vector<QString>{"render broke"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(db()->list_links().size(), 1u);
}

TEST_F(LinkDialogTest, EditDialogStartsFromTheStoredLink)
{
    db()->add_category(QStringLiteral("Work"));
    const QString picture_ref = assets()->import_image(make_picture("p.png", 64, 32));
    // All fields that the dialog can show are set, so that the later checks can tell a loaded
    // value from a default.
    const qint64 id = add_link("Portal", category_id("Work"), picture_ref);
    QPointer<EditLinkDialog> dialog = open_edit(id);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Edit: Portal");
    EXPECT_EQ(dialog->findChild<QLabel*>("heading")->text(), "Edit Add Link");
    EXPECT_EQ(dialog->width(), 540);
    EXPECT_GE(dialog->height(), 460);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // The whole preview fits inside the form.
    auto* form = dialog->findChild<QWidget*>("form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(preview(dialog)->height(), 128);
    // Maps the lower edge of the preview, 128 below its top, into the form. A value above the
    // form's height would mean that the picture is cut off.
    EXPECT_LE(preview(dialog)->mapTo(form, QPoint(0, 128)).y(), form->height());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(e_title(dialog)->text(), "Portal");
    EXPECT_EQ(e_url(dialog)->text(), "https://example.org/Portal");
    EXPECT_TRUE(e_title(dialog)->placeholderText().isEmpty());
    EXPECT_EQ(dialog->cat_var(), "Work");
    EXPECT_EQ(img_label(dialog)->text(), QFileInfo(picture_ref).fileName());
    EXPECT_EQ(logical_size(preview(dialog)), QSize(128, 128));
    EXPECT_EQ(dialog->findChild<DangerButton*>("btn_delete_image")->text(), "Delete");
    // New categories can be made while adding a link, not while editing one.
    EXPECT_EQ(dialog->findChild<NeonButton*>("btn_add_category"), nullptr);

    type(e_title(dialog), "Portal 2");
    // Enter on the keypad is a different key from Return and has to save as well.
    QTest::keyClick(e_url(dialog), Qt::Key_Enter);
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(gone(dialog));
    const auto link = db()->get_link(id);
    EXPECT_EQ(link->title, "Portal 2");
    // Only the title was edited, so the picture and the category must come through the save
    // unchanged.
    EXPECT_EQ(link->image_path, std::optional<QString>(picture_ref));
    EXPECT_EQ(link->category_name, std::optional<QString>("Work"));
    // Editing never fetches an icon or copies a picture.
    EXPECT_EQ(image_files().size(), 1);
}

// A save that changes nothing keeps a link without a category as it is, even when a category is
// called "Uncategorized"; choosing a category still moves it there.
TEST_F(LinkDialogTest, EditingALinkWithoutCategoryKeepsItWithoutOne)
{
    db()->add_category(QStringLiteral("apps"));
    db()->add_category(QStringLiteral("Uncategorized"));
    const qint64 id = add_link("Loose");
    QPointer<EditLinkDialog> dialog = open_edit(id);
    EXPECT_EQ(img_label(dialog)->text(), "No image selected");
    EXPECT_TRUE(logical_size(preview(dialog)).isEmpty());
    // Three here: apps, General and Uncategorized. The menu therefore has four entries, and two of
    // them read "Uncategorized".
    const int categories = static_cast<int>(db()->list_categories().size());
    ASSERT_EQ(opt_cat(dialog)->count(), categories + 1);
    // The extra entry that stands for no category comes first, ahead of the real one with the same
    // name.
    EXPECT_EQ(opt_cat(dialog)->currentIndex(), 0);
    EXPECT_EQ(dialog->cat_var(), "Uncategorized");
    dialog->save();
    // The text "Uncategorized" alone would lead to the category of that name, so the save must
    // tell the extra entry from the real one.
    EXPECT_EQ(db()->get_link(id)->category_id, std::nullopt);

    dialog = open_edit(id);
    opt_cat(dialog)->setCurrentText(QStringLiteral("apps"));
    dialog->save();
    // Once a real category is picked, its id is stored and the link is no longer loose.
    EXPECT_EQ(db()->get_link(id)->category_id, std::optional<qint64>(category_id("apps")));
    // With a category, the menu holds the categories alone.
    dialog = open_edit(id);
    EXPECT_EQ(opt_cat(dialog)->count(), categories);
    EXPECT_EQ(dialog->cat_var(), "apps");
    dialog->reject();
}

// The delete button changes what the dialog will save, not the database or the disk. The save then
// clears the link's picture and still leaves the file in the data directory.
TEST_F(LinkDialogTest, DeleteThenSaveDropsThePictureButKeepsItsFile)
{
    const QString picture_ref = assets()->import_image(make_picture("p.png"));
    const qint64 id = add_link("Pictured", std::nullopt, picture_ref);
    QPointer<EditLinkDialog> dialog = open_edit(id);
    dialog->findChild<DangerButton*>("btn_delete_image")->click();
    EXPECT_EQ(img_label(dialog)->text(), "No image selected");
    EXPECT_TRUE(preview(dialog)->pixmap().isNull());
    EXPECT_TRUE(preview(dialog)->text().isEmpty());
    // Nothing is written before Save.
    EXPECT_EQ(db()->get_link(id)->image_path, std::optional<QString>(picture_ref));
    dialog->save();
    EXPECT_FALSE(db()->get_link(id)->image_path.has_value());
    EXPECT_TRUE(QFile::exists(QDir(assets()->data_dir).filePath(picture_ref)));
}

// The pictures differ in colour, so a single pixel of the preview tells which of them is shown.
TEST_F(LinkDialogTest, EditPreviewFallsBackToTheStoredPictureAndAChosenOneReplacesIt)
{
    const QString picture_ref = assets()->import_image(make_picture("old.png", 20, 20, Qt::green));
    const qint64 id = add_link("Pictured", std::nullopt, picture_ref);
    QPointer<EditLinkDialog> dialog = open_edit(id);

    // An undecodable choice previews the stored picture, without a failure text.
    scripted().file_answers = {make_broken_picture("broken.ico")};
    // The label names the broken file that was chosen while the preview keeps showing the stored
    // green picture.
    dialog->choose_image();
    EXPECT_EQ(img_label(dialog)->text(), "broken.ico");
    EXPECT_EQ(logical_size(preview(dialog)), QSize(128, 128));
    EXPECT_EQ(preview(dialog)->pixmap().toImage().pixelColor(64, 64), QColor(Qt::green));
    EXPECT_TRUE(preview(dialog)->text().isEmpty());

    // Without a stored picture the preview is simply empty.
    LinkDialogTestAccess::forget_stored_picture(dialog);
    EXPECT_TRUE(preview(dialog)->pixmap().isNull());
    EXPECT_TRUE(preview(dialog)->text().isEmpty());

    scripted().file_answers = {make_picture("new.png", 10, 30, Qt::blue)};
    dialog->choose_image();
    // The middle of the 128 x 128 preview is checked because a narrow picture of 10 x 30 covers
    // that point however it is fitted into the square.
    EXPECT_EQ(preview(dialog)->pixmap().toImage().pixelColor(64, 64), QColor(Qt::blue));
    dialog->save();
    const auto stored = db()->get_link(id)->image_path;
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(*stored, picture_ref);
    // The stored picture and its replacement. The broken file was chosen but replaced before the
    // save, so it was never copied.
    EXPECT_EQ(image_files().size(), 2);
}

TEST_F(LinkDialogTest, EditErrorsShowTheirOwnMessage)
{
    const qint64 id = add_link("Portal");
    QPointer<EditLinkDialog> dialog = open_edit(id);
    type(e_url(dialog), "");
    dialog->save();
    EXPECT_EQ(errors(), std::vector<QString>{"URL is required."});
    scripted().calls.clear();
    type(e_url(dialog), "https://example.org");
    // The path is accepted when chosen although no file is there; the save is where it is noticed,
    // when the picture has to be copied.
    scripted().file_answers = {QDir(files.path()).filePath("missing.png")};
    dialog->choose_image();
    dialog->save();
    EXPECT_EQ(errors(), std::vector<QString>{"Image file not found."});
    EXPECT_TRUE(dialog->isVisible());
    // Neither attempt may announce a save, as both stopped before the link was changed.
    EXPECT_EQ(saved, 0);
}

TEST_F(LinkDialogTest, TheListRowEditButtonOpensTheDialogOrReportsALinkDeletedMeanwhile)
{
    const qint64 id = add_link("Row");
    // Rows with an edit button belong to the list view, so the page is switched and rendered
    // before one is looked for.
    LinksPageTestAccess::toggle(AppTestAccess::links_page(app))->set_value("List");
    AppTestAccess::links_page(app)->render();
    LinkListRow* row = nullptr;
    // The rows may appear some time after render() returns, so the search is repeated until one is
    // found.
    ASSERT_TRUE(wait_until(
        [&] { return (row = AppTestAccess::links_page(app)->findChild<LinkListRow*>()) != nullptr; }));
    auto* btn_edit = row->findChild<QAbstractButton*>("btn_edit");
    ASSERT_NE(btn_edit, nullptr);

    btn_edit->click();
    QPointer<EditLinkDialog> dialog;
    // Assigns and tests in one step, so the pointer is set as soon as the dialog exists.
    ASSERT_TRUE(wait_until([&] { return (dialog = app->findChild<EditLinkDialog*>()) != nullptr; }));
    EXPECT_EQ(LinkDialogTestAccess::link_id(dialog), id);
    EXPECT_EQ(dialog->windowTitle(), "Edit: Row");
    QTest::keyClick(e_title(dialog), Qt::Key_Escape);
    EXPECT_TRUE(gone(dialog));

    // Deleted behind the page's back: the row and its button are still there and carry an id that
    // no longer leads to a link.
    db()->delete_link(id);
    btn_edit->click();
    EXPECT_TRUE(wait_until([&] { return !errors().empty(); }));
    EXPECT_EQ(errors(), std::vector<QString>{"Link not found"});
    EXPECT_EQ(app->findChild<EditLinkDialog*>(), nullptr);
}

// The constructor throws before the window shows, so a caller has to expect InvalidValueError from
// opening the dialog. The button in the list row turns the same error into a message.
TEST_F(LinkDialogTest, EditingADeletedLinkFailsBeforeAnyWindowShows)
{
    const qint64 id = add_link("Gone");
    db()->delete_link(id);
    try {
        open_edit(id);
        FAIL() << "no error";
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "Link not found");
    }
    pump(5);
    EXPECT_EQ(app->findChild<EditLinkDialog*>(), nullptr);
    // Looks at all top-level windows and not just at children of the app, so a dialog that was
    // shown without being finished would be noticed too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w) != nullptr);
    }
}

}  // namespace

// The settings dialog's "Sync" section on the real main window: choosing the folder through the
// seam turns sync on and shows it, "Stop syncing" forgets it, and every control speaks the
// current language, also after a live switch.
#include "support/sync_window_fixture.h"

#include "pellio/core/library/library.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/style/styled_button.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace pellio;
using namespace pellio::testing;

namespace {

// Each test works on one window, `a`, opened on home_a(). The tests act through the dialog's
// controls or directly on sync(a), then compare three views of the result: the labels, the
// service, and the settings read back with settings_of().
class SyncSectionTest : public SyncTest {
protected:
    void SetUp() override { a = open_window(home_a()); }

    SettingsDialog* open_dialog()
    {
        // The dialog is looked up right after the click, so it has to be a child of the window by
        // the time click() returns. Tests check the result for null before using it.
        AppTestAccess::btn_settings(a)->click();
        return a->findChild<SettingsDialog*>();
    }
    template <class W>
    static W* part(QWidget* dialog, const char* name)
    {
        // A missing part is reported with its object name, but the expectation does not end the
        // test and the null pointer is handed back.
        auto* w = dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QLabel* folder_label(QWidget* d) { return part<QLabel>(d, "sync_folder_label"); }
    static QLabel* status(QWidget* d) { return part<QLabel>(d, "sync_status"); }
    static NeonButton* choose(QWidget* d) { return part<NeonButton>(d, "btn_choose_sync_folder"); }
    static NeonButton* now(QWidget* d) { return part<NeonButton>(d, "btn_sync_now"); }
    static NeonButton* stop(QWidget* d) { return part<NeonButton>(d, "btn_stop_syncing"); }
};

TEST_F(SyncSectionTest, ChoosingAFolderStartsSyncAndShowsIt)
{
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(part<QWidget>(dialog, "sync_section"), nullptr);
    EXPECT_EQ(folder_label(dialog)->text(), "No folder chosen");
    EXPECT_EQ(status(dialog)->text(), "Off until a folder is chosen.");
    // Syncing now and stopping both need a folder, so both buttons wait until one is chosen.
    EXPECT_FALSE(now(dialog)->isEnabled());
    EXPECT_FALSE(stop(dialog)->isEnabled());

    // Cancelled: nothing changes, nothing is written.
    scripted().directory_answers = {QString()};
    choose(dialog)->click();
    ASSERT_EQ(scripted().calls_of("directory").size(), 1u);
    EXPECT_EQ(scripted().calls_of("directory")[0].title, "Sync folder");
    EXPECT_FALSE(sync(a).enabled());
    // Settings that could not be parsed hold no folder either, so both cases count as nothing
    // written. The order matters: the key is looked for only in settings that did parse.
    EXPECT_TRUE(settings_of(home_a()).is_discarded() || !settings_of(home_a()).contains("sync_folder"));

    // The picker is scripted and creates nothing, so the test makes the folder itself.
    QDir().mkpath(shared());
    scripted().directory_answers = {shared()};
    choose(dialog)->click();
    EXPECT_TRUE(sync(a).enabled());
    EXPECT_EQ(folder_label(dialog)->text(), QDir::toNativeSeparators(shared()));
    EXPECT_EQ(folder_label(dialog)->toolTip(), QDir::toNativeSeparators(shared()));
    EXPECT_TRUE(now(dialog)->isEnabled());
    EXPECT_TRUE(stop(dialog)->isEnabled());
    const auto json = settings_of(home_a());
    // The settings keep the path with Qt's forward slashes, while the label and its tooltip show
    // it with the platform's separators.
    EXPECT_EQ(json["sync_folder"], shared().toStdString());
    EXPECT_EQ(QString::fromStdString(json["sync_device_id"].get<std::string>()), sync(a).device_id());
    // The exchange ends some time after the click, so the status is polled; if time runs out, the
    // last text seen is printed.
    ASSERT_TRUE(wait_until([&] { return status(dialog)->text().startsWith("Last synced at "); }, 30000))
        << status(dialog)->text().toStdString();
    // The exchange leaves a directory named after this device's id under "Pellio" in the chosen
    // folder.
    EXPECT_TRUE(QDir(shared()).exists(QStringLiteral("Pellio/") + sync(a).device_id()));

    // A long path keeps both its ends in the room the section has.
    const QString deep =
        shared() + QStringLiteral("/a-rather-long-folder-name/") + QString(60, QLatin1Char('x'));
    QDir().mkpath(deep);
    scripted().directory_answers = {deep};
    // Choosing again while sync is on replaces the folder without stopping first.
    choose(dialog)->click();
    // The shortened text must ask for no more width than the section has, or it would press the
    // fixed-width dialog wider.
    EXPECT_LE(folder_label(dialog)->sizeHint().width(), part<QWidget>(dialog, "sync_section")->width());
    // The path ends in 60 letters x, so this ending shows that the text is not simply cut off at
    // its tail; the tooltip still holds the whole path.
    EXPECT_TRUE(folder_label(dialog)->text().endsWith(QStringLiteral("xxxx")));
    EXPECT_EQ(folder_label(dialog)->toolTip(), QDir::toNativeSeparators(deep));
    EXPECT_TRUE(
        dialog->rect().contains(QRect(stop(dialog)->mapTo(dialog, QPoint(0, 0)), stop(dialog)->size())));
}

TEST_F(SyncSectionTest, StopForgetsTheFolderKeepsTheDeviceIdAndTheFiles)
{
    QDir().mkpath(shared());
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    scripted().directory_answers = {shared()};
    choose(dialog)->click();
    // The device's directory appears only with an exchange, so one must be over before stopping
    // can be shown to leave it there.
    ASSERT_TRUE(wait_until([&] { return synced(a); }, 30000)) << sync(a).status_text().toStdString();
    const QString device = sync(a).device_id();

    stop(dialog)->click();
    EXPECT_FALSE(sync(a).enabled());
    EXPECT_EQ(status(dialog)->text(), "Off until a folder is chosen.");
    EXPECT_EQ(folder_label(dialog)->text(), "No folder chosen");
    EXPECT_FALSE(now(dialog)->isEnabled());
    const auto json = settings_of(home_a());
    EXPECT_EQ(json["sync_folder"], "");
    // The id stays in the settings, so it still matches the directory left in the shared folder
    // and is found again at the next start.
    EXPECT_EQ(json["sync_device_id"], device.toStdString());
    EXPECT_TRUE(QDir(shared()).exists(QStringLiteral("Pellio/") + device));

    // Off means off: a change here starts nothing, and the next start stays off.
    QSignalSpy runs(&sync(a), &SyncService::finished);
    a->session()->library().add_link(QStringLiteral("Kept here"), QStringLiteral("https://example.org/k"),
                                     std::nullopt, std::nullopt);
    // A change is followed by a sync only after CHANGE_DELAY_MS, so the wait goes half a second
    // beyond it; with a shorter one a count of 0 would prove nothing.
    pump(SyncService::CHANGE_DELAY_MS + 500);
    EXPECT_EQ(runs.count(), 0);
    dialog->close();
    // Deleting the window and opening another on the same home stands for a restart: what the new
    // one knows comes from the stored settings.
    delete a.data();
    a = open_window(home_a());
    EXPECT_FALSE(sync(a).enabled());
    EXPECT_EQ(sync(a).device_id(), device);
}

TEST_F(SyncSectionTest, EveryControlSpeaksTheLanguageAlsoAfterALiveSwitch)
{
    // The wording expected in one language, a field for each text checked below. The literals are
    // UTF-8 and are turned into QString with fromUtf8() where they are compared.
    struct Texts {
        const char* lang;
        const char* caption;
        const char* choose;
        const char* choose_tip;
        const char* now;
        const char* stop;
        const char* stop_tip;
        const char* status;
    };
    const Texts english{"en",
                        "Sync",
                        "Choose sync folder…",
                        "Choose a folder that a file-sync service keeps on each of your computers",
                        "Sync now",
                        "Stop syncing",
                        "Stop syncing; the files in the folder stay",
                        "Off until a folder is chosen."};
    const Texts arabic{"ar",
                       "المزامنة",
                       "اختيار مجلد المزامنة…",
                       "اختر مجلدًا تحفظه خدمة مزامنة ملفات على كل حاسوب من حواسيبك",
                       "زامن الآن",
                       "إيقاف المزامنة",
                       "أوقف المزامنة؛ تبقى الملفات في المجلد",
                       "متوقفة حتى يُختار مجلد."};
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // One dialog stays open through all three rounds, so the section's texts must be replaced in
    // place. English comes back last to show that the switch works in both directions.
    for (const Texts& want : {english, arabic, english}) {
        SCOPED_TRACE(want.lang);
        auto* lang = part<QComboBox>(dialog, "lang_opt");
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const int index = lang->findText(want.lang == std::string("ar") ? QString::fromUtf8("العربية")
                                                                        : QStringLiteral("English"));
        // setCurrentIndex() from code does not send activated(), which Qt keeps for a user's
        // choice, so the signal is sent by hand. That also makes the first round, where English is
        // already shown, go through the switch.
        lang->setCurrentIndex(index);
        emit lang->activated(index);
        bool caption_found = false;
        // The caption is looked for by its text among all labels, and one match is enough.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            caption_found = caption_found || label->text() == QString::fromUtf8(want.caption);
        }
        EXPECT_TRUE(caption_found);
        EXPECT_EQ(choose(dialog)->text(), QString::fromUtf8(want.choose));
        EXPECT_EQ(choose(dialog)->accessibleName(), QString::fromUtf8(want.choose));
        EXPECT_EQ(choose(dialog)->toolTip(), QString::fromUtf8(want.choose_tip));
        EXPECT_EQ(now(dialog)->text(), QString::fromUtf8(want.now));
        EXPECT_EQ(now(dialog)->accessibleName(), QString::fromUtf8(want.now));
        // Only the presence of this tooltip is required; its wording is left open.
        EXPECT_FALSE(now(dialog)->toolTip().isEmpty());
        EXPECT_EQ(stop(dialog)->text(), QString::fromUtf8(want.stop));
        EXPECT_EQ(stop(dialog)->toolTip(), QString::fromUtf8(want.stop_tip));
        EXPECT_EQ(status(dialog)->text(), QString::fromUtf8(want.status));
        // A screen reader reads what the labels say; what they are is their description.
        EXPECT_EQ(status(dialog)->accessibleName(), QString::fromUtf8(want.status));
        // t() answers in the language just chosen, so the description must have followed the
        // switch as well.
        EXPECT_EQ(status(dialog)->accessibleDescription(), t(QStringLiteral("sync_status")));
        EXPECT_EQ(folder_label(dialog)->accessibleName(), folder_label(dialog)->text());
        EXPECT_EQ(folder_label(dialog)->accessibleDescription(), t(QStringLiteral("sync_folder_title")));
        // The two lower buttons stay inside the dialog in either language.
        for (QWidget* w : {static_cast<QWidget*>(now(dialog)), static_cast<QWidget*>(stop(dialog))}) {
            EXPECT_TRUE(dialog->rect().contains(QRect(w->mapTo(dialog, QPoint(0, 0)), w->size())));
        }
    }
}

// The status speaks of the last exchange in the current language: the time, or the problem.
TEST_F(SyncSectionTest, StatusNamesTheTimeOrTheProblemInBothLanguages)
{
    QDir().mkpath(shared());
    // The folder is given straight to the service, since this test is about its status text and
    // needs no dialog.
    sync(a).set_folder(shared());
    ASSERT_TRUE(wait_until([&] { return synced(a); }, 30000));
    // Anchored at both ends, so nothing may stand before the words or after the two-digit hours
    // and minutes.
    const QRegularExpression at_time(QStringLiteral("^Last synced at \\d\\d:\\d\\d$"));
    EXPECT_TRUE(at_time.match(sync(a).status_text()).hasMatch()) << sync(a).status_text().toStdString();
    a->session()->set_language(QStringLiteral("ar"));
    // The last five characters are the time, such as "14:05". This line pins only the Arabic words
    // before it, since the time is compared with itself; the next line puts the English words in
    // front of those five characters to check that they are a time.
    EXPECT_EQ(sync(a).status_text(), QString::fromUtf8("آخر مزامنة في ") + sync(a).status_text().right(5));
    EXPECT_TRUE(at_time.match(QStringLiteral("Last synced at ") + sync(a).status_text().right(5)).hasMatch());

    // Removing the folder behind the service's back makes the next exchange fail, while sync
    // itself stays on.
    ASSERT_TRUE(QDir(shared()).removeRecursively());
    sync(a).sync_now();
    // An idle service without a problem is also not running, so the wait asks for both: the run
    // over and a problem left behind.
    ASSERT_TRUE(wait_until(
        [&] { return !sync(a).running() && sync(a).problem() != SyncOutcome::Problem::none; }, 30000));
    EXPECT_EQ(sync(a).status_text(),
              QString::fromUtf8("تعذّر العثور على مجلد المزامنة: %1. تُعاد المحاولة كل دقيقة.")
                  .arg(QDir::toNativeSeparators(shared())));
    // No new exchange is started here: the same problem is put into words again in the language
    // now in use.
    a->session()->set_language(QStringLiteral("en"));
    EXPECT_EQ(sync(a).status_text(),
              QStringLiteral("The sync folder cannot be found: %1. Trying again every minute.")
                  .arg(QDir::toNativeSeparators(shared())));
}

// A problem that takes several lines is read and shown whole, though the dialog's size was fixed
// when the status took one; the folder label reads the whole path, not its shortened text.
TEST_F(SyncSectionTest, ALongProblemIsReadAndShownWhole)
{
    // The 60 letters x and the long folder name make the path, and so the message that quotes it,
    // too long for one line.
    const QString deep = QDir(shared()).filePath(QStringLiteral("a-folder-with-a-rather-long-name/") +
                                                 QString(60, QLatin1Char('x')) + QStringLiteral("/sync"));
    // The folder has to exist at first, so that one exchange succeeds and the problem comes to a
    // dialog already built.
    QDir().mkpath(deep);
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // Taken while the status is still short, to compare with the height after the problem is
    // shown.
    const int built_height = dialog->height();
    sync(a).set_folder(deep);
    ASSERT_TRUE(wait_until([&] { return synced(a); }, 30000));
    ASSERT_TRUE(QDir(deep).removeRecursively());
    sync(a).sync_now();
    ASSERT_TRUE(wait_until(
        [&] { return !sync(a).running() && sync(a).problem() == SyncOutcome::Problem::folder_missing; },
        30000));
    // Layout and size changes are posted as events in Qt, so they are handled before anything is
    // measured.
    QCoreApplication::processEvents();
    QLabel* line = status(dialog);
    EXPECT_EQ(line->accessibleName(), sync(a).status_text());
    EXPECT_EQ(folder_label(dialog)->accessibleName(), QDir::toNativeSeparators(deep));
    EXPECT_NE(folder_label(dialog)->text(), QDir::toNativeSeparators(deep));  // shortened on screen
    // Makes sure the case is a real one: at the label's width the message must need more than two
    // lines, or the checks below would pass without the dialog having had to make room.
    ASSERT_GT(line->heightForWidth(line->width()), 2 * line->fontMetrics().lineSpacing());
    // A wrapped label lower than heightForWidth() would cut off its last lines.
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_TRUE(dialog->rect().contains(QRect(line->mapTo(dialog, QPoint(0, 0)), line->size())));
    EXPECT_GT(dialog->height(), built_height);
    // The taller status pushes down what lies under it, so the buttons are checked again in the
    // grown dialog.
    for (QWidget* w : {static_cast<QWidget*>(now(dialog)), static_cast<QWidget*>(stop(dialog))}) {
        EXPECT_TRUE(dialog->rect().contains(QRect(w->mapTo(dialog, QPoint(0, 0)), w->size())));
    }
}

}  // namespace

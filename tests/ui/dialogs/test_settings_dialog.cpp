// The settings dialog on the real main window: its look, language and theme choices, and closing.
#include "support/settings_fixture.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/style/theme.h"
#include "support/scripted_seam.h"

#include <QSignalSpy>
#include <QTest>

using namespace pellio;
using namespace pellio::testing;

namespace {

using SettingsDialogTest = SettingsTest;

TEST_F(SettingsDialogTest, OpensFromTheSidebarWithItsParts)
{
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // These texts are the English ones; the next test covers the same parts in Arabic.
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    // 420 x 340, grown in height only as far as its sections need.
    EXPECT_EQ(dialog->width(), 420);
    EXPECT_GE(dialog->height(), 340);
    // Equal minimum and maximum sizes are how a Qt window is held at one size.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // not resizable
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), app.data());
    EXPECT_EQ(dialog->palette().color(QPalette::Window), THEME.color(ColorRole::bg));
    EXPECT_EQ(part<QLabel>(dialog, "heading")->text(), "Settings");
    EXPECT_EQ(part<QLabel>(dialog, "heading")->font().pixelSize(), 20);
    EXPECT_EQ(items(lang_opt(dialog)), QStringList({"English", QString::fromUtf8("العربية")}));
    EXPECT_EQ(lang_opt(dialog)->currentText(), "English");
    EXPECT_EQ(items(theme_opt(dialog)), QStringList({"Dark", "Light"}));
    EXPECT_EQ(theme_opt(dialog)->currentText(), "Dark");
    EXPECT_EQ(part<QLabel>(dialog, "current_version_label")->text(), "Current version: " + APP_VERSION);
    EXPECT_EQ(update_button(dialog)->text(), "Check for updates");
    EXPECT_TRUE(update_button(dialog)->isEnabled());
    EXPECT_EQ(update_button(dialog)->width(), 170);
    EXPECT_EQ(part<NeonButton>(dialog, "btn_save")->text(), "Save");
    // Everything fits inside the fixed size.
    for (QWidget* w : {static_cast<QWidget*>(update_button(dialog)),
                       static_cast<QWidget*>(part<NeonButton>(dialog, "btn_save"))}) {
        // A widget's own geometry is relative to its parent, which need not be the dialog, so its
        // corner is mapped to the dialog before the comparison.
        const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
        EXPECT_TRUE(dialog->rect().contains(r)) << w->objectName().toStdString();
    }
}

TEST_F(SettingsDialogTest, OpensInArabicLightWithArabicNames)
{
    // The open window goes first, then the file is written, then a new App is built, so the
    // language and theme come from the stored settings and not from a live switch.
    delete app.data();
    write_settings(R"({"lang": "ar", "theme": "light"})");
    app = new App();
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("الإعدادات"));
    EXPECT_EQ(lang_opt(dialog)->currentText(), QString::fromUtf8("العربية"));
    // The order is the same as in English, dark then light; only the names change.
    EXPECT_EQ(items(theme_opt(dialog)), QStringList({QString::fromUtf8("داكن"), QString::fromUtf8("فاتح")}));
    EXPECT_EQ(theme_opt(dialog)->currentText(), QString::fromUtf8("فاتح"));
    EXPECT_EQ(update_button(dialog)->text(), QString::fromUtf8("التحقق من تحديثات"));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), THEME_LIGHT.color(ColorRole::bg));
}

// The first column of ink of a label's text, in the coordinates of `in`.
int text_start(QLabel* label, QWidget* in)
{
    // The image is in device pixels, which differ from widget coordinates on a scaled screen.
    const QImage shot = label->grab().toImage();
    // The top right pixel stands for the background, so the label must have no ink in that corner.
    const QColor background = shot.pixelColor(shot.width() - 1, 0);
    // Columns are the outer loop, so the first hit is the leftmost ink, whatever its height. The
    // scan runs from the left in Arabic too.
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixelColor(x, y) != background) {
                // Dividing by the pixel ratio returns to widget coordinates: at a ratio of 2, ink
                // in column 30 is at x = 15 in the label, which mapTo() then shifts by the label's
                // place in `in`.
                return label->mapTo(in, QPoint(static_cast<int>(x / shot.devicePixelRatio()), 0)).x();
            }
        }
    }
    // A label with no ink at all gives -1.
    return -1;
}

// In Arabic the current version starts where every caption starts, not against the button.
TEST_F(SettingsDialogTest, TheVersionStartsWithTheCaptionsInBothLanguages)
{
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        // The language is set before the dialog opens, since some of its texts keep the language
        // it was opened in.
        app->set_language(QString::fromLatin1(lang));
        SettingsDialog* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        auto* version = part<QLabel>(dialog, "current_version_label");
        int caption = -1;
        // The caption is found by its text in the current language, so t() must be asked after
        // set_language().
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == t(QStringLiteral("updates"))) {
                caption = text_start(label, dialog);
            }
        }
        // Still -1 if no label had the text or the one found showed no ink; comparing positions
        // would then mean nothing.
        ASSERT_GE(caption, 0);
        // The two texts begin with different letters, whose ink need not start equally far from
        // the edge, so a few pixels are allowed.
        EXPECT_NEAR(text_start(version, dialog), caption, 3);
        dialog->close();
        pump(5);
    }
}

TEST_F(SettingsDialogTest, SameThemeLeavesTheDialogOpen)
{
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // A rebuilt window would have another links page, or this pointer would have turned null, so
    // comparing it later shows whether a rebuild took place.
    QPointer<QWidget> links_before = AppTestAccess::links_page(app);
    choose(theme_opt(dialog), "Dark");
    // A theme switch starts only after a short delay, so checking at once would miss one that was
    // wrongly on its way.
    pump(20);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(AppTestAccess::_theme_switching(app));
    EXPECT_EQ(AppTestAccess::links_page(app), links_before.data());  // nothing rebuilt
    EXPECT_TRUE(read_settings().isEmpty());                          // nothing written
}

// The arrow keys browse the theme menu and the dialog stays; Return chooses what it shows.
TEST_F(SettingsDialogTest, ArrowKeysBrowseTheThemesAndReturnChoosesOne)
{
    QPointer<SettingsDialog> dialog = open_dialog();
    ASSERT_FALSE(dialog.isNull());
    QComboBox* box = theme_opt(dialog);
    box->setFocus();
    // Traced from Dark: Down shows Light, a second Down stays on Light as the last entry without
    // wrapping round, Up returns to Dark, and End jumps to Light.
    for (const auto& [key, shown] : {std::pair{Qt::Key_Down, "Light"}, std::pair{Qt::Key_Down, "Light"},
                                     std::pair{Qt::Key_Up, "Dark"}, std::pair{Qt::Key_End, "Light"}}) {
        QTest::keyClick(box, key);
        pump(5);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(box->currentText(), QString::fromLatin1(shown));
    }
    // The box shows Light by now while the window is still dark and no settings are stored:
    // browsing changes only what the box shows.
    EXPECT_EQ(app->current_theme(), "dark");
    EXPECT_TRUE(read_settings().isEmpty());
    QTest::keyClick(box, Qt::Key_Return);
    // Closing may delete the dialog at once or only hide it first; both count as closed.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    // Waits for the new theme and for the end of the switch, since the theme could already be
    // named light while the switch is still going on.
    ASSERT_TRUE(
        wait_until([&] { return app->current_theme() == "light" && !AppTestAccess::_theme_switching(app); }));
    EXPECT_EQ(app->findChild<SettingsDialog*>(), nullptr);
}

TEST_F(SettingsDialogTest, OtherThemeClosesAndSwitchesOneMillisecondLater)
{
    delete app.data();
    // "window" and "zoom" are there to be carried through: the nested value, the fraction and the
    // order of the keys must all survive the rewrite.
    write_settings(R"({"window": {"w": 3, "h": [1, 2]}, "lang": "en", "theme": "dark", "zoom": 1.5})");
    app = new App();
    QPointer<SettingsDialog> dialog = open_dialog();
    ASSERT_FALSE(dialog.isNull());
    choose(theme_opt(dialog), "Light");
    // Closed at once; the main window's switch has not been asked for yet.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_EQ(settings_json()["theme"], "dark");
    EXPECT_FALSE(AppTestAccess::_theme_switching(app));
    // Either state is accepted because the whole switch may be over between two looks at the
    // condition.
    ASSERT_TRUE(wait_until(
        [&] { return AppTestAccess::_theme_switching(app) || app->current_theme() == "light"; }, 1000));
    // Comparing the dumped text checks the key order as well; only the value of "theme" differs
    // from what was written before.
    EXPECT_EQ(settings_json().dump(),
              R"({"window":{"w":3,"h":[1,2]},"lang":"en","theme":"light","zoom":1.5})");
    ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
    EXPECT_EQ(app->current_theme(), "light");
    // THEME holds the colours in use, so after the switch its background must equal the light
    // set's.
    EXPECT_EQ(THEME[ColorRole::bg], THEME_LIGHT[ColorRole::bg]);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(app->findChild<SettingsDialog*>(), nullptr);  // not reopened
}

TEST_F(SettingsDialogTest, ArabicTurnsWindowTitleAndThemeNamesButNotTheRest)
{
    delete app.data();
    // No "lang" is stored, so the window starts in English and the later choice has to add the
    // key.
    write_settings(R"({"keep": true, "theme": "light"})");
    app = new App();
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    choose(lang_opt(dialog), QString::fromUtf8("العربية"));
    EXPECT_TRUE(LANG == "ar");
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("بيليو - VORNA"));
    EXPECT_EQ(AppTestAccess::btn_settings(app)->text(), QString::fromUtf8("الإعدادات"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("الإعدادات"));
    EXPECT_EQ(items(theme_opt(dialog)), QStringList({QString::fromUtf8("داكن"), QString::fromUtf8("فاتح")}));
    EXPECT_EQ(theme_opt(dialog)->currentText(), QString::fromUtf8("فاتح"));  // still the theme shown
    // The new key comes after those already there, which keep their order and values.
    EXPECT_EQ(settings_json().dump(), R"({"keep":true,"theme":"light","lang":"ar"})");
    // The rest keeps the language the dialog was opened in.
    EXPECT_EQ(part<QLabel>(dialog, "heading")->text(), "Settings");
    EXPECT_EQ(update_button(dialog)->text(), "Check for updates");
    EXPECT_EQ(part<NeonButton>(dialog, "btn_save")->text(), "Save");
    EXPECT_TRUE(dialog->isVisible());

    // An Arabic theme name still maps back to its key: the shown theme does nothing.
    choose(theme_opt(dialog), QString::fromUtf8("فاتح"));
    EXPECT_TRUE(dialog->isVisible());

    // Choosing the language in use runs the same steps again.
    choose(lang_opt(dialog), "English");
    choose(lang_opt(dialog), "English");
    EXPECT_EQ(app->windowTitle(), "Pellio - VORNA Pro");
    // The names follow the language back, so the list is refilled on each switch and not only on
    // the first.
    EXPECT_EQ(items(theme_opt(dialog)), QStringList({"Dark", "Light"}));
    EXPECT_EQ(settings_json()["lang"], "en");

    // Opened again, the whole dialog speaks the new language.
    choose(lang_opt(dialog), QString::fromUtf8("العربية"));
    // The heading and buttons get their language when the dialog is built, so it has to be closed
    // and opened again to show Arabic there.
    dialog->reject();
    pump(5);
    SettingsDialog* again = open_dialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(part<QLabel>(again, "heading")->text(), QString::fromUtf8("الإعدادات"));
    EXPECT_EQ(part<NeonButton>(again, "btn_save")->text(), QString::fromUtf8("حفظ"));
}

TEST_F(SettingsDialogTest, SaveAndEscapeOnlyClose)
{
    write_settings(R"({"lang": "en", "theme": "dark", "other": "x"})");
    // The raw bytes are kept, not the parsed values, so even a rewrite that changed nothing but
    // the spacing would be noticed.
    const QByteArray before = read_settings();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Save");
        QPointer<SettingsDialog> dialog = open_dialog();
        ASSERT_FALSE(dialog.isNull());
        QPointer<QWidget> links_before = AppTestAccess::links_page(app);
        if (escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(part<NeonButton>(dialog, "btn_save"), Qt::LeftButton);
        }
        // Null means deleted, not merely hidden, so the next round starts with a new dialog.
        ASSERT_TRUE(wait_until([&] { return dialog.isNull(); }, 1000));
        // Leaves time for a delayed theme switch to show itself before the checks that nothing
        // followed.
        pump(20);
        EXPECT_EQ(read_settings(), before);
        EXPECT_FALSE(AppTestAccess::_theme_switching(app));
        EXPECT_EQ(AppTestAccess::links_page(app), links_before.data());
        EXPECT_EQ(app->windowTitle(), "Pellio - VORNA Pro");
        // No message, question or picker went through the scripted seam on the way out.
        EXPECT_TRUE(scripted().calls.empty());
    }
}
}  // namespace

/*
 * Checks how settings are read from JSON, written back and announced. Key objects such as
 * LANG_SETTING turn a raw member into a usable value and can write one into a Settings object;
 * save_setting also writes the file, and AppSettings holds the settings of one folder and signals
 * changes. Reading tidies a value while writing stores it as given, so a bad value may sit in the
 * file and still read as the default. The tests go from text parsed in memory to files in
 * temporary folders.
 */
#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/core/foundation/settings_keys.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pellio;

namespace {

TEST(SettingKeys, ReadNormalisesEveryStoredForm)
{
    // Text is trimmed and its case folded before it is compared, so " AR " reads as "ar". Unknown
    // text, a blank, a value of another type, a missing member and a document that is no object
    // all end in the defaults "en" and "dark", without an exception.
    const struct {
        const char* json;
        const char* lang;
        const char* theme;
    } cases[] = {
        {R"({"lang": " AR ", "theme": "LIGHT"})", "ar", "light"},
        {R"({"lang": "en", "theme": "\tLight\n"})", "en", "light"},
        {R"({"lang": "fr", "theme": "blue"})", "en", "dark"},
        {R"({"lang": "", "theme": "  "})", "en", "dark"},
        {R"({"lang": null, "theme": null})", "en", "dark"},
        {R"({"lang": 7, "theme": true})", "en", "dark"},
        {R"({"lang": ["ar"], "theme": {"light": 1}})", "en", "dark"},
        {R"({"other": 1})", "en", "dark"},
        {R"([1, 2])", "en", "dark"},
        {R"("light")", "en", "dark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Settings settings = Settings::parse(c.json);
        EXPECT_EQ(LANG_SETTING.read(settings), QLatin1StringView(c.lang));
        EXPECT_EQ(THEME_SETTING.read(settings), QLatin1StringView(c.theme));
    }
    EXPECT_EQ(LANG_SETTING.name(), QLatin1StringView("lang"));
    EXPECT_EQ(THEME_SETTING.name(), QLatin1StringView("theme"));
    EXPECT_EQ(THEME_SETTING.normalise(QStringLiteral(" LIGHT ")), "light");
    // A null string takes the same way as unknown text and gives the default.
    EXPECT_EQ(THEME_SETTING.normalise(QString()), "dark");
}

// The sync folder is a path: its case and spaces stay. The device id becomes part of a path, so
// only the form the program makes is taken.
TEST(SettingKeys, SyncFolderKeepsItsTextAndTheDeviceIdOnlyItsOwnForm)
{
    // An accepted device id has exactly 32 hex digits once trimmed, and is given back in lower
    // case. The refused rows have 31 digits, 33 digits, or 32 characters with a slash among them;
    // each reads as empty text.
    const struct {
        const char* json;
        const char* folder;
        const char* device_id;
    } cases[] = {
        {R"({"sync_folder": "/Media/My Sync ", "sync_device_id": "0123456789abcdef0123456789ABCDEF"})",
         "/Media/My Sync ", "0123456789abcdef0123456789abcdef"},
        {R"({"sync_folder": "C:\\Users\\Ana\\Sync", "sync_device_id": " 0123456789abcdef0123456789abcdef "})",
         "C:\\Users\\Ana\\Sync", "0123456789abcdef0123456789abcdef"},
        {R"({"sync_folder": "", "sync_device_id": "../../etc"})", "", ""},
        {R"({"sync_folder": 3, "sync_device_id": "0123456789abcdef0123456789abcde"})", "", ""},
        {R"({"sync_folder": null, "sync_device_id": "0123456789abcdef0123456789abcdefa"})", "", ""},
        {R"({"sync_device_id": "0123456789abcdef/123456789abcdef"})", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Settings settings = Settings::parse(c.json);
        // text() returns the stored string untouched, where read() would normalise it. A number, a
        // null or a missing member gives empty text.
        EXPECT_EQ(SYNC_FOLDER_SETTING.text(settings), QString::fromUtf8(c.folder));
        EXPECT_EQ(SYNC_DEVICE_ID_SETTING.read(settings), QLatin1StringView(c.device_id));
    }
}

TEST(SettingKeys, WriteKeepsOtherMembersAndTheirOrder)
{
    Settings settings = Settings::parse(R"({"theme": "dark", "window": {"w": 3}, "lang": "en"})");
    // Writing to a member that exists keeps its place, so "theme" stays first and "window" stays
    // between the two.
    THEME_SETTING.write(settings, QStringLiteral("light"));
    LANG_SETTING.write(settings, QStringLiteral("fr"));  // stored as given
    EXPECT_EQ(format_settings(settings),
              "{\n  \"theme\": \"light\",\n  \"window\": {\n    \"w\": 3\n  },\n  \"lang\": \"fr\"\n}");

    // The first write turns a document that is no object into one: nothing of the array is left,
    // and the members follow the order of the writes.
    Settings fresh = Settings::parse("[1]");
    LANG_SETTING.write(fresh, QStringLiteral("ar"));
    THEME_SETTING.write(fresh, QStringLiteral("dark"));
    EXPECT_EQ(format_settings(fresh), "{\n  \"lang\": \"ar\",\n  \"theme\": \"dark\"\n}");
}

TEST(SettingKeys, SaveSettingWritesTheFileAndSurvivesAFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings settings = Settings::parse(R"({"x": "كلمة"})");
    save_setting(dir.path(), settings, LANG_SETTING, QStringLiteral("ar"));
    const Settings loaded = load_app_settings(dir.path());
    // The whole objects are compared, so the Arabic text under "x" has to survive the trip through
    // the file too.
    EXPECT_EQ(loaded, settings);
    EXPECT_EQ(LANG_SETTING.read(loaded), "ar");

    // A folder that does not exist: nothing is thrown and the value stays in memory.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("missing/deeper"));
    // The object in memory is changed even when the file cannot be written, so the caller goes on
    // with the new value.
    EXPECT_NO_THROW(save_setting(missing, settings, THEME_SETTING, QStringLiteral("light")));
    EXPECT_EQ(THEME_SETTING.read(settings), "light");
    EXPECT_FALSE(QFile::exists(QDir(missing).filePath(QStringLiteral("settings.json"))));
}

TEST(AppSettings, OneOwnerKeepsEveryWritersValueAndAnnouncesOnlyChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(QDir(dir.path()).filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"own": 1, "lang": "ar"})");
    // Closing flushes the buffered text, which has to be on disk before AppSettings reads the
    // folder.
    file.close();

    AppSettings settings(dir.path());
    QSignalSpy changed(&settings, &AppSettings::changed);
    EXPECT_EQ(settings.value(LANG_SETTING), "ar");
    settings.set(THEME_SETTING, QStringLiteral("light"));
    settings.set(SYNC_FOLDER_SETTING, QStringLiteral("/Sync/Folder"));
    // Setting the value already held sends no signal: three calls, two announcements.
    settings.set(THEME_SETTING, QStringLiteral("light"));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), "theme");
    EXPECT_EQ(changed.at(1).at(0).toString(), "sync_folder");

    // Both writes reach the file, beside the member the program does not know.
    const Settings loaded = load_app_settings(dir.path());
    EXPECT_EQ(THEME_SETTING.read(loaded), "light");
    EXPECT_EQ(SYNC_FOLDER_SETTING.text(loaded), "/Sync/Folder");
    EXPECT_EQ(loaded.at("own"), 1);
    // A second AppSettings on the same folder starts from the file, which shows the value was
    // saved and not just held by the first.
    EXPECT_EQ(AppSettings(dir.path()).text(SYNC_FOLDER_SETTING), "/Sync/Folder");
}

}  // namespace

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/ui/images/app_icons.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pellio;

namespace {

QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name)
        : _name(name), _set(qEnvironmentVariableIsSet(name)), _value(qgetenv(name))
    {
    }
    ~EnvGuard()
    {
        if (_set) {
            qputenv(_name, _value);
        } else {
            qunsetenv(_name);
        }
    }

private:
    const char* _name;
    bool _set;
    QByteArray _value;
};

TEST(AppDataDir, FromLocalAppData)
{
    const QString dir = app_data_dir();
    EXPECT_EQ(dir, QDir(pellio::testing::local_app_data()).filePath("voRNA_pro_pellio"));
    EXPECT_TRUE(QDir(dir).exists());
    EXPECT_EQ(app_data_dir(), dir);  // an existing folder is fine
}

#ifdef Q_OS_WIN
// Windows reads the profile folder from the account, never from a variable, so the real one is
// used; a folder the test made is taken away again.
TEST(AppDataDir, UnsetUsesHomeAppDataLocal)
{
    EnvGuard local("LOCALAPPDATA");
    qunsetenv("LOCALAPPDATA");
    const QString expected = QDir(QDir::homePath()).filePath("AppData/Local/voRNA_pro_pellio");
    const bool existed = QDir(expected).exists();
    EXPECT_EQ(app_data_dir(), expected);
    EXPECT_TRUE(QDir(expected).exists());
    if (!existed) {
        QDir(expected).removeRecursively();
    }
}
#else
TEST(AppDataDir, UnsetUsesHomeAppDataLocal)
{
    EnvGuard local("LOCALAPPDATA");
    EnvGuard home("HOME");
    QTemporaryDir fake_home;
    qunsetenv("LOCALAPPDATA");
    qputenv("HOME", fake_home.path().toUtf8());
    EXPECT_EQ(app_data_dir(), QDir(fake_home.path()).filePath("AppData/Local/voRNA_pro_pellio"));
    EXPECT_TRUE(QDir(fake_home.path()).exists("AppData/Local/voRNA_pro_pellio"));
}
#endif

TEST(AppDataDir, EmptyMeansWorkingDirectory)
{
    EnvGuard local("LOCALAPPDATA");
    QTemporaryDir cwd;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    qputenv("LOCALAPPDATA", "");
    const QString dir = app_data_dir();
    QDir::setCurrent(saved);
#ifdef Q_OS_WIN
    // Windows keeps no empty variable: setting one removes it, so the profile's folder is used.
    EXPECT_FALSE(qEnvironmentVariableIsSet("LOCALAPPDATA"));
    EXPECT_EQ(dir, QDir(QDir::homePath()).filePath("AppData/Local/voRNA_pro_pellio"));
    EXPECT_FALSE(QDir(cwd.path()).exists("voRNA_pro_pellio"));
#else
    EXPECT_EQ(dir, "voRNA_pro_pellio");
    EXPECT_TRUE(QDir(cwd.path()).exists("voRNA_pro_pellio"));
#endif
}

struct LoadCase {
    const char* name;
    std::optional<QByteArray> file;  // no value: no file
    const char* expected;            // compact JSON of the result
};

TEST(Settings, LoadTable)
{
    const LoadCase cases[] = {
        {"no file", std::nullopt, "{}"},
        {"array", QByteArray("[1, 2]"), "{}"},
        {"number", QByteArray("42"), "{}"},
        {"text", QByteArray("\"dark\""), "{}"},
        {"null", QByteArray("null"), "{}"},
        {"not json", QByteArray("lang=ar"), "{}"},
        {"truncated", QByteArray("{\"lang\": \"ar\""), "{}"},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF{\"lang\": \"ar\"}"), "{}"},
        {"not UTF-8", QByteArray("{\"lang\": \"\xFF\"}"), "{}"},
        {"object, order kept",
         QByteArray("{\"theme\": \"light\", \"x\": [1, {\"y\": null}], \"lang\": \"ar\"}"),
         "{\"theme\":\"light\",\"x\":[1,{\"y\":null}],\"lang\":\"ar\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (c.file) {
            write_all(QDir(dir.path()).filePath("settings.json"), *c.file);
        }
        EXPECT_EQ(load_app_settings(dir.path()).dump(), c.expected);
        if (!c.file) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        }
    }
}

// An object holding arrays nested `depth` levels in all (the object is the first level).
QByteArray nested_settings(int depth)
{
    const int arrays = depth - 1;
    return "{\"lang\": \"ar\", \"deep\": " + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}";
}

TEST(Settings, NestingDeeperThanTheBoundIsUnreadable)
{
    const struct {
        int depth;
        bool kept;
    } cases[] = {{2, true}, {256, true}, {257, false}, {70000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        QTemporaryDir dir;
        write_all(QDir(dir.path()).filePath("settings.json"), nested_settings(c.depth));
        const Settings loaded = load_app_settings(dir.path());
        EXPECT_EQ(loaded.contains("lang"), c.kept);
        if (c.kept) {
            // What was read is written back whole.
            save_app_settings(dir.path(), loaded);
            EXPECT_EQ(load_app_settings(dir.path()), loaded);
        }
    }
}

TEST(Settings, SaveByteForByte)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("settings.json");

    Settings s = Settings::object();
    save_app_settings(dir.path(), s);
    EXPECT_EQ(read_all(path), "{}");

    s["lang"] = "ar";
    s["theme"] = "light";
    save_app_settings(dir.path(), s);
    EXPECT_EQ(read_all(path), "{\n  \"lang\": \"ar\",\n  \"theme\": \"light\"\n}");
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    // Unknown members survive a load and save, in their order; non-ASCII stays UTF-8.
    write_all(path, "{\"extra\": {\"a\": [1, 2]}, \"lang\": \"en\", \"note\": \"\xD8\xAD\"}");
    Settings loaded = load_app_settings(dir.path());
    loaded["lang"] = "ar";
    loaded["theme"] = "dark";
    save_app_settings(dir.path(), loaded);
    EXPECT_EQ(read_all(path),
              "{\n  \"extra\": {\n    \"a\": [\n      1,\n      2\n    ]\n  },\n  \"lang\": \"ar\",\n"
              "  \"note\": \"\xD8\xAD\",\n  \"theme\": \"dark\"\n}");
}

TEST(Settings, FailedSaveLeavesOldFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("settings.json");
    write_all(path, "{\"lang\": \"en\"}");
    // A folder in the way of the temporary file makes the first step fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.json.tmp"));
    Settings s = Settings::object();
    s["lang"] = "ar";
    save_app_settings(dir.path(), s);
    EXPECT_EQ(read_all(path), "{\"lang\": \"en\"}");
    // Invalid UTF-8 in a value cannot be written: silent, old file kept.
    QDir(dir.path()).rmdir("settings.json.tmp");
    s["lang"] = std::string("\xFF");
    save_app_settings(dir.path(), s);
    EXPECT_EQ(read_all(path), "{\"lang\": \"en\"}");
}

TEST(Resources, ShippedFilesAreFound)
{
    EXPECT_TRUE(QFile::exists(resource_path("ai-logo.png")));
    EXPECT_TRUE(QFile::exists(resource_path("logo.ico")));
    EXPECT_TRUE(resource_path("nope.txt").endsWith("nope.txt"));
}

// The installed layouts: Windows keeps "resources" beside the executable, the Debian package
// <prefix>/share/pellio beside <prefix>/bin; without either the source tree's folder is used.
TEST(Resources, InstalledFolderFoundFromTheExecutable)
{
    const QString source = resource_path("ai-logo.png");  // the test program runs in the build tree
    const struct {
        const char* name;
        QStringList folders;   // made under a temporary prefix
        const char* file;      // a plain file made under the prefix, or null
        const char* expected;  // relative to the prefix; empty: the source tree's
    } cases[] = {
        {"build tree", {"bin"}, nullptr, ""},
        {"debian", {"bin", "share/pellio"}, nullptr, "share/pellio/ai-logo.png"},
        {"windows", {"bin/resources"}, nullptr, "bin/resources/ai-logo.png"},
        {"both: beside wins", {"bin/resources", "share/pellio"}, nullptr, "bin/resources/ai-logo.png"},
        {"a file is no folder", {"bin", "share"}, "share/pellio", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        const QDir top(prefix.path());
        for (const QString& folder : c.folders) {
            ASSERT_TRUE(top.mkpath(folder));
        }
        if (c.file != nullptr) {
            write_all(top.filePath(QString::fromUtf8(c.file)), "x");
        }
        const QString found = resource_path_for(top.filePath("bin"), "ai-logo.png");
        EXPECT_EQ(found, *c.expected != 0 ? top.filePath(QString::fromUtf8(c.expected)) : source);
    }
    EXPECT_TRUE(QFile::exists(source));
}

TEST(Logo, CachedPerSizeAndDrawnAtThatSize)
{
    const int before = logo_decode_count();
    const auto a = get_app_logo_image(QSize(26, 26));
    const auto b = get_app_logo_image(QSize(26, 26));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->cacheKey(), b->cacheKey());
    EXPECT_EQ(logo_decode_count(), before + 1);
    EXPECT_EQ(a->deviceIndependentSize().toSize(), QSize(26, 26));
    const auto c = get_app_logo_image(QSize(27, 13));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->deviceIndependentSize().toSize(), QSize(27, 13));
    EXPECT_EQ(logo_decode_count(), before + 2);
}

TEST(Logo, ShrinkKeepsAspectAndNeverEnlarges)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    EXPECT_EQ(shrink_to_fit(wide, 40, 40).size(), QSize(40, 20));
    QImage small(10, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    EXPECT_EQ(shrink_to_fit(small, 40, 40).size(), QSize(10, 30));
    EXPECT_EQ(shrink_to_fit(small, 40, 40).format(), QImage::Format_RGBA8888);
}

}  // namespace

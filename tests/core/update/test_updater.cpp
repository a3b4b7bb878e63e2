#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/net/http.h"
#include "pellio/core/update/updater.h"
#include "support/scoped_trust.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

using namespace pellio;
using pellio::testing::scripted;
using pellio::testing::TestServer;

namespace {

const QString GOLDEN_DIR = QStringLiteral(PELLIO_UPDATER_GOLDEN_DIR);

QByteArray read_all(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened is reported here but does not stop the test; the result is then
    // empty, which callers may want to rule out before comparing.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void write_file(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed ASSERT leaves this helper, not the test that called it. WriteOnly also truncates,
    // so earlier content of the file is gone.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// The message of the InvalidValueError that `f` throws, or a note saying what happened instead.
std::string invalid_value_message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const InvalidValueError& e) {
        return e.what();
    } catch (const std::exception& e) {
        // The prefix keeps the type of the error part of the comparison: the right words in
        // another exception do not match the expected text.
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

// Runs `f` on a thread without an event loop, as the update service's download does, and rethrows its
// error here.
template <typename F>
auto on_worker(F f) -> decltype(f())
{
    std::exception_ptr error;
    std::optional<decltype(f())> result;
    std::thread worker([&] {
        try {
            result = f();
        } catch (...) {
            // An exception that left the thread's function would end the program through
            // std::terminate(), so it is carried over and thrown again after the join.
            error = std::current_exception();
        }
    });
    // join() comes before either variable is read, which is why they need no lock.
    worker.join();
    if (error) {
        std::rethrow_exception(error);
    }
    // Without an error the optional has been filled. Since it holds the result, `f` has to return
    // something; a caller with nothing to return gives back 0.
    return *result;
}

// Every test gets its own system temporary folder, so the update folder starts empty.
class Updater : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        _temp_path = std::make_unique<pellio::testing::ScopedTempPath>(_tmp.path());
        // Makes sure the redirection took effect before a test writes or deletes anything.
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(_tmp.path()).canonicalPath());
    }
    void TearDown() override { _temp_path.reset(); }
    QString updates_dir() const { return QDir(_tmp.path()).filePath(QStringLiteral("vorna_pellio_updates")); }
    QStringList updates_files() const
    {
        // Hidden files are listed too, so a leftover cannot escape the checks by its attribute. A
        // folder that does not exist gives an empty list, and sorting makes the comparisons
        // independent of the file system's order.
        QStringList names = QDir(updates_dir()).entryList(QDir::Files | QDir::Hidden);
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir _tmp;
    // Declared after _tmp and therefore destroyed before it, so the temporary path is put back
    // while the folder still exists, even when TearDown did not run.
    std::unique_ptr<pellio::testing::ScopedTempPath> _temp_path;
};

// ---- versions --------------------------------------------------------------------------------

TEST(UpdaterVersion, NormalizesToTriples)
{
    const struct {
        std::optional<QString> in;
        VersionTriple out;
    } cases[] = {
        {QString("v1.0.4"), {1, 0, 4}},
        {QString("V1.0.4"), {1, 0, 4}},
        {QString(" 1.0.4 \n"), {1, 0, 4}},
        {QString("1.2"), {1, 2, 0}},
        {QString("2.0.0-beta"), {2, 0, 0}},
        {QString("1.2.3.4"), {1, 2, 3}},
        {QString("release 3.1 final"), {3, 1, 0}},
        {QString("no digits"), {0, 0, 0}},
        {QString(""), {0, 0, 0}},
        {std::nullopt, {0, 0, 0}},
        // A run too long for 64 bits stays the largest, not a wrapped small number.
        {QString("99999999999999999999999.1"), {std::numeric_limits<quint64>::max(), 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.value_or("<none>").toStdString());
        EXPECT_EQ(_normalize_version(c.in), c.out);
    }
}

TEST(UpdaterVersion, ComparesNumerically)
{
    // As numbers 10 is above 4, although "1.0.10" sorts before "1.0.4" as text. A suffix or a
    // fourth number makes no difference, and "latest" counts as 0.0.0, so an unreadable version is
    // not offered as an update.
    const struct {
        QString latest;
        QString current;
        bool newer;
    } cases[] = {
        {"v1.0.10", "v1.0.4", true},    {"1.0.4", "v1.0.4", false}, {"V1.0.4", "1.0.4", false},
        {"1.0.3", "v1.0.4", false},     {"2", "1.9.9", true},       {"1.1", "1.0.99", true},
        {"2.0.0-beta", "2.0.0", false}, {"latest", "0.0.1", false}, {"1.2.3.9", "1.2.3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.latest + " vs " + c.current).toStdString());
        EXPECT_EQ(is_newer_version(c.latest, c.current), c.newer);
    }
    // This holds as long as APP_VERSION is below 1.0.5, so the text here has to move along with
    // the program's version.
    EXPECT_TRUE(is_newer_version("v1.0.5"));  // against the running version
    EXPECT_FALSE(is_newer_version(APP_VERSION));
}

// ---- check answers ---------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    QByteArray body;
    QString error;  // empty when an UpdateInfo is expected
    QString version;
    QString url;
    // An unusable digest or size is expected as no value, not as an error; the version is what an
    // answer cannot do without.
    std::optional<QString> sha256;
    std::optional<qint64> size;
};

// The digest of the three bytes "abc", as Sha256OfFiles confirms. The upper-case form shows that
// digests are lowered before they are stored or compared.
const QString UPPER_SHA = QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
const QString LOWER_SHA = UPPER_SHA.toLower();

TEST(UpdaterCheckAnswer, ReadsObjectsAndText)
{
    // The URL expected when the answer names none, or an empty one.
    const QString dl = UPDATE_DOWNLOAD_URL;
    // The version is looked up in version, tag and latest, in that order. Null, "", false, 0 and
    // an empty list are passed over, but a string of spaces counts as present and is then trimmed
    // to nothing, so it hides a good tag. In the same way download_url goes before url. A digest
    // needs 64 hex digits after trimming.
    const AnswerCase cases[] = {
        {"empty object", "{}", "Update API did not include a version", {}, {}, {}, {}},
        {"spaces-only version beats tag",
         R"({"version": "   ", "tag": "1.0.5"})",
         "Update API did not include a version",
         {},
         {},
         {},
         {}},
        {"empty values skipped",
         R"({"version": null, "tag": "", "latest": " v1.0.9 "})",
         "",
         "v1.0.9",
         dl,
         {},
         {}},
        {"false, zero and empty list skipped",
         R"({"version": false, "tag": 0, "latest": [], "x": 1})",
         "Update API did not include a version",
         {},
         {},
         {},
         {}},
        {"integer version", R"({"version": 2})", "", "2", dl, {}, {}},
        {"float version", R"({"tag": 1.5})", "", "1.5", dl, {}, {}},
        {"download_url first",
         R"({"version": "1.0.5", "download_url": " https://a/x ", "url": "https://b/y"})",
         "",
         "1.0.5",
         "https://a/x",
         {},
         {}},
        {"url fallback",
         R"({"version": "1.0.5", "download_url": "", "url": "https://b/y"})",
         "",
         "1.0.5",
         "https://b/y",
         {},
         {}},
        {"upper-case digest",
         QByteArray(R"({"version": "1.0.5", "sha256": "  )") + UPPER_SHA.toLatin1() + "\"}",
         "",
         "1.0.5",
         dl,
         LOWER_SHA,
         {}},
        {"63-digit digest dropped",
         QByteArray(R"({"version": "1.0.5", "sha256": ")") + LOWER_SHA.left(63).toLatin1() + "\"}",
         "",
         "1.0.5",
         dl,
         {},
         {}},
        {"non-hex digest dropped",
         QByteArray(R"({"version": "1.0.5", "sha256": ")") + LOWER_SHA.left(63).toLatin1() + "g\"}",
         "",
         "1.0.5",
         dl,
         {},
         {}},
        {"size as text", R"({"version": "1.0.5", "size_bytes": " 2048 "})", "", "1.0.5", dl, {}, 2048},
        {"size as number", R"({"version": "1.0.5", "size_bytes": 73400320})", "", "1.0.5", dl, {}, 73400320},
        {"size not a number", R"({"version": "1.0.5", "size_bytes": "big"})", "", "1.0.5", dl, {}, {}},
        {"size null", R"({"version": "1.0.5", "size_bytes": null})", "", "1.0.5", dl, {}, {}},
        {"plain text with line break", "1.0.5\n", "", "1.0.5", dl, {}, {}},
        {"plain text, invalid UTF-8 dropped",
         "  v1.0.\xff"
         "6\r\n",
         "",
         "v1.0.6",
         dl,
         {},
         {}},
        {"JSON that is not an object", "[\"1.0.5\"]", "Update API did not include a version", {}, {}, {}, {}},
        // Text from the server is shown as it is, so only a version is taken as one.
        {"markup in the version",
         R"({"version": "9.9.9 <b>x</b> <a href=https://e.example>y</a> <img src=/local/file>"})",
         "Update API did not include a version",
         {},
         {},
         {},
         {}},
        {"a maintenance page",
         "<html><body><h1>Down for maintenance</h1></body></html>",
         "Update API did not include a version",
         {},
         {},
         {},
         {}},
        {"a sentence", "Version 2 is out", "Update API did not include a version", {}, {}, {}, {}},
        {"suffixed version", R"({"version": "v2.0.0-beta.1"})", "", "v2.0.0-beta.1", dl, {}, {}},
        {"empty body", "", "Update API returned empty response", {}, {}, {}, {}},
        {"white space only", " \r\n\t", "Update API returned empty response", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is read either as a JSON object or as plain text, and the second function takes
        // both halves. That is how "1.0.5\n" works as an answer without any JSON.
        const auto [object, text] = _json_or_text(c.body);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(invalid_value_message([&] { _update_info_from_answer(object, text); }),
                      c.error.toStdString());
            // An expected error leaves no UpdateInfo to compare.
            continue;
        }
        const UpdateInfo info = _update_info_from_answer(object, text);
        EXPECT_EQ(info.latest_version, c.version);
        EXPECT_EQ(info.download_url, c.url);
        EXPECT_EQ(info.sha256, c.sha256);
        EXPECT_EQ(info.size_bytes, c.size);
    }
}

// ---- HTTPS rule and file names ---------------------------------------------------------------

TEST(UpdaterHttpsRule, PlainHttpOnlyToThisMachine)
{
    const struct {
        QString url;
        bool allowed;
    } cases[] = {
        {"https://updates.example/api", true},
        {"http://localhost/x", true},
        {"http://LOCALHOST:8080/x", true},
        {"http://127.0.0.1:65000/x", true},
        {"http://user@127.0.0.1/x", true},
        {"http://example.com/x", false},
        {"http://localhost.example.com/x", false},
        {"http://127.0.0.2/x", false},
        {"http://localhost@example.com/x", false},
        {"http://[::1]/x", false},
        {"http://", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The message comes from the caller, which is how a refused check and a refused download
        // can be told apart in the tests below.
        EXPECT_EQ(invalid_value_message([&] { _require_https(c.url, "Download URL must be https"); }),
                  c.allowed ? "no error" : "Download URL must be https");
    }
}

TEST_F(Updater, RefusesBadUrlsBeforeAnyRequest)
{
    EXPECT_EQ(invalid_value_message([] { check_for_updates("http://example.com/api/pellio/check"); }),
              "Update check URL must be https");
    EXPECT_EQ(invalid_value_message([] { download_update("http://10.1.2.3:8080/setup.exe"); }),
              "Download URL must be https");
    EXPECT_EQ(invalid_value_message([] { check_for_updates("  "); }), "Empty URL");
    EXPECT_EQ(invalid_value_message([] { download_update(""); }), "Empty URL");
    // The scheme is fine here but there is no host, which gets a message of its own.
    EXPECT_EQ(invalid_value_message([] { download_update("https:///setup.exe"); }), "Invalid URL");
    // The URL is judged before the update folder is touched, so not even an empty file appears.
    EXPECT_TRUE(updates_files().isEmpty());
}

TEST(UpdaterFileName, ChosenAndCleanedFromHeaders)
{
    // filename* wins over filename in either order and is percent-decoded first. The path up to
    // the last slash is dropped, a run of unusual characters becomes one underscore, and leading
    // dots and underscores go. For example 50%25%2.msi decodes to 50%%2.msi and ends as 50_2.msi,
    // and ..\..\Windows\evil.exe ends as Windows_evil.exe. The content type picks the extension
    // when the name has none.
    const struct {
        QByteArray type;
        QByteArray disposition;
        QString name;
    } cases[] = {
        {"application/x-msi", "", "PellioSetup.msi"},
        {"application/x-msdownload", "", "PellioSetup.exe"},
        {"", "", "PellioSetup.exe"},
        {"Application/X-MSI", "attachment", "PellioSetup.msi"},
        {"application/x-msi", "attachment; filename=\"Pellio Setup 1.0.5.exe\"", "Pellio_Setup_1.0.5.exe"},
        {"", "attachment; filename=PELLIO_SETUP.MSI", "PELLIO_SETUP.MSI"},
        {"", "attachment; filename=\"../x.exe\"", "x.exe"},
        {"", "attachment; filename=\"..\\..\\Windows\\evil.exe\"", "Windows_evil.exe"},
        {"", "attachment; filename*=UTF-8''Pellio%20Setup%201.0.5.msi", "Pellio_Setup_1.0.5.msi"},
        {"", "attachment; filename*=utf-8''%C3%A9t%C3%A9.exe; filename=\"ignored.exe\"", "t_.exe"},
        {"", "attachment; filename=\"other.exe\"; filename*=UTF-8''%2E%2E%2Fup.msi", "up.msi"},
        // No dot in the name: the extension comes from the type and is appended.
        {"application/x-msi", "attachment; filename=\"PellioSetup\"", "PellioSetup.msi"},
        // An extension with other characters is cleaned the same way and still ends the name.
        {"", "attachment; filename=\"setup.e x\"", "setup.e_x"},
        {"", "attachment; filename=\"___.exe\"", "exe.exe"},
        // An escape that is not one stays as written.
        {"", "attachment; filename*=UTF-8''%ZZ.exe", "ZZ.exe"},
        {"", "attachment; filename*=UTF-8''100%.exe", "100_.exe"},
        {"", "attachment; filename*=UTF-8''50%25%2.msi", "50_2.msi"},
        // Names that would be the folder itself or have no real extension: the default name.
        {"application/x-msi", "attachment; filename=\".\"", "PellioSetup.msi"},
        {"", "attachment; filename=\"..\"", "PellioSetup.exe"},
        {"", "attachment; filename=\"u.\"", "PellioSetup.exe"},
        {"", "attachment; filename*=UTF-8''%2E%2E", "PellioSetup.exe"},
        {"", "attachment; filename=\"setup.%\"", "PellioSetup.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition.toStdString() + " / " + c.type.toStdString());
        EXPECT_EQ(_installer_file_name(c.type, c.disposition), c.name);
    }
}

TEST(UpdaterLimits, DownloadSizeBound)
{
    const UpdateLimits limits;
    EXPECT_EQ(limits.unannounced_max_bytes, 1073741824);
    EXPECT_EQ(limits.check_deadline_ms, 32000);  // four of the check's 8 s waits
    // The bound is the announced size plus 1 MiB or plus a tenth, whichever is larger. For
    // 5,000,000 the tenth is 500,000, so 1,048,576 is added; for 100,000,000 the tenth wins and
    // gives 110,000,000. A missing or negative size falls back to the fixed maximum, and a sum
    // beyond 64 bits stays at the largest value.
    const struct {
        std::optional<qint64> announced;
        qint64 bound;
    } cases[] = {
        {std::nullopt, 1073741824},
        {-1, 1073741824},
        {0, 1048576},
        {5000000, 5000000 + 1048576},
        {100000000, 110000000},
        {std::numeric_limits<qint64>::max() - 5, std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases) {
        // -99 is just a label for "no size" in the trace output.
        SCOPED_TRACE(c.announced.value_or(-99));
        EXPECT_EQ(_download_size_bound(c.announced, limits), c.bound);
    }
}

// ---- script ----------------------------------------------------------------------------------

TEST(UpdaterScript, MatchesGoldenFiles)
{
    const struct {
        const char* golden;
        QString installer;
        QString app;
    } cases[] = {
        {"script_msi.bat", R"(C:\Users\Ann\AppData\Local\Temp\vorna_pellio_updates\Pellio_Setup_1.0.5.MSI)",
         R"(C:\Program Files\Pellio\Pellio.exe)"},
        {"script_exe.bat", R"(C:\Users\Ann\AppData\Local\Temp\vorna_pellio_updates\PellioSetup.exe)",
         R"(C:\Program Files\Pellio\Pellio.exe)"},
        // A percent sign is doubled, or cmd would expand %PATH% inside the quotes; a path that is
        // not plain ASCII goes through a variable, since cmd reads the file in its code page.
        {"script_percent.bat", R"(C:\Users\100%\AppData\Local\Temp\vorna_pellio_updates\PellioSetup.exe)",
         QString::fromUtf8(R"(D:\Apps\Pellio %PATH%\Péllio.exe)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const QByteArray expected = read_all(QDir(GOLDEN_DIR).filePath(QString::fromUtf8(c.golden)));
        // read_all() gives an empty array for a missing golden file; stopping here keeps that from
        // showing up as a confusing difference in the script.
        ASSERT_FALSE(expected.isEmpty());
        // Compared byte for byte, line ends included. The script uses CR LF, so the golden files
        // must keep theirs when they are stored or edited.
        EXPECT_EQ(_update_script(c.installer, c.app), expected);
    }
}

TEST(UpdaterScript, MsiOnlyByTheLastExtension)
{
    // The last extension decides, in any case of letters: setup.msi.exe is run directly and
    // setup.exe.msi goes to msiexec. In ".msi" the dot starts the name, so it counts as having no
    // extension.
    const struct {
        QString installer;
        bool msi;
    } cases[] = {
        {"C:/t/setup.Msi", true}, {"C:/t/setup.msi.exe", false}, {"C:/t/setup.exe.msi", true},
        {"C:/t/setupmsi", false}, {"C:/t/.msi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installer.toStdString());
        EXPECT_EQ(_update_script(c.installer, "a.exe").contains("msiexec /i"), c.msi);
    }
}

TEST_F(Updater, LaunchWritesScriptAndStartsCmd)
{
    // The installer is not created, because the launch just writes its path into the script.
    const QString installer = QDir(updates_dir()).filePath("Pellio_Setup_1.0.5.msi");
    launch_installer_and_restart(installer);

    const QString script = QDir(updates_dir()).filePath("run_update.bat");
    // The seam records the process start and runs nothing, so the program name and its arguments
    // can be checked without a real cmd.
    const auto starts = scripted().calls_of("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, "cmd.exe");
    EXPECT_EQ(starts[0].args, QStringList({"/c", QDir::toNativeSeparators(script)}));

    const QString app = _current_app_path();
    EXPECT_EQ(QFileInfo(app).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The empty quotes after start are the window title; without them start would take the quoted
    // path as the title. /wait holds the script until the installer has ended, and the program is
    // started again two seconds later.
    const QByteArray expected = "@echo off\r\nsetlocal\r\nstart \"\" /wait msiexec /i \"" +
                                QDir::toNativeSeparators(installer).toUtf8() +
                                "\"\r\ntimeout /t 2 /nobreak >nul\r\nstart \"\" \"" +
                                QDir::toNativeSeparators(app).toUtf8() + "\"\r\nendlocal";
    EXPECT_EQ(read_all(script), expected);

    // A second launch replaces the script rather than appending to it.
    launch_installer_and_restart(QDir(updates_dir()).filePath("PellioSetup.exe"));
    // The second installer is an exe, so a leftover msiexec line could come only from the first
    // script.
    EXPECT_FALSE(read_all(script).contains("msiexec"));
}

TEST_F(Updater, LaunchHandsPathsBeyondAsciiOverAsVariables)
{
    const QString installer = QDir(updates_dir()).filePath(QString::fromUtf8("مثبّت_é.exe"));
    launch_installer_and_restart(installer);
    const QByteArray script = read_all(QDir(updates_dir()).filePath("run_update.bat"));
    // The script names the variable and the path itself travels in the environment, which the
    // started cmd inherits. The variables therefore have to be set in this process before the
    // start.
    EXPECT_TRUE(script.contains("start \"\" /wait \"%PELLIO_UPDATE_INSTALLER%\""));
    EXPECT_EQ(qEnvironmentVariable("PELLIO_UPDATE_INSTALLER"), QDir::toNativeSeparators(installer));
    EXPECT_EQ(qEnvironmentVariable("PELLIO_UPDATE_APP"), QDir::toNativeSeparators(_current_app_path()));
    for (const char c : script) {
        // char may be signed, and a byte such as 0xC3 would then be negative and pass a plain
        // comparison with 0x80.
        EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << "the script holds a byte beyond ASCII";
    }
}

TEST_F(Updater, LaunchReportsAProcessThatDidNotStart)
{
    // Makes the seam report a failed start. The launch has to throw then, so that a caller does
    // not quit the program in the belief that an installer is running.
    scripted().start_result = false;
    EXPECT_THROW(launch_installer_and_restart("C:/t/PellioSetup.exe"), std::runtime_error);
}

// ---- digests ---------------------------------------------------------------------------------

TEST_F(Updater, Sha256OfFiles)
{
    const QDir dir(_tmp.path());
    write_file(dir.filePath("abc"), "abc");
    write_file(dir.filePath("empty"), "");
    // Three digest chunks' worth, so the chunks are fed in order and none is lost.
    write_file(dir.filePath("big"), QByteArray(3 * 1048576, 'a'));
    EXPECT_EQ(_sha256_file(dir.filePath("abc")), LOWER_SHA);
    EXPECT_EQ(_sha256_file(dir.filePath("empty")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(_sha256_file(dir.filePath("big")),
              "6f850bc94ae6f7de14297c01616c36d712d22864497b28a63b81d776b035e656");
    // A file that cannot be read is an error, not a digest of nothing; the digest of an empty file
    // is a valid result, as shown above.
    EXPECT_THROW(_sha256_file(dir.filePath("missing")), std::runtime_error);
}

TEST_F(Updater, VerifiesInstallerDigest)
{
    const QString path = QDir(_tmp.path()).filePath("PellioSetup.exe");
    write_file(path, "abc");
    EXPECT_NO_THROW(verify_installer_sha256(path, LOWER_SHA));
    // White space around the expected digest and upper-case letters are accepted, since both can
    // come from a copied or served value.
    EXPECT_NO_THROW(verify_installer_sha256(path, " " + UPPER_SHA + "\n"));

    // No value, an empty one, 63 digits, 65 digits and a character that is not hex. Each is
    // refused as a bad expectation before the file matters, so a missing digest cannot pass for a
    // matching one.
    for (const std::optional<QString>& bad :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>(LOWER_SHA.left(63)),
          std::optional<QString>(LOWER_SHA + "0"), std::optional<QString>(LOWER_SHA.left(63) + "z")}) {
        SCOPED_TRACE(bad.value_or("<none>").toStdString());
        EXPECT_EQ(invalid_value_message([&] { verify_installer_sha256(path, bad); }),
                  "Invalid expected sha256");
    }
    // Well-formed but wrong, so this one gets as far as the comparison and yields the other
    // message.
    const QString other = QString(64, u'0');
    EXPECT_EQ(invalid_value_message([&] { verify_installer_sha256(path, other); }),
              "Installer integrity check failed (sha256 mismatch)");
    EXPECT_TRUE(QFileInfo::exists(path));  // kept for the user to inspect
}

// ---- against servers on 127.0.0.1 ------------------------------------------------------------

QString local_url(TestServer& srv, const QString& path)
{
    // The same server as srv.url() but by the name "localhost", the second host that plain HTTP
    // may go to.
    return QStringLiteral("http://localhost:%1%2").arg(srv.port()).arg(path);
}

// A body that is not one repeated byte, so a lost or repeated chunk shows.
QByteArray patterned(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // A fixed start value gives the same bytes on each run. It must not be 0, because the shifts
    // and XORs below would then yield zeros forever.
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    return data;
}

// Serves `data` through a content provider in pieces, with Content-Disposition when given.
void serve_installer(TestServer& srv, const std::string& path, const QByteArray& data,
                     const std::string& content_type, const std::string& disposition)
{
    // The data is captured by value because requests arrive after this function has returned, on a
    // thread of the server.
    srv.server().Get(path, [data, content_type, disposition](const httplib::Request&,
                                                             httplib::Response& res) {
        if (!disposition.empty()) {
            res.set_header("Content-Disposition", disposition);
        }
        res.set_content_provider(size_t(data.size()), content_type,
                                 [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // The server calls this again with the next offset until the
                                     // promised length is out. With at most 100,000 bytes a call,
                                     // a body of 5,255,225 bytes leaves in 53 pieces, so the
                                     // client has to put it together from several reads.
                                     sink.write(data.constData() + offset, std::min<size_t>(length, 100000));
                                     return true;
                                 });
    });
}

TEST_F(Updater, ChecksJsonAndPlainTextAnswers)
{
    TestServer srv;
    srv.serve("/api/pellio/check", 200, "application/json",
              R"({"version": "v1.0.5", "download_url": "https://dl.example/PellioSetup.msi", "sha256": ")" +
                  UPPER_SHA.toStdString() + R"(", "size_bytes": 1234})");
    srv.serve("/plain", 200, "text/plain; charset=utf-8", std::string("1.0.6\n"));

    // Run without an event loop of the caller's, so the check has to do its own waiting; the
    // plain-text check below runs on the main thread and covers the other case.
    const UpdateInfo info = on_worker([&] { return check_for_updates(srv.url("/api/pellio/check")); });
    EXPECT_EQ(info.latest_version, "v1.0.5");
    EXPECT_EQ(info.download_url, "https://dl.example/PellioSetup.msi");
    EXPECT_EQ(info.sha256, LOWER_SHA);
    EXPECT_EQ(info.size_bytes, 1234);
    EXPECT_TRUE(is_newer_version(info.latest_version));

    // Plain HTTP to "localhost" on any port is allowed, as is 127.0.0.1 above.
    const UpdateInfo plain = check_for_updates(local_url(srv, "/plain"));
    EXPECT_EQ(plain.latest_version, "1.0.6");
    EXPECT_EQ(plain.download_url, UPDATE_DOWNLOAD_URL);
    EXPECT_EQ(plain.sha256, std::nullopt);

    // One request for each check: there is no extra probe, and the download URL in the first
    // answer is not contacted.
    ASSERT_EQ(srv.request_count(), 2);
    for (const auto& request : srv.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), "VORNA-Pellio-Updater");
    }
}

TEST_F(Updater, CheckAnswerIsReadUpToOneMebibyte)
{
    TestServer srv;
    // A version with padding beside it, exactly at the cap.
    const std::string head = R"({"version": "1.0.7", "pad": ")";
    // The 2 stands for the closing quote and brace, which brings the body to exactly 1,048,576
    // bytes. Losing even the last byte would leave the JSON unfinished, so reading a version
    // proves that the limit itself is still allowed. The next body is one byte longer.
    srv.serve("/exact", 200, "text/plain", head + std::string(1048576 - head.size() - 2, '7') + "\"}");
    srv.serve("/huge", 200, "text/plain", std::string(1048577, '7'));
    EXPECT_EQ(check_for_updates(srv.url("/exact")).latest_version, "1.0.7");
    EXPECT_EQ(invalid_value_message([&] { on_worker([&] { return check_for_updates(srv.url("/huge")); }); }),
              "Update API response is larger than 1 MiB");
}

TEST_F(Updater, HttpsRuleHoldsOnEveryRedirectHop)
{
    TestServer srv;
    srv.serve("/plain", 200, "text/plain", std::string("1.0.7"));
    srv.redirect("/to-local", local_url(srv, "/plain").toStdString());
    // Names under .invalid do not resolve, so a client that tried to follow would end in a network
    // error. The expected message shows that the rule was applied before the connection.
    srv.redirect("/to-remote", "http://example.invalid/api/pellio/check");
    srv.redirect("/to-remote-ip", "http://10.255.255.1:8080/PellioSetup.exe", 307);
    // The first hop goes to localhost and is allowed, the second leaves this machine. Testing the
    // first target alone would let it through.
    srv.redirect("/via-local", local_url(srv, "/to-remote").toStdString());

    EXPECT_EQ(check_for_updates(srv.url("/to-local")).latest_version, "1.0.7");
    EXPECT_EQ(invalid_value_message([&] { check_for_updates(srv.url("/to-remote")); }),
              "Update check URL must be https");
    EXPECT_EQ(invalid_value_message([&] { check_for_updates(srv.url("/via-local")); }),
              "Update check URL must be https");
    EXPECT_EQ(invalid_value_message([&] { download_update(srv.url("/to-remote-ip")); }),
              "Download URL must be https");
    // The redirect itself was fetched once, and its target led to neither a retry nor a file.
    EXPECT_EQ(srv.request_count("/to-remote-ip"), 1);
    EXPECT_TRUE(updates_files().isEmpty());
}

TEST_F(Updater, RefusesSelfSignedCertificates)
{
    TestServer tls(TestServer::Tls::SelfSigned);
    tls.serve("/check", 200, "text/plain", std::string("9.9.9"));
    serve_installer(tls, "/download", "MZ installer", "application/octet-stream", "");
    // No ScopedTrust is set up here, so the handshake must fail and the installer's bytes are not
    // read at all.
    EXPECT_THROW(on_worker([&] { return check_for_updates(tls.url("/check")); }), HttpError);
    EXPECT_THROW(download_update(tls.url("/download")), HttpError);
    EXPECT_TRUE(updates_files().isEmpty());
}

TEST_F(Updater, DownloadsToTheUpdateFolderAndVerifies)
{
    TestServer srv;
    // 5,255,225 bytes, not a multiple of a mebibyte, so the last read is a partial one.
    const QByteArray data = patterned(5 * 1048576 + 12345);  // several download chunks, one odd
    serve_installer(srv, "/api/pellio/download", data, "application/octet-stream",
                    "attachment; filename=\"Pellio Setup 1.0.5.exe\"");
    serve_installer(srv, "/msi", "msi bytes", "application/x-msi", "");

    const QString path = on_worker([&] { return download_update(srv.url("/api/pellio/download")); });
    EXPECT_EQ(path, QDir::toNativeSeparators(QDir(updates_dir()).filePath("Pellio_Setup_1.0.5.exe")));
    EXPECT_EQ(read_all(path), data);
    EXPECT_EQ(srv.requests().at(0).header("User-Agent"), "VORNA-Pellio-Updater");

    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    EXPECT_NO_THROW(on_worker([&] {
        // The digest is passed in upper case, and the 0 is there because on_worker() needs a
        // result.
        verify_installer_sha256(path, digest.toUpper());
        return 0;
    }));
    // A proper digest, but of other data. The file stays in place after the mismatch, as the next
    // line checks.
    EXPECT_EQ(invalid_value_message([&] { verify_installer_sha256(path, LOWER_SHA); }),
              "Installer integrity check failed (sha256 mismatch)");
    EXPECT_TRUE(QFileInfo::exists(path));

    // Without a name the type decides the extension; a second download replaces the first.
    const QString msi = download_update(local_url(srv, "/msi"));
    EXPECT_EQ(QFileInfo(msi).fileName(), "PellioSetup.msi");
    // The old content is longer than the new on purpose: writing over it without truncating would
    // leave its tail behind and show in the comparison.
    write_file(msi, "stale and longer than the new body");
    EXPECT_EQ(read_all(download_update(srv.url("/msi"))), "msi bytes");
    // In code order S comes before the underscore, hence this sequence. Nothing else, such as a
    // partial file, may be in the folder.
    EXPECT_EQ(updates_files(), QStringList({"PellioSetup.msi", "Pellio_Setup_1.0.5.exe"}));
}

TEST_F(Updater, BrokenDownloadIsNeverASuccess)
{
    TestServer srv;
    const QByteArray data = patterned(2 * 1048576);
    // Content-Length promises the whole body; the connection closes after a quarter of it. Qt 6.4
    // now and then ends such a reply without an error, so the length is checked as well.
    srv.server().Get("/cut", [data](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(size_t(data.size()), "application/octet-stream",
                                 [data](size_t offset, size_t, httplib::DataSink& sink) {
                                     // A quarter of 2 MiB is 524,288 bytes, so eight pieces of
                                     // 65,536 go out before the provider gives up and the
                                     // connection is dropped.
                                     if (offset >= size_t(data.size() / 4)) {
                                         return false;
                                     }
                                     sink.write(data.constData() + offset, 65536);
                                     return true;
                                 });
    });
    // An error page has a body as well, and it must not be saved under an installer's name.
    srv.serve("/missing", 404, "text/plain", std::string("no such installer"));

    for (const char* path : {"/cut", "/missing"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(on_worker([&] { return download_update(srv.url(QString::fromUtf8(path))); }), HttpError);
        // Neither the installer's name nor a leftover part file is there to be mistaken for one.
        EXPECT_TRUE(updates_files().isEmpty()) << updates_files().join(", ").toStdString();
    }
}

TEST_F(Updater, DownloadTimeOutIsPerWaitNotPerTransfer)
{
    TestServer srv;
    // Five pieces 400 ms apart: the whole transfer takes longer than the time-out, no wait does.
    srv.server().Get("/drip", [&srv](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/x-msi", [&srv](size_t offset, httplib::DataSink& sink) {
            // The offset counts bytes already sent, and each call sends one, so it doubles as the
            // number of pieces: 0 to 4 write, 5 ends the body. That is about 2 s in total against
            // a time-out of 1 s.
            if (offset >= 5) {
                sink.done();
                return true;
            }
            srv.hold(std::chrono::milliseconds(400));
            sink.write("x", 1);
            return true;
        });
    });
    srv.server().Get("/stall", [&srv](const httplib::Request&, httplib::Response& res) {
        // Two and a half seconds before the first byte, a single wait longer than the 1 s
        // time-out.
        srv.hold(std::chrono::milliseconds(2500));
        res.set_content("late", "application/x-msi");
    });

    const QString path = on_worker([&] { return download_update(srv.url("/drip"), 1); });
    EXPECT_EQ(read_all(path), "xxxxx");
    EXPECT_THROW(on_worker([&] { return download_update(srv.url("/stall"), 1); }), HttpError);
    // The finished download is still there and the stalled one has left no partial file beside it.
    EXPECT_EQ(updates_files(), QStringList({"PellioSetup.msi"}));
}

// The message of the error that `f` throws, or "no error".
std::string error_message(const std::function<void()>& f)
{
    // Unlike invalid_value_message(), this takes an error of any standard type, because the tests
    // for limits care about the text.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(Updater, DownloadStopsAtItsSizeBoundAndLeavesNothing)
{
    TestServer srv;
    pellio::testing::serve_endless(srv, "/endless", "application/octet-stream");
    const QByteArray data = patterned(3 * 1048576);
    serve_installer(srv, "/sized", data, "application/octet-stream", "attachment; filename=\"setup.exe\"");
    UpdateLimits limits;
    // Lowered from 1 GiB so that the endless body reaches it after 4 MiB.
    limits.unannounced_max_bytes = 4 * 1048576;

    // An endless body, with and without a size from the check.
    EXPECT_EQ(error_message([&] {
                  on_worker([&] { return download_update(srv.url("/endless"), 30, std::nullopt, limits); });
              }),
              "Download stopped: the installer is larger than 4194304 bytes");
    // The message names the announced size, but the stop comes at the bound, 1000 + 1,048,576 =
    // 1,049,576 bytes.
    EXPECT_EQ(error_message([&] { download_update(srv.url("/endless"), 30, 1000, limits); }),
              "Download stopped: the installer is larger than the 1000 bytes the update server announced");
    // A Content-Length over the bound fails before the body is read.
    EXPECT_EQ(error_message([&] { download_update(srv.url("/sized"), 30, 100, limits); }),
              "Download stopped: the installer is larger than the 100 bytes the update server announced");
    EXPECT_TRUE(updates_files().isEmpty()) << updates_files().join(", ").toStdString();

    // Within the bound, and exactly at the announced size, it is an ordinary download.
    EXPECT_EQ(read_all(download_update(srv.url("/sized"), 30, data.size(), limits)), data);
    EXPECT_EQ(updates_files(), QStringList({"setup.exe"}));
}

TEST_F(Updater, TricklingServerMeetsTheDeadlineAndTheRateFloor)
{
    TestServer srv;
    // A byte every 100 ms without end: every wait is short, the whole is not.
    srv.server().Get("/trickle", [&srv](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&srv](size_t, httplib::DataSink& sink) {
            srv.hold(std::chrono::milliseconds(100));
            // Checking stopping() lets the handler end when the server shuts down; without it this
            // body would go on and hold up the end of the test.
            return !srv.stopping() && sink.write("7", 1);
        });
    });
    UpdateLimits limits;
    limits.check_deadline_ms = 1500;
    // One byte every 100 ms is about 10 bytes a second, far below this floor, and the short window
    // makes that show after one second.
    limits.min_bytes_per_s = 1000;
    limits.rate_window_ms = 1000;
    QElapsedTimer clock;

    clock.start();
    EXPECT_EQ(
        error_message([&] { on_worker([&] { return check_for_updates(srv.url("/trickle"), limits); }); }),
        "The update check took longer than 1.5 s and was stopped");
    // A little under the 1.5 s deadline, to allow for the granularity of timers. The upper limit
    // is loose for slow machines but still shows that the check did not just run on.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 4000);

    clock.restart();
    EXPECT_EQ(error_message([&] {
                  // The 30 s time-out plays no part, as no single wait comes near it; the rate
                  // over the window is what stops this download.
                  on_worker([&] { return download_update(srv.url("/trickle"), 30, std::nullopt, limits); });
              }),
              "Download stopped: less than 1000 bytes a second arrived over 1 s");
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(updates_files().isEmpty()) << updates_files().join(", ").toStdString();
}

// Plain HTTP to this machine is for a URL given as such, never a step down from HTTPS: not a
// redirect of the check or of the download, and not a download that an HTTPS check names.
TEST_F(Updater, HttpsNeverStepsDownToPlainHttp)
{
    TestServer plain;
    plain.serve("/check", 200, "text/plain", std::string("2.0.0"));
    serve_installer(plain, "/dl", "MZ installer", "application/octet-stream", "");
    TestServer tls(TestServer::Tls::SelfSigned);
    tls.redirect("/to-localhost", local_url(plain, "/check").toStdString());
    tls.redirect("/to-remote", "http://example.invalid/check");
    tls.redirect("/dl-to-localhost", local_url(plain, "/dl").toStdString());
    tls.serve("/names-plain", 200, "application/json",
              R"({"version": "2.0.0", "download_url": ")" + local_url(plain, "/dl").toStdString() + "\"}");
    // With the certificate trusted the handshake succeeds, so the errors below come from the HTTPS
    // rule and not from TLS, which would give an HttpError.
    const pellio::testing::ScopedTrust trust(tls.certificate_pem());

    for (const char* path : {"/to-localhost", "/to-remote"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(invalid_value_message([&] {
                      on_worker([&] { return check_for_updates(tls.url(QString::fromLatin1(path))); });
                  }),
                  "Update check URL must be https");
    }
    EXPECT_EQ(invalid_value_message(
                  [&] { on_worker([&] { return download_update(tls.url("/dl-to-localhost")); }); }),
              "Download URL must be https");
    // Here nothing redirects. The check itself succeeds over HTTPS, but the URL in its answer is
    // plain HTTP, and it is refused with the download's message before a download is tried.
    EXPECT_EQ(
        invalid_value_message([&] { on_worker([&] { return check_for_updates(tls.url("/names-plain")); }); }),
        "Download URL must be https");
    // The plain server would have answered, so a count of 0 shows that the refusals came before
    // any connection to it.
    EXPECT_EQ(plain.request_count(), 0);
    EXPECT_TRUE(updates_files().isEmpty());
}

// An installer may not take the name of the script, which would overwrite it and then start
// itself, nor of a partial download.
TEST_F(Updater, AnInstallerNeverTakesANameOfTheUpdateFolder)
{
    // "run update.bat" becomes run_update.bat once cleaned, so the name has to be judged after
    // cleaning, and without regard to case because Windows file names ignore it. The last one has
    // the form of a partial download's name.
    for (const char* name : {"run_update.bat", "RUN_UPDATE.BAT", "run update.bat", "download-Ab12Cd.part"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(_installer_file_name("application/octet-stream",
                                       QByteArray("attachment; filename=\"") + name + "\""),
                  "PellioSetup.exe");
    }
    // The default name replaces the refused one, and its extension again follows the content type.
    EXPECT_EQ(_installer_file_name("application/x-msi", "attachment; filename=\"run_update.bat\""),
              "PellioSetup.msi");

    TestServer srv;
    serve_installer(srv, "/dl", "MZ the real installer", "application/octet-stream",
                    "attachment; filename=\"run_update.bat\"");
    const QString installer = download_update(local_url(srv, "/dl"));
    EXPECT_EQ(QFileInfo(installer).fileName(), "PellioSetup.exe");
    launch_installer_and_restart(installer);
    // The launch has written its script by now. Had the installer been saved as run_update.bat,
    // these bytes would be gone and the script would start itself.
    EXPECT_EQ(read_all(installer), "MZ the real installer");
    EXPECT_TRUE(read_all(QDir(updates_dir()).filePath("run_update.bat")).contains("PellioSetup.exe"));
}

}  // namespace

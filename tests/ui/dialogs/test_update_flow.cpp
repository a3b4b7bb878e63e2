// The update flow of the settings dialog against HTTPS servers on 127.0.0.1, trusted through the
// test's own certificate, with the scripted seam standing in for the boxes and for cmd.exe.
#include "support/settings_fixture.h"
#include "support/update_flow_access.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/ui/shell/default_seam.h"
#include "support/scoped_trust.h"
#include "support/test_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellio;
using namespace pellio::testing;

namespace {

const QString UPDATES = QStringLiteral("Updates");
const QString CHECK_UPDATES = QStringLiteral("Check for updates");

std::string sha256_hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

// The main window with an HTTPS update server; the system's temporary folder is the test's own, so
// the update folder starts empty.
class UpdateFlowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        _temp_path = std::make_unique<ScopedTempPath>(_tmp.path());
        _trust = std::make_unique<ScopedTrust>(srv.certificate_pem());
        SettingsTest::SetUp();
        point_at(srv.url(QStringLiteral("/api/pellio/check")));
    }

    void TearDown() override
    {
        // What a test started has ended before its window goes, unless the window went itself.
        if (app) {
            EXPECT_TRUE(
                wait_until([this] { return UpdateServiceTestAccess::running(service()) == 0; }, 15000));
        }
        SettingsTest::TearDown();
        srv.stop();
        _trust.reset();
        _temp_path.reset();
    }

    UpdateService& service() { return app->session()->update(); }
    void point_at(const QString& url) { UpdateServiceTestAccess::set_check_url(service(), url); }

    void serve_check(const std::string& body, const std::string& type = "application/json")
    {
        srv.serve("/api/pellio/check", 200, type, body);
    }

    // A check answer naming version 1.0.5 and the installer at `dl`, with `extra` members.
    void serve_newer(const std::string& extra = {}, const std::string& check = "/api/pellio/check",
                     const std::string& dl = "/dl")
    {
        srv.serve(check, 200, "application/json",
                  R"({"version": "1.0.5", "download_url": ")" +
                      srv.url(QString::fromStdString(dl)).toStdString() + "\"" + extra + "}");
    }

    void serve_installer(const QByteArray& data, const std::string& path = "/dl")
    {
        srv.server().Get(path, [data](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Disposition", "attachment; filename=\"PellioSetup-1.0.5.exe\"");
            res.set_content(data.toStdString(), "application/octet-stream");
        });
    }

    QString updates_dir() const { return QDir(_tmp.path()).filePath(QStringLiteral("vorna_pellio_updates")); }

    bool button_idle(SettingsDialog* dialog, const QString& text = CHECK_UPDATES)
    {
        return update_button(dialog)->isEnabled() && update_button(dialog)->text() == text;
    }

    std::vector<QString> kinds() const
    {
        std::vector<QString> out;
        for (const auto& call : scripted().calls) {
            out.push_back(call.kind);
        }
        return out;
    }

    TestServer srv{TestServer::Tls::SelfSigned};
    QTemporaryDir _tmp;

private:
    std::unique_ptr<ScopedTrust> _trust;
    std::unique_ptr<ScopedTempPath> _temp_path;
};

TEST_F(UpdateFlowTest, SameVersionWithOrWithoutVIsUpToDate)
{
    const struct {
        const char* body;
        const char* type;
    } cases[] = {
        {R"({"version": "v1.0.4"})", "application/json"},
        {R"({"version": "1.0.4"})", "application/json"},
        {"v1.0.4\n", "text/plain"},
        {"1.0.4", "text/plain"},
    };
    // One path answers in turn with each case.
    std::atomic<int> which{0};
    srv.server().Get("/api/pellio/check", [&](const httplib::Request&, httplib::Response& res) {
        const auto& c = cases[which.load()];
        res.set_content(c.body, c.type);
    });
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].body);
        which = i;
        scripted().calls.clear();
        QTest::mouseClick(update_button(dialog), Qt::LeftButton);
        EXPECT_FALSE(update_button(dialog)->isEnabled());
        EXPECT_EQ(update_button(dialog)->text(), "Checking...");
        ASSERT_TRUE(wait_until([&] { return !scripted().calls.empty(); }));
        ASSERT_EQ(scripted().calls.size(), 1u);
        EXPECT_EQ(scripted().calls[0].kind, "info");
        EXPECT_EQ(scripted().calls[0].title, UPDATES);
        EXPECT_EQ(scripted().calls[0].text, "You're up to date.");
        EXPECT_TRUE(button_idle(dialog));
    }
    for (const auto& request : srv.requests()) {
        EXPECT_EQ(request.header("User-Agent"), "VORNA-Pellio-Updater");
    }
}

TEST_F(UpdateFlowTest, QuestionKeepsButtonCheckingAndNoRestoresIt)
{
    serve_check("1.0.5\n", "text/plain");
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    bool asked_while_checking = false;
    scripted().on_call = [&](const ScriptedSeam::Call& call) {
        if (call.kind == "question") {
            asked_while_checking =
                !update_button(dialog)->isEnabled() && update_button(dialog)->text() == "Checking...";
        }
    };
    scripted().yes_no_answers = {false};
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !scripted().calls.empty(); }));
    ASSERT_EQ(scripted().calls.size(), 1u);
    EXPECT_EQ(scripted().calls[0].kind, "question");
    EXPECT_EQ(scripted().calls[0].title, "Update available");
    EXPECT_EQ(scripted().calls[0].text, "Update available: 1.0.5\nDownload and install?");
    EXPECT_TRUE(asked_while_checking);
    EXPECT_TRUE(button_idle(dialog));
    pump(50);
    EXPECT_EQ(srv.request_count("/dl"), 0);
    EXPECT_EQ(srv.request_count("/api/pellio/download"), 0);
}

// Yes with no digest, and with a good one: "Launching installer..." first, then the script is
// started, then the dialog closes and the main window 50 ms later.
TEST_F(UpdateFlowTest, YesDownloadsAndHandsOver)
{
    const QByteArray installer = QByteArray("MZ installer ").repeated(20000);
    serve_installer(installer);
    std::atomic<bool> digest{false};
    const std::string upper_digest = QByteArray::fromStdString(sha256_hex(installer)).toUpper().toStdString();
    const std::string dl_url = srv.url("/dl").toStdString();
    srv.server().Get("/api/pellio/check", [&](const httplib::Request&, httplib::Response& res) {
        std::string body = R"({"version": "v1.0.5", "download_url": ")" + dl_url + "\"";
        if (digest.load()) {
            body += R"(, "sha256": ")" + upper_digest + "\"";
        }
        res.set_content(body + "}", "application/json");
    });
    for (const bool with_digest : {false, true}) {
        SCOPED_TRACE(with_digest ? "good digest" : "no digest");
        digest = with_digest;
        if (with_digest) {
            delete app.data();
            app = new App();
            point_at(srv.url(QStringLiteral("/api/pellio/check")));
        }
        scripted().calls.clear();
        QPointer<SettingsDialog> dialog = open_dialog();
        ASSERT_FALSE(dialog.isNull());
        bool downloading_at_question_answer = false;
        bool launching_state_ok = false;
        bool open_at_start = false;
        scripted().on_call = [&](const ScriptedSeam::Call& call) {
            if (call.kind == "info") {
                launching_state_ok = dialog && !update_button(dialog)->isEnabled() &&
                                     update_button(dialog)->text() == "Downloading..." && app;
            }
            if (call.kind == "start") {
                open_at_start = dialog && dialog->isVisible() && app && app->isVisible();
            }
        };
        scripted().yes_no_answers = {true};
        QSignalSpy progress(&service(), &UpdateService::download_progress);
        QTest::mouseClick(update_button(dialog), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return !scripted().calls.empty(); }));
        downloading_at_question_answer = dialog && update_button(dialog)->text() == "Downloading...";
        EXPECT_TRUE(downloading_at_question_answer);
        ASSERT_TRUE(wait_until([&] { return app.isNull(); }, 10000));
        EXPECT_TRUE(dialog.isNull());
        ASSERT_EQ(kinds(), std::vector<QString>({"question", "info", "start"}));
        EXPECT_EQ(scripted().calls[1].title, UPDATES);
        EXPECT_EQ(scripted().calls[1].text, "Launching installer...");
        EXPECT_TRUE(launching_state_ok);
        // The bytes written so far, growing to the whole installer before the hand-over.
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().at(0).toLongLong(), installer.size());
        EXPECT_TRUE(open_at_start);
        const QString script = QDir(updates_dir()).filePath("run_update.bat");
        EXPECT_EQ(scripted().calls[2].text, "cmd.exe");
        EXPECT_EQ(scripted().calls[2].args, QStringList({"/c", QDir::toNativeSeparators(script)}));
        QFile installed(QDir(updates_dir()).filePath("PellioSetup-1.0.5.exe"));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
        EXPECT_EQ(installed.readAll(), installer);
        QFile bat(script);
        ASSERT_TRUE(bat.open(QIODevice::ReadOnly));
        EXPECT_TRUE(bat.readAll().contains(QDir::toNativeSeparators(installed.fileName()).toUtf8()));
        scripted().on_call = nullptr;
    }
}

TEST_F(UpdateFlowTest, WrongDigestFailsAndTheProgramKeepsRunning)
{
    const QByteArray installer("MZ not what was announced");
    serve_installer(installer);
    serve_newer(R"(, "sha256": ")" + sha256_hex("something else") + "\"");
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    scripted().yes_no_answers = {true};
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return scripted().calls.size() >= 2; }, 10000));
    ASSERT_EQ(kinds(), std::vector<QString>({"question", "error"}));
    EXPECT_EQ(scripted().calls[1].title, "Download failed");
    EXPECT_EQ(scripted().calls[1].text, "Installer integrity check failed (sha256 mismatch)");
    EXPECT_TRUE(button_idle(dialog));
    pump(100);
    EXPECT_FALSE(app.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(scripted().calls_of("start").empty());
    // The file stays for the user to look at.
    EXPECT_TRUE(QFileInfo::exists(QDir(updates_dir()).filePath("PellioSetup-1.0.5.exe")));
}

TEST_F(UpdateFlowTest, FailedDownloadAndFailedLaunchRestoreTheButton)
{
    srv.serve("/gone", 404, "text/plain", std::string("gone"));
    serve_newer({}, "/check_gone", "/gone");
    serve_newer({}, "/check_ok", "/dl");
    point_at(srv.url("/check_gone"));
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    scripted().yes_no_answers = {true};
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return scripted().calls.size() >= 2; }, 10000));
    ASSERT_EQ(kinds(), std::vector<QString>({"question", "error"}));
    EXPECT_EQ(scripted().calls[1].title, "Download failed");
    EXPECT_EQ(scripted().calls[1].text, "HTTP 404");
    EXPECT_TRUE(button_idle(dialog));

    // cmd.exe cannot be started: the launch fails after the box, and nothing closes.
    serve_installer("MZ");
    point_at(srv.url("/check_ok"));
    scripted().calls.clear();
    scripted().yes_no_answers = {true};
    scripted().start_result = false;
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return scripted().calls.size() >= 4; }, 10000));
    ASSERT_EQ(kinds(), std::vector<QString>({"question", "info", "start", "error"}));
    EXPECT_EQ(scripted().calls[3].title, "Download failed");
    EXPECT_TRUE(scripted().calls[3].text.startsWith("Cannot start cmd.exe"));
    EXPECT_TRUE(button_idle(dialog));
    pump(100);
    EXPECT_FALSE(app.isNull());
    EXPECT_TRUE(dialog->isVisible());
}

// A check error and a server that never answers: each gives its box and restores the button, and
// the dialog takes input while the worker waits.
TEST_F(UpdateFlowTest, CheckErrorsRestoreTheButtonWhileTheWindowAnswers)
{
    srv.serve("/broken", 500, "text/plain", std::string("boom"));
    srv.server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::seconds(20));
        res.set_content("1.0.9", "text/plain");
    });
    UpdateLimits limits;
    limits.check_deadline_ms = 1500;
    UpdateServiceTestAccess::set_limits(service(), limits);
    SettingsDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);

    point_at(srv.url("/broken"));
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !scripted().calls.empty(); }));
    ASSERT_EQ(kinds(), std::vector<QString>({"error"}));
    EXPECT_EQ(scripted().calls[0].title, UPDATES);
    EXPECT_EQ(scripted().calls[0].text, "HTTP 500");
    EXPECT_TRUE(button_idle(dialog));

    scripted().calls.clear();
    point_at(srv.url("/silent"));
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return srv.request_count("/silent") == 1; }));
    // Keyboard input reaches the dialog while the check waits: the language switches.
    QTest::keyClick(lang_opt(dialog), Qt::Key_Down);
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("بيليو - VORNA"));
    EXPECT_TRUE(scripted().calls.empty());
    EXPECT_FALSE(update_button(dialog)->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !scripted().calls.empty(); }, 10000));
    ASSERT_EQ(kinds(), std::vector<QString>({"error"}));
    EXPECT_EQ(scripted().calls[0].title, QString::fromUtf8("التحديثات"));
    EXPECT_FALSE(scripted().calls[0].text.isEmpty());
    // Restored in the language of the moment.
    EXPECT_TRUE(button_idle(dialog, QString::fromUtf8("التحقق من تحديثات")));
}

// The outcome does not depend on the dialog: closed meanwhile, its boxes still come, and after a
// download the hand-over and the close still happen.
TEST_F(UpdateFlowTest, DialogClosedWhileCheckingStillGetsTheOutcome)
{
    serve_installer("MZ later");
    std::atomic<bool> newer{false};
    const std::string dl_url = srv.url("/dl").toStdString();
    srv.server().Get("/api/pellio/check", [&](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::milliseconds(300));
        if (newer.load()) {
            res.set_content(R"({"version": "2.0.0", "download_url": ")" + dl_url + "\"}", "application/json");
        } else {
            res.set_content("1.0.4", "text/plain");
        }
    });
    QPointer<SettingsDialog> dialog = open_dialog();
    ASSERT_FALSE(dialog.isNull());
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    dialog->reject();
    ASSERT_TRUE(wait_until([&] { return dialog.isNull(); }));
    ASSERT_TRUE(wait_until([&] { return !scripted().calls.empty(); }));
    ASSERT_EQ(kinds(), std::vector<QString>({"info"}));
    EXPECT_EQ(scripted().calls[0].text, "You're up to date.");

    // A newer version: the question, the download and the hand-over all come after the close.
    newer = true;
    scripted().calls.clear();
    scripted().yes_no_answers = {true};
    dialog = open_dialog();
    QTest::mouseClick(update_button(dialog), Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return dialog.isNull(); }));
    ASSERT_TRUE(wait_until([&] { return app.isNull(); }, 10000));
    ASSERT_EQ(kinds(), std::vector<QString>({"question", "info", "start"}));
}

// A build without keys says so under its update row, in the language of the dialog; one with
// keys does not.
TEST_F(UpdateFlowTest, AnUnsignedBuildSaysSo)
{
    QPointer<SettingsDialog> dialog = open_dialog();
    ASSERT_FALSE(dialog.isNull());
    auto* notice = dialog->findChild<QLabel*>(QStringLiteral("updates_unsigned_label"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Updates of this build are not signed.");
    EXPECT_TRUE(notice->isVisible());
    choose(lang_opt(dialog), QString::fromUtf8("العربية"));
    dialog->reject();
    ASSERT_TRUE(wait_until([&] { return dialog.isNull(); }));

    dialog = open_dialog();
    notice = dialog->findChild<QLabel*>(QStringLiteral("updates_unsigned_label"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QString::fromUtf8("تحديثات هذا الإصدار غير موقّعة."));
    dialog->reject();
    ASSERT_TRUE(wait_until([&] { return dialog.isNull(); }));

    UpdateServiceTestAccess::set_keys(service(), {QByteArray(32, '\x07')});
    dialog = open_dialog();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("updates_unsigned_label")), nullptr);
}

// The program's own boxes show every text as it is: markup from a server is never rendered.
TEST_F(UpdateFlowTest, TheProgramsBoxesShowPlainText)
{
    const QString text = QStringLiteral(
        "Update available: 9.9.9 <b>x</b> <a href=https://e.example>y</a> "
        "<img src=/local/file>\nDownload and install?");
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        for (auto* label : box->findChildren<QLabel*>()) {
            if (label->text() == text) {
                shown = label->text();
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        }
        box->button(QMessageBox::No)->click();
    });
    DefaultSeam seam;
    EXPECT_FALSE(seam.ask_yes_no(app, QStringLiteral("Update available"), text));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

// The built program's shutdown path in a child process: the main window closed while a download
// runs. The process must end within a second, cleanly, without a thread warning, and leave no file
// under the installer's name.
TEST_F(UpdateFlowTest, ClosingTheWindowDuringADownloadEndsTheProcessAtOnce)
{
    serve_newer();
    srv.server().Get("/dl", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"Endless.exe\"");
        res.set_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            static const std::string chunk(16384, 'x');
            if (srv.stopping() || !sink.write(chunk.data(), chunk.size())) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        });
    });
    QTemporaryDir data;
    const QString ca_file = QDir(_tmp.path()).filePath("ca.pem");
    {
        QFile f(ca_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(srv.certificate_pem());
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LOCALAPPDATA", data.path());
    for (const QString& name : temp_path_variables()) {
        env.insert(name, _tmp.path());
    }
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(UPDATE_EXIT_CHILD), {srv.url("/api/pellio/check"), ca_file});
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(wait_until(
        [&] {
            out += child.readAllStandardOutput();
            return out.contains("closing") || child.state() == QProcess::NotRunning;
        },
        20000))
        << out.toStdString();
    ASSERT_TRUE(out.contains("closing")) << out.toStdString() << child.readAllStandardError().toStdString();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(child.waitForFinished(5000));
    const qint64 ms = clock.elapsed();
    const QString err = QString::fromUtf8(child.readAllStandardError());
    RecordProperty("exit_ms", int(ms));
    EXPECT_LT(ms, 1000) << "the process took " << ms << " ms to end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("QThread")) << err.toStdString();
    EXPECT_FALSE(err.contains("thread", Qt::CaseInsensitive)) << err.toStdString();
    EXPECT_GE(srv.request_count("/dl"), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(updates_dir()).filePath("Endless.exe")));
    EXPECT_TRUE(QDir(updates_dir()).entryList({"*.part"}, QDir::Files).isEmpty());
}

}  // namespace

// Signed updates against a local TLS server, with keys and signatures made by PyNaCl (an
// implementation of Ed25519 that is not the program's), and the faults a hostile server found.
#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/update/manifest.h"
#include "pellio/core/update/update_service.h"
#include "pellio/core/update/updater.h"
#include "support/scoped_trust.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "support/update_flow_access.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace pellio;
using pellio::testing::ScopedTrust;
using pellio::testing::TestServer;
using Json = nlohmann::ordered_json;

namespace {

// Runs the independent tool; its standard output, trimmed.
QByteArray run_tool(const QStringList& args, const QByteArray& input = {})
{
    QProcess tool;
    tool.start(QStringLiteral(PELLIO_TEST_PYTHON), QStringList{QStringLiteral(ED25519_TOOL)} + args);
    // These expectations do not end the function, so after a failed start or a non-zero exit the
    // caller still gets whatever was printed, often nothing, and has to cope with it.
    EXPECT_TRUE(tool.waitForStarted(10000));
    tool.write(input);
    // Closing the channel gives the tool its end of input. A command that reads the message to the
    // end would otherwise wait for more until the 20 s limit below runs out.
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput().trimmed();
}

// A key pair in the forms the tests need: the seed goes back to the tool as an argument, the
// public half stays base64 as a check answer carries it, and public_raw() decodes it for
// UpdateTrust::keys. The signing itself is left to the tool, one process for each call of sign().
struct Key {
    QString seed_hex;
    QString public_b64;
    QByteArray public_raw() const { return QByteArray::fromBase64(public_b64.toLatin1()); }
    QString sign(const QByteArray& bytes) const
    {
        return QString::fromLatin1(run_tool({QStringLiteral("sign"), seed_hex}, bytes));
    }
};

Key make_key()
{
    const QList<QByteArray> parts = run_tool({QStringLiteral("keygen")}).split(' ');
    // The tool must print the seed and the public key with a single space between them. With
    // output of another shape the test fails here and an empty Key comes back, so the list is not
    // read past its end.
    EXPECT_EQ(parts.size(), 2);
    return parts.size() == 2 ? Key{QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1])} : Key{};
}

// Two key pairs for the whole program: the current one and the next.
const Key& key1()
{
    // The static is filled on the first call and kept, so the tool makes this pair once and tests
    // that sign with key1() and trust key1() mean the same key.
    static const Key k = make_key();
    return k;
}
const Key& key2()
{
    static const Key k = make_key();
    return k;
}

// Lower-case hex, the form the manifest built below carries and UpdateInfo::sha256 is compared
// with.
std::string hex_sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

// The server answers /check with whatever JSON was set last and /dl with `served`. `installer` is
// what manifests describe, `served` is what really goes over the wire; the two are equal until a
// test changes one to make a download differ from its manifest. A usual test calls serve_signed(),
// then check_for_updates() with trust(), then download_update().
class SignedUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        // From here the system temporary folder is _tmp, so the update folder is the one
        // updates_dir() names and disappears with the test.
        _temp_path = std::make_unique<pellio::testing::ScopedTempPath>(_tmp.path());
        srv.server().Get("/check", [this](const httplib::Request&, httplib::Response& res) {
            // The handler runs on a thread of the server while the test may be setting the next
            // answer, so both sides take this lock.
            const std::lock_guard lock(_answer_mutex);
            res.set_content(_answer, "application/json");
        });
        srv.server().Get("/dl", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Disposition", "attachment; filename=\"PellioSetup-1.0.5.exe\"");
            res.set_content(served.toStdString(), "application/octet-stream");
        });
        pellio::testing::serve_endless(srv, "/endless", "application/octet-stream", 4096);
        download_url = srv.url("/dl").toStdString();
        // The certificate is self-signed, and a check or download over TLS would end in an
        // HttpError without this trust.
        _trust = std::make_unique<ScopedTrust>(srv.certificate_pem());
    }
    void TearDown() override
    {
        // The server goes first, so no handler is still running when the trust and the temporary
        // folder are put back, in the reverse of the order in SetUp.
        srv.stop();
        _trust.reset();
        _temp_path.reset();
    }

    // A manifest for `installer` at /dl, issued a minute ago and good for an hour, with `change`
    // applied to it.
    Json manifest(const std::function<void(Json&)>& change = {}) const
    {
        // The times follow the real clock, as does UpdateTrust::now in trust(), so a manifest is
        // current when it is made. A second call can give another issued_at, so a test that needs
        // the same value again has to keep the Json.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        Json m;
        m["product"] = "pellio";
        m["channel"] = UPDATE_CHANNEL.toStdString();
        m["version"] = "1.0.5";
        m["download_url"] = download_url;
        // Size and digest are taken from `installer`, not from `served`; that difference is what
        // ADownloadUnlikeItsManifestIsRefused relies on.
        m["size_bytes"] = installer.size();
        m["sha256"] = hex_sha256(installer);
        m["issued_at"] = now - 60;
        m["expires_at"] = now + 3600;
        // The default is an empty function, and calling one throws std::bad_function_call. The
        // change runs last so that it can overwrite whatever was filled in above.
        if (change) {
            change(m);
        }
        return m;
    }

    // A check answer carrying `bytes` signed by `signer`, naming `claimed` as its key.
    static Json answer(const QByteArray& bytes, const Key& signer, const Key& claimed,
                       const std::string& version)
    {
        Json a;
        a["version"] = version;
        // An address that differs from the manifest's on purpose. A check that took its URL from
        // the answer would return this one and fail the comparison with download_url.
        a["download_url"] = "https://127.0.0.1:1/elsewhere";
        a["manifest"] = bytes.toBase64().toStdString();
        // The signature covers the raw manifest bytes, not their base64 text, so a reader has to
        // decode first and verify exactly those bytes before parsing them.
        a["signature"] = signer.sign(bytes).toStdString();
        a["key"] = claimed.public_b64.toStdString();
        return a;
    }

    // What /check answers from now on.
    void serve_answer(const Json& a)
    {
        const std::lock_guard lock(_answer_mutex);
        _answer = a.dump();
    }
    void serve_signed(const Json& m, const Key& key = key1(), const std::string& version = "1.0.5")
    {
        // The manifest is dumped once and those bytes are both signed and sent. `version` sets
        // just the answer's outer member, which lets a test make it disagree with the signed one.
        serve_answer(answer(QByteArray::fromStdString(m.dump()), key, key, version));
    }

    // What the program would know on its own: trusted keys, a running version just below the 1.0.5
    // of manifest(), and the time. newest_issued_at keeps its default unless the test sets it.
    UpdateTrust trust(QList<QByteArray> keys = {key1().public_raw()}) const
    {
        UpdateTrust t;
        t.keys = std::move(keys);
        t.current_version = QStringLiteral("v1.0.4");
        t.now = QDateTime::currentSecsSinceEpoch();
        return t;
    }

    // The message of the check's refusal, or "accepted".
    std::string check_refusal(const UpdateTrust& t)
    {
        try {
            check_for_updates(srv.url("/check"), {}, t);
        } catch (const std::exception& e) {
            // Any std::exception counts, so callers compare the whole text; a network fault would
            // show up as a wrong message and not pass as the expected refusal.
            return e.what();
        }
        return "accepted";
    }

    QString updates_dir() const { return QDir(_tmp.path()).filePath(QStringLiteral("vorna_pellio_updates")); }

    TestServer srv{TestServer::Tls::SelfSigned};
    // Twenty characters repeated 5000 times make 100,000 bytes. It has to stand before `served`,
    // which is initialised from it, since members are initialised in the order they are declared.
    QByteArray installer = QByteArray("MZ signed installer ").repeated(5000);
    QByteArray served = installer;
    std::string download_url;
    QTemporaryDir _tmp;

private:
    std::mutex _answer_mutex;
    std::string _answer;
    std::unique_ptr<ScopedTrust> _trust;
    std::unique_ptr<pellio::testing::ScopedTempPath> _temp_path;
};

// The manifest, not the answer's own members, says what is downloaded and checked.
TEST_F(SignedUpdate, AGoodUpdateIsCheckedDownloadedAndVerified)
{
    serve_signed(manifest());
    const UpdateInfo info = check_for_updates(srv.url("/check"), {}, trust());
    EXPECT_EQ(info.latest_version, "1.0.5");
    // The manifest's URL, although the answer's own member points to port 1.
    EXPECT_EQ(info.download_url.toStdString(), download_url);
    EXPECT_EQ(info.sha256, QString::fromStdString(hex_sha256(installer)));
    EXPECT_EQ(info.size_bytes, installer.size());
    ASSERT_TRUE(info.signed_issued_at.has_value());
    // The last argument marks the size as signed, which makes it exact. An installer of 99,999 or
    // 100,001 bytes would be refused here, while a size that was merely announced leaves some room
    // above it.
    const QString path = download_update(info.download_url, 30, info.size_bytes, {}, {}, true);
    EXPECT_NO_THROW(verify_installer_sha256(path, info.sha256));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
}

// Most cases start from a good answer and spoil one thing, so the message tells which rule refused
// it. In the rollback case the answer says 9.9.9 and the manifest 1.0.3, and the refusal shows
// that the signed version counts. Naming an untrusted key and naming a trusted one that did not
// sign give different messages.
TEST_F(SignedUpdate, EveryRefusalOfTheCheckHasItsMessageAndStartsNothing)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto bytes = [this](const std::function<void(Json&)>& change) {
        return QByteArray::fromStdString(manifest(change).dump());
    };
    const QByteArray good = bytes({});
    const struct {
        const char* name;
        Json answer;
        // Zero stands for a computer that has accepted no manifest yet. The replay case uses
        // `now`, which is later than the issued_at of now - 60 in the manifest.
        qint64 newest_issued_at;
        const char* message;
    } cases[] = {
        {"unsigned answer", Json::parse(R"({"version": "1.0.5"})"), 0, "The update is not signed"},
        {"signature missing",
         [&] {
             Json a = answer(good, key1(), key1(), "1.0.5");
             a.erase("signature");
             return a;
         }(),
         0, "The update is not signed"},
        {"bad signature",
         [&] {
             Json a = answer(good, key1(), key1(), "1.0.5");
             // A well-formed signature by the right key, but over the manifest with one space
             // added, so nothing except the verification itself can tell it apart.
             a["signature"] = key1().sign(good + ' ').toStdString();
             return a;
         }(),
         0, "The update's signature is not valid"},
        {"signature not base64",
         [&] {
             Json a = answer(good, key1(), key1(), "1.0.5");
             a["signature"] = "%%%";
             return a;
         }(),
         0, "The update's signature is not valid"},
        {"truncated signature",
         [&] {
             Json a = answer(good, key1(), key1(), "1.0.5");
             // A 64-byte signature takes 88 base64 characters. The first 40 still decode without
             // error, to 30 bytes, so the length has to be noticed too.
             a["signature"] = a["signature"].get<std::string>().substr(0, 40);
             return a;
         }(),
         0, "The update's signature is not valid"},
        {"manifest not base64",
         [&] {
             Json a = answer(good, key1(), key1(), "1.0.5");
             a["manifest"] = "{\"version\": \"1.0.5\"}";
             return a;
         }(),
         0, "The update's signature is not valid"},
        {"huge manifest, signature of another",
         [&] {
             Json a = answer(good, key1(), key1(), "1.0.5");
             // This is well-formed base64 for 525,000 bytes and stays below the 1 MiB limit on a
             // check answer, so the refusal comes from the signature and not from the size of the
             // response.
             a["manifest"] = std::string(700000, 'A');
             return a;
         }(),
         0, "The update's signature is not valid"},
        {"unknown key", answer(good, key2(), key2(), "1.0.5"), 0,
         "The update is signed with a key this program does not trust"},
        {"known key named, other key signed", answer(good, key2(), key1(), "1.0.5"), 0,
         "The update's signature is not valid"},
        {"other product", answer(bytes([](Json& m) { m["product"] = "other"; }), key1(), key1(), "1.0.5"), 0,
         "The update is for another product or channel"},
        {"other channel", answer(bytes([](Json& m) { m["channel"] = "nightly"; }), key1(), key1(), "1.0.5"),
         0, "The update is for another product or channel"},
        {"rollback", answer(bytes([](Json& m) { m["version"] = "1.0.3"; }), key1(), key1(), "9.9.9"), 0,
         "The update is not newer than the running version v1.0.4"},
        {"expired", answer(bytes([&](Json& m) { m["expires_at"] = now - 1; }), key1(), key1(), "1.0.5"), 0,
         "The update's manifest has expired"},
        {"replayed older manifest", answer(good, key1(), key1(), "1.0.5"), now,
         "The update's manifest is older than one this computer has already accepted"},
        {"duplicate member",
         answer(QByteArray::fromStdString(R"({"version": "1.0.5", "version": "9.0.0"})"), key1(), key1(),
                "1.0.5"),
         0, "The update's manifest cannot be read: the member \"version\" is given twice"},
        {"plain HTTP download",
         answer(bytes([](Json& m) { m["download_url"] = "http://127.0.0.1:1/dl"; }), key1(), key1(), "1.0.5"),
         0, "The update's manifest cannot be read: the download URL is not an https URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve_answer(c.answer);
        // A fresh trust for each case, so that a newest_issued_at set for one does not carry over
        // to the next.
        UpdateTrust t = trust();
        t.newest_issued_at = c.newest_issued_at;
        EXPECT_EQ(check_refusal(t), c.message);
    }
    // None of the refusals may have led to a download, and the next line looks for the script that
    // a launch would have left in the update folder.
    EXPECT_EQ(srv.request_count("/dl"), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(updates_dir()).filePath(UPDATE_SCRIPT_NAME)));
}

// The same version signed is up to date, not a refusal; one issued at the newest accepted time
// is no replay.
TEST_F(SignedUpdate, TheRunningVersionSignedIsUpToDate)
{
    serve_signed(manifest([](Json& m) { m["version"] = "v1.0.4"; }), key1(), "1.0.4");
    UpdateTrust t = trust();
    const UpdateInfo info = check_for_updates(srv.url("/check"), {}, t);
    EXPECT_FALSE(is_newer_version(info.latest_version, t.current_version));
    // Equal times must pass. With the service test further down, which goes one second lower and
    // is refused, this fixes the boundary: strictly older is a replay, the same manifest seen
    // again is not.
    t.newest_issued_at = *info.signed_issued_at;
    EXPECT_EQ(check_refusal(t), "accepted");
}

// One signed manifest, three bodies, three places that refuse. 99,999 bytes end cleanly but miss
// the size, 100,001 bytes are stopped by the download limit, and 100,000 wrong bytes pass the
// download and are caught by verify_installer_sha256().
TEST_F(SignedUpdate, ADownloadUnlikeItsManifestIsRefused)
{
    const struct {
        const char* name;
        QByteArray served;
        const char* message_start;
    } cases[] = {
        {"shorter", installer.left(installer.size() - 1),
         "The installer's size differs from its signed manifest"},
        {"longer", installer + "x", "Download stopped: the installer is larger than the"},
        {"same size, other bytes", QByteArray(installer.size(), 'y'),
         "Installer integrity check failed (sha256 mismatch)"},
    };
    serve_signed(manifest());
    const UpdateInfo info = check_for_updates(srv.url("/check"), {}, trust());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        served = c.served;
        std::string message = "no error";
        try {
            const QString path = download_update(info.download_url, 30, info.size_bytes, {}, {}, true);
            verify_installer_sha256(path, info.sha256);
        } catch (const std::exception& e) {
            message = e.what();
        }
        // rfind() with position 0 can match at the start alone, so this is a starts-with test; the
        // table leaves out the end of the longer messages.
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
    }
}

// An endless body is read up to the signed size and no further.
TEST_F(SignedUpdate, AnEndlessDownloadStopsAtTheSignedSize)
{
    // The URL has to change before manifest() runs, because manifest() copies it into the signed
    // bytes.
    download_url = srv.url("/endless").toStdString();
    serve_signed(manifest([](Json& m) { m["size_bytes"] = 100000; }));
    const UpdateInfo info = check_for_updates(srv.url("/check"), {}, trust());
    std::string message;
    qint64 most = 0;
    try {
        // The callback gets the number of bytes so far, and `most` keeps the last one reported. It
        // must not pass the signed size even though the server goes on sending.
        download_update(
            info.download_url, 30, info.size_bytes, {}, [&](qint64 n) { most = n; }, true);
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message,
              "Download stopped: the installer is larger than the 100000 bytes its signed manifest gives");
    EXPECT_LE(most, 100000);
    // No partial file may remain. The list is also empty when the folder was not created at all,
    // which is equally fine here.
    EXPECT_TRUE(QDir(updates_dir()).entryList(QDir::Files).isEmpty());
}

// A build holding both keys takes updates signed by either; one holding only the new key no
// longer takes the old one's.
TEST_F(SignedUpdate, KeyRotation)
{
    for (const Key* signer : {&key1(), &key2()}) {
        serve_signed(manifest(), *signer);
        EXPECT_EQ(check_refusal(trust({key1().public_raw(), key2().public_raw()})), "accepted");
    }
    serve_signed(manifest(), key1());
    EXPECT_EQ(check_refusal(trust({key2().public_raw()})),
              "The update is signed with a key this program does not trust");
    // The build setting is a list in any of its spellings.
    EXPECT_EQ(parse_update_keys(key1().public_b64 + QStringLiteral(";\n ") + key2().public_b64),
              QList<QByteArray>({key1().public_raw(), key2().public_raw()}));
    // An entry that is not a key makes the whole setting fail, where skipping it would leave a
    // build trusting fewer keys than its maker listed.
    EXPECT_THROW(parse_update_keys(QStringLiteral("c2hvcnQ=")), InvalidValueError);
    // The keys this build was configured with read as keys (none in a developer build).
    EXPECT_NO_THROW(built_in_update_keys());
}

// The service remembers the newest manifest it accepted in the settings, refuses an older one
// after that, and downloads what the manifest names.
TEST_F(SignedUpdate, TheServiceRemembersTheNewestManifestItAccepted)
{
    // The settings live in a folder of their own, so the issued_at written by the first check is
    // what the third step of this test meets: accept, download, then refuse something older.
    QTemporaryDir data;
    AppSettings settings(data.path());
    UpdateService service(settings);
    UpdateServiceTestAccess::set_keys(service, {key1().public_raw()});
    UpdateServiceTestAccess::set_check_url(service, srv.url("/check"));
    EXPECT_TRUE(service.signed_updates());
    // Kept because the value stored in the settings and the older manifest below are both measured
    // against this exact issued_at.
    const Json newer = manifest();
    serve_signed(newer);
    QSignalSpy done(&service, &UpdateService::check_done);
    QSignalSpy failed(&service, &UpdateService::check_failed);
    service.check();
    // Waiting for either signal lets an unexpected refusal end the wait at once, and the next line
    // then prints its reason.
    ASSERT_TRUE(pellio::testing::wait_until([&] { return !done.isEmpty() || !failed.isEmpty(); }, 15000));
    ASSERT_EQ(done.size(), 1) << (failed.isEmpty() ? "" : failed[0][0].toString().toStdString());
    EXPECT_TRUE(done[0][1].toBool());
    EXPECT_EQ(settings.value(UPDATE_ISSUED_AT_SETTING).toLongLong(), newer["issued_at"].get<qint64>());

    QSignalSpy verified(&service, &UpdateService::digest_verified);
    service.download(done[0][0].value<UpdateInfo>());
    // digest_verified comes after the download and the digest check, and its first argument is the
    // path of the file, so a single wait covers both steps.
    ASSERT_TRUE(pellio::testing::wait_until([&] { return !verified.isEmpty(); }, 15000));
    EXPECT_EQ(QFileInfo(verified[0][0].toString()).size(), installer.size());

    // One second below the remembered time is enough for a refusal, though the manifest is
    // otherwise current and correctly signed.
    serve_signed(manifest([&](Json& m) { m["issued_at"] = newer["issued_at"].get<qint64>() - 1; }));
    service.check();
    ASSERT_TRUE(pellio::testing::wait_until([&] { return !failed.isEmpty(); }, 15000));
    EXPECT_EQ(failed[0][0].toString(),
              "The update's manifest is older than one this computer has already accepted");
    // The refused check must not have reported success as well, so the count stays at the one from
    // the first check.
    EXPECT_EQ(done.size(), 1);
}

// The maker's command makes keys and answers that the independent tool verifies and the program
// accepts; it never replaces a key file.
TEST_F(SignedUpdate, PellioSignMakesWhatTheProgramAccepts)
{
    QTemporaryDir keys;
    const QString secret = QDir(keys.path()).filePath(QStringLiteral("update.key"));
    const QString installer_file = QDir(keys.path()).filePath(QStringLiteral("PellioSetup.exe"));
    {
        // The inner block closes the file, which flushes it, before another process reads it.
        QFile f(installer_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(installer);
    }
    // The exit code is handed out and not judged here, because one of the calls below is meant to
    // fail.
    const auto run = [](const QStringList& args, int* status = nullptr) {
        QProcess p;
        p.start(QStringLiteral(PELLIO_SIGN), args);
        EXPECT_TRUE(p.waitForFinished(20000));
        if (status != nullptr) {
            *status = p.exitCode();
        }
        return p.readAllStandardOutput().trimmed();
    };
    const QString public_key = QString::fromLatin1(run({QStringLiteral("keygen"), secret}));
    // keygen writes the secret to the file and prints just the public key; the file must not be
    // readable by group or others.
    EXPECT_EQ(QFileInfo(secret).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    int status = 0;
    // The same path again: the file exists by now, so the command has to fail and leave the first
    // secret alone.
    run({QStringLiteral("keygen"), secret}, &status);
    EXPECT_NE(status, 0);

    const QByteArray out = run({QStringLiteral("sign"), secret, installer_file, QStringLiteral("1.0.5"),
                                QString::fromStdString(download_url)});
    const Json signed_answer = Json::parse(out.toStdString());
    EXPECT_EQ(signed_answer["key"].get<std::string>(), public_key.toStdString());
    // Back to the raw bytes, since those are what was signed. They go to the verifier on standard
    // input, and its exit code is the verdict.
    const QByteArray bytes =
        QByteArray::fromBase64(QByteArray::fromStdString(signed_answer["manifest"].get<std::string>()));
    QProcess verify;
    verify.start(QStringLiteral(PELLIO_TEST_PYTHON),
                 {QStringLiteral(ED25519_TOOL), QStringLiteral("verify"), public_key,
                  QString::fromStdString(signed_answer["signature"].get<std::string>())});
    verify.write(bytes);
    verify.closeWriteChannel();
    ASSERT_TRUE(verify.waitForFinished(20000));
    EXPECT_EQ(verify.exitCode(), 0);

    serve_answer(signed_answer);
    // The printed key passes through parse_update_keys(), as it would when put into the build
    // setting, and is the sole key trusted here.
    const UpdateInfo info = check_for_updates(srv.url("/check"), {}, trust(parse_update_keys(public_key)));
    EXPECT_EQ(info.sha256, QString::fromStdString(hex_sha256(installer)));
    EXPECT_EQ(info.size_bytes, installer.size());
}

// Bad manifests of any shape are refused with a reason, never accepted, never a crash.
TEST(UpdateManifest, MalformedBytesAreRefused)
{
    const std::string good =
        R"({"product":"pellio","channel":"stable","version":"1.0.5","download_url":"https://a.example/x.exe",)"
        R"("size_bytes":5,"sha256":")" +
        std::string(64, 'a') + R"(","issued_at":1,"expires_at":2})";
    // The times 1 and 2 are long past, yet this parses: parse_manifest() judges the form of a
    // manifest, and expiry is left to the check. The line also proves that the base of the cases
    // below is sound, so each failure comes from its one change.
    EXPECT_NO_THROW(parse_manifest(QByteArray::fromStdString(good)));
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        // Replaces the first occurrence. `from` must occur in the good text, or find() returns
        // npos and replace() throws std::out_of_range.
        s.replace(s.find(from), from.size(), to);
        return QByteArray::fromStdString(s);
    };
    // The inputs cover cut-off text, a byte order mark, invalid UTF-8, numbers of the wrong sign,
    // type or range, markup, a repeated member, a URL that is not https and a manifest wrapped in
    // a list. The 100,000 open brackets try nesting depth, which must end in a refusal and not in
    // an exhausted stack.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray::fromStdString(good.substr(0, good.size() / 2)),
        "\xEF\xBB\xBF" + QByteArray::fromStdString(good),
        with("pellio", "pel\xFFlio"),
        with("\"size_bytes\":5", "\"size_bytes\":-5"),
        with("\"size_bytes\":5", "\"size_bytes\":5.0"),
        with("\"size_bytes\":5", "\"size_bytes\":\"5\""),
        with("\"issued_at\":1", "\"issued_at\":99999999999999999999999"),
        with("\"version\":\"1.0.5\"", "\"version\":\"1.0.5 <b>x</b>\""),
        with("\"channel\":\"stable\"", "\"channel\":[\"stable\"]"),
        with("\"product\":\"pellio\"", "\"product\":\"pellio\",\"product\":\"pellio\""),
        with("https://a.example", "file:///etc"),
        QByteArray("[").repeated(100000),
        QByteArray::fromStdString("[" + good + "]"),
    };
    for (const QByteArray& bytes : bad) {
        // Cut to 80 bytes because one of the inputs is 100,000 long.
        SCOPED_TRACE(bytes.left(80).toStdString());
        EXPECT_THROW(parse_manifest(bytes), InvalidValueError);
    }
}

}  // namespace

/*
 * Gives each test its own LOCALAPPDATA folder and default look, and runs the Qt event loop by hand
 * for tests that have no exec(). The listener sets the state up before the fixture is constructed
 * and clears it after the fixture is destroyed. wait_until() and pump() both process events and
 * queued deletions in small slices.
 */
#include "support/test_env.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/style/theme.h"
#include "support/scripted_seam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

namespace pellio::testing {

namespace {
// Kept apart from the environment, so local_app_data() still names the test's folder while a test
// points LOCALAPPDATA elsewhere.
QString g_local_app_data;
}

void FreshStateListener::OnTestStart(const ::testing::TestInfo&)
{
    _dir = std::make_unique<QTemporaryDir>();
    g_local_app_data = _dir->path();
    qputenv("LOCALAPPDATA", g_local_app_data.toUtf8());
    set_lang(QStringLiteral("en"));
    pellio::set_theme(QStringLiteral("dark"));
    set_appearance_mode(QStringLiteral("Dark"));
    install_scripted_seam();
}

void FreshStateListener::OnTestEnd(const ::testing::TestInfo&)
{
    // Windows left by a test go before the next one starts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Deleting at once could destroy a child dialog that comes later in this list; a queued
        // deletion is dropped if its parent goes first.
        w->deleteLater();
    }
    pump(5);
    // Comes after the pump, so windows have been destroyed before their data folder is removed.
    _dir.reset();
}

QStringList temp_path_variables()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("TMP"), QStringLiteral("TEMP")};
#else
    return {QStringLiteral("TMPDIR")};
#endif
}

const char* home_variable()
{
#ifdef Q_OS_WIN
    return "USERPROFILE";
#else
    return "HOME";
#endif
}

ScopedTempPath::ScopedTempPath(const QString& path)
{
    for (const QString& name : temp_path_variables()) {
        const QByteArray key = name.toLatin1();
        // qgetenv() gives an empty value for both an unset and an empty variable, so the flag
        // tells the destructor whether to set or unset it.
        _saved.push_back({key, qEnvironmentVariableIsSet(key.constData()), qgetenv(key.constData())});
        qputenv(key.constData(), path.toUtf8());
    }
}

ScopedTempPath::~ScopedTempPath()
{
    for (const Saved& s : _saved) {
        if (s.was_set) {
            qputenv(s.name.constData(), s.value);
        } else {
            qunsetenv(s.name.constData());
        }
    }
}

QString local_app_data()
{
    return g_local_app_data;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) {
            // Asks once more, since the condition may have come true during the last slice.
            return done();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Without a running exec(), processEvents() leaves deleteLater() deletions pending, so
        // they are delivered here.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Makes at least one pass, even when ms is 0.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

}  // namespace pellio::testing

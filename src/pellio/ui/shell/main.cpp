#include "pellio/ui/shell/main.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/instance_guard.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/sync/sync_service.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/shell/command_line.h"
#include "pellio/ui/shell/console_attach.h"
#include "pellio/ui/shell/default_seam.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/text_style.h"

#include <QApplication>
#include <QByteArrayView>
#include <QPointer>
#include <cstdio>
#include <memory>

namespace pellio {

namespace {

// The guard of the data folder, or none when the folder cannot be found (the window then reports
// that itself).
std::unique_ptr<InstanceGuard> guard_data_folder()
{
    try {
        return std::make_unique<InstanceGuard>(app_data_dir());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Out of the taskbar when minimised, keeping a maximised window maximised, then in front.
void bring_to_front(QWidget* window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

// Whether a window system is there to open the window on. Qt's X11 and Wayland plugins end the
// process with an abort when they find none, so it is looked for before the application is made.
bool display_found(int argc, char** argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    for (int i = 1; i < argc; ++i) {
        if (QByteArrayView(argv[i]).startsWith("-platform")) {
            return true;  // the person chose the platform
        }
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u';', 0, 0).section(u':', 0, 0);
    const bool x11 = !qEnvironmentVariable("DISPLAY").isEmpty();
    const bool wayland = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
    if (platform.isEmpty()) {
        return x11 || wayland;
    }
    if (platform == QLatin1StringView("xcb")) {
        return x11;
    }
    if (platform.startsWith(QLatin1StringView("wayland"))) {
        return wayland;
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return true;  // offscreen, a frame buffer, or a system whose window system is always there
}

}  // namespace

int main(int argc, char** argv)
{
    // The options of the command line (--import, --backup, ...) run without a window or a display.
    if (argc > 1) {
        attach_parent_console();
    }
    if (const auto status = run_command_line(argc, argv)) {
        return *status;
    }
    std::unique_ptr<QApplication> owned;
    if (QCoreApplication::instance() == nullptr) {
        if (!display_found(argc, argv)) {
            std::fputs("Pellio needs a graphical session (no display found)\n", stderr);
            return 1;
        }
        owned = std::make_unique<QApplication>(argc, argv);
    }
    // One pinned family keeps the look the same on every machine.
    QApplication::setFont(ui_font(BODY_FONT_PX));
    ensure_default_seam();

    // One window per data folder: a second start brings the first to the front and ends.
    const std::unique_ptr<InstanceGuard> guard = guard_data_folder();
    if (guard && !guard->is_primary()) {
        if (guard->ask_primary_to_show()) {
            return 0;
        }
        // Nobody answers for the folder (its lock was copied with it, or that window lost its
        // channel): this start takes it, and says so.
        set_lang(LANG_SETTING.read(load_app_settings(app_data_dir())));
        if (!guard->take_over()) {
            std::fprintf(stderr, "pellio: %s\n",
                         t(QStringLiteral("already_running")).toLocal8Bit().constData());
            return 1;
        }
        seam().show_warning(nullptr, QStringLiteral("Pellio"), t(QStringLiteral("lock_taken_over")));
    }
    if (guard && !guard->channel_problem().isEmpty()) {
        std::fprintf(
            stderr, "pellio: %s\n",
            t(QStringLiteral("no_window_channel")).arg(guard->channel_problem()).toLocal8Bit().constData());
    }

    App* app = nullptr;
    try {
        app = new App();
    } catch (const std::exception& e) {
        report_error(nullptr, e);
        return 1;
    }
    if (guard) {
        const QPointer<App> window(app);
        QObject::connect(guard.get(), &InstanceGuard::show_requested, app, [window] {
            if (window) {
                bring_to_front(window);
            }
        });
        QObject::connect(guard.get(), &InstanceGuard::sync_requested, app, [window] {
            if (window) {
                window->session()->sync().sync_now();
            }
        });
    }
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QObject::destroyed, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return 0;
}

}  // namespace pellio

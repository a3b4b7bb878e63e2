#include "pellio/ui/shell/main.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/instance_guard.h"
#include "pellio/core/foundation/paths.h"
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
        set_lang(LANG_SETTING.read(load_app_settings(app_data_dir())));
        std::fprintf(stderr, "pellio: %s\n", t(QStringLiteral("already_running")).toLocal8Bit().constData());
        return 1;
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

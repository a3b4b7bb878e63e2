#include "pellio/ui/shell/main.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/shell/command_line.h"
#include "pellio/ui/shell/default_seam.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/text_style.h"

#include <QApplication>
#include <memory>

namespace pellio {

int main(int argc, char** argv)
{
    // --import, --export and --help run without a window or a display.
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

    App* app = nullptr;
    try {
        app = new App();
    } catch (const std::exception& e) {
        report_error(nullptr, e);
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QObject::destroyed, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return 0;
}

}  // namespace pellio

// Runs the program as its entry point does, starts an update whose download never ends, and closes
// the main window while it runs. Prints "closing" at that moment; the test measures the rest.
//
//   update_exit_child <check url> <CA certificate file>

#include "pellio/core/foundation/seam.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/shell/main.h"
#include "pellio/ui/style/styled_button.h"
#include "support/scripted_seam.h"
#include "support/update_flow_access.h"

#include <QApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

pellio::App* main_window()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* app = qobject_cast<pellio::App*>(w)) {
            return app;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    if (argc < 3) {
        return 2;
    }
    QFile ca(QString::fromLocal8Bit(argv[2]));
    if (!ca.open(QIODevice::ReadOnly)) {
        return 2;
    }
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    cfg.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
    QSslConfiguration::setDefaultConfiguration(cfg);
    // Answers yes and starts nothing: the download is what matters here.
    auto seam = std::make_unique<pellio::testing::ScriptedSeam>();
    seam->yes_no_answers = {true};
    seam->on_call = [](const pellio::testing::ScriptedSeam::Call& call) {
        std::fprintf(stdout, "%s %s: %s\n", qPrintable(call.kind), qPrintable(call.title),
                     qPrintable(call.text));
        std::fflush(stdout);
    };
    pellio::install_seam(std::move(seam));
    const QString check_url = QString::fromLocal8Bit(argv[1]);

    // Once the window is up: open the settings, check, and close the window while the download
    // streams.
    auto* poll = new QTimer(&qt);
    poll->start(20);
    int stage = 0;
    int downloading_ticks = 0;
    QObject::connect(poll, &QTimer::timeout, [&] {
        pellio::App* app = main_window();
        if (app == nullptr) {
            return;
        }
        if (stage == 0) {
            pellio::UpdateServiceTestAccess::set_check_url(app->session()->update(), check_url);
            app->open_settings();
            auto* button = app->findChild<pellio::NeonButton*>(QStringLiteral("btn_check_updates"));
            if (button == nullptr) {
                return;
            }
            button->click();
            stage = 1;
            return;
        }
        auto* button = app->findChild<pellio::NeonButton*>(QStringLiteral("btn_check_updates"));
        if (stage == 1 && button != nullptr && button->text() == QStringLiteral("Downloading...") &&
            ++downloading_ticks == 15) {
            stage = 2;
            poll->stop();
            std::fprintf(stdout, "closing\n");
            std::fflush(stdout);
            app->close();
        }
    });
    // The program takes no arguments of ours.
    int program_argc = 1;
    return pellio::main(program_argc, argv);
}

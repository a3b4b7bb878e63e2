#include "pellio/ui/dialogs/update_flow.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/net/http.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/session/session.h"

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>

namespace pellio {

namespace {

UpdateFlow* g_flow = nullptr;

QString error_text(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

}  // namespace

QWidget* UpdateFlow::Target::box_parent() const
{
    if (dialog) {
        return dialog;
    }
    return window.data();
}

UpdateFlow& UpdateFlow::instance()
{
    if (g_flow == nullptr) {
        g_flow = new UpdateFlow(QCoreApplication::instance());
    }
    return *g_flow;
}

UpdateFlow::UpdateFlow(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("update_flow"));
    // The event loop has ended but Qt is still whole: the last moment a worker may be stopped.
    if (auto* core = QCoreApplication::instance()) {
        connect(core, &QCoreApplication::aboutToQuit, this, &UpdateFlow::shutdown);
    }
}

UpdateFlow::~UpdateFlow()
{
    shutdown();
    if (g_flow == this) {
        g_flow = nullptr;
    }
}

void UpdateFlow::shutdown()
{
    _shut_down = true;
    _cancel.store(true);
    for (auto& worker : _workers) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
    _workers.clear();
}

void UpdateFlow::_spawn(std::function<Outcome()> work, std::function<void(const Outcome&)> then)
{
    if (_shut_down) {
        throw std::runtime_error("The application is closing");
    }
    auto owned = std::make_unique<Worker>();
    Worker* worker = owned.get();
    _workers.push_back(std::move(owned));
    worker->thread = std::thread([this, worker, work = std::move(work), then = std::move(then)]() mutable {
        Outcome outcome;
        {
            // A cancelled exchange ends in an error like any other; its outcome is then dropped.
            HttpCancelScope scope(&_cancel);
            outcome = work();
        }
        if (_cancel.load()) {
            return;
        }
        // Queued: the call runs on this object's (the user-interface) thread.
        QMetaObject::invokeMethod(
            this,
            [this, worker, then = std::move(then), outcome = std::move(outcome)] {
                _reap(worker);
                then(outcome);
            },
            Qt::QueuedConnection);
    });
}

void UpdateFlow::_reap(Worker* worker)
{
    for (auto it = _workers.begin(); it != _workers.end(); ++it) {
        if (it->get() == worker) {
            // Posting its outcome was the worker's last act, so this returns at once.
            if ((*it)->thread.joinable()) {
                (*it)->thread.join();
            }
            _workers.erase(it);
            return;
        }
    }
}

void UpdateFlow::_restore_button(const Target& target)
{
    if (target.dialog) {
        target.dialog->_set_update_button_state(true, t(QStringLiteral("check_updates")));
    }
}

void UpdateFlow::start_check(SettingsDialog* dialog, Session* app, QWidget* window)
{
    const Target target{dialog, app, window};
    const QString url = _check_url;
    const UpdateLimits limits = _limits;
    _spawn(
        [url, limits] {
            Outcome outcome;
            try {
                outcome.info = check_for_updates(url, limits);
                outcome.newer = is_newer_version(outcome.info.latest_version, APP_VERSION);
            } catch (const std::exception& e) {
                outcome.error = error_text(e);
            }
            return outcome;
        },
        [this, target](const Outcome& outcome) { _on_check_done(target, outcome); });
}

void UpdateFlow::_on_check_done(const Target& target, const Outcome& outcome)
{
    const QString title = t(QStringLiteral("updates"));
    if (outcome.error) {
        seam().show_error(target.box_parent(), title, *outcome.error);
        _restore_button(target);
        return;
    }
    try {
        if (!outcome.newer) {
            seam().show_info(target.box_parent(), title, t(QStringLiteral("up_to_date")));
            _restore_button(target);
            return;
        }
        // Asking: the button keeps "Checking..." while the question is open.
        const QString available = t(QStringLiteral("update_available"));
        QString question = available;
        question += QStringLiteral(": ");
        question += outcome.info.latest_version;
        question += u'\n';
        question += t(QStringLiteral("download_and_install"));
        question += u'?';
        if (!seam().ask_yes_no(target.box_parent(), available, question)) {
            _restore_button(target);
            return;
        }
        _start_download(target, outcome.info);
    } catch (const std::exception& e) {
        seam().show_error(target.box_parent(), title, error_text(e));
        _restore_button(target);
    }
}

void UpdateFlow::_start_download(const Target& target, const UpdateInfo& info)
{
    if (target.dialog) {
        target.dialog->_set_update_button_state(false, t(QStringLiteral("downloading")));
    }
    const UpdateLimits limits = _limits;
    _spawn(
        [info, limits] {
            Outcome outcome;
            try {
                outcome.installer_path = download_update(info.download_url, 30, info.size_bytes, limits);
                // Only a digest the server gave is checked; an answer without one is trusted as is.
                if (info.sha256) {
                    try {
                        verify_installer_sha256(outcome.installer_path, info.sha256);
                    } catch (const std::exception& e) {
                        throw std::runtime_error(e.what());
                    }
                }
            } catch (const std::exception& e) {
                outcome.error = error_text(e);
            }
            return outcome;
        },
        [this, target](const Outcome& outcome) { _on_download_done(target, outcome); });
}

void UpdateFlow::_on_download_done(const Target& target, const Outcome& outcome)
{
    const QString failed = t(QStringLiteral("download_failed"));
    if (outcome.error) {
        seam().show_error(target.box_parent(), failed, *outcome.error);
        _restore_button(target);
        return;
    }
    // Modal: nothing is started before the user has read it.
    // The hand-over goes on whether or not the notice could be shown.
    ignore_failure([&] {
        seam().show_info(target.box_parent(), t(QStringLiteral("updates")), t(QStringLiteral("installing")));
    });
    try {
        launch_installer_and_restart(outcome.installer_path);
    } catch (const std::exception& e) {
        seam().show_error(target.box_parent(), failed, error_text(e));
        _restore_button(target);
        return;
    }
    if (target.dialog) {
        target.dialog->close();
    }
    // The installer replaces the program's files, so the program goes.
    if (QPointer<Session> app = target.app) {
        QTimer::singleShot(50, app, [app] {
            if (app) {
                app->on_close();
            }
        });
    }
}

}  // namespace pellio

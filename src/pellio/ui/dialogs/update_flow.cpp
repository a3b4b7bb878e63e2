/*
 * Carries one update run through the update service's signals: check, question, download,
 * hand-over to the installer. The flow is a child of the session and not of the dialog, so it goes
 * on when the settings dialog is closed, and its boxes then open over the window it was given.
 * start_check() joins a newly opened dialog to a run that has not ended instead of starting a
 * second one. Finished runs go through _detach(), which unhooks the flow and schedules its
 * deletion.
 */
#include "pellio/ui/dialogs/update_flow.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/update/update_service.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/session/session.h"

#include <QTimer>
#include <stdexcept>

namespace pellio {

void UpdateFlow::start_check(SettingsDialog* dialog, Session* app, QWidget* window)
{
    if (app == nullptr) {
        throw std::runtime_error("The application is closing");
    }
    // An ended flow remains a child of the session until the event loop deletes it, so being found
    // is not enough and _ended is tested as well.
    for (auto* running : app->findChildren<UpdateFlow*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!running->_ended) {
            running->_dialog = dialog;
            running->_window = window;
            // Brings the new dialog's button to the stage the run has reached, checking or
            // downloading.
            running->_set_button(false, running->_button_key);
            return;
        }
    }
    // Created before check() is called, so its connections are in place for an outcome emitted
    // during the call.
    auto* flow = new UpdateFlow(dialog, app, window);
    try {
        app->update().check();
    } catch (...) {
        // A flow left behind here would look like a running one, and the next call would join it
        // instead of checking.
        delete flow;
        throw;
    }
}

UpdateFlow::UpdateFlow(SettingsDialog* dialog, Session* app, QWidget* window)
    : QObject(app),
      _dialog(dialog),
      _app(app),
      _window(window),
      _button_key(QStringLiteral("checking_updates"))
{
    setObjectName(QStringLiteral("update_flow"));
    UpdateService* service = &app->update();
    connect(service, &UpdateService::check_done, this, &UpdateFlow::_on_check_done);
    connect(service, &UpdateService::check_failed, this, &UpdateFlow::_on_check_failed);
    connect(service, &UpdateService::digest_verified, this, &UpdateFlow::_on_downloaded);
    connect(service, &UpdateService::download_failed, this, &UpdateFlow::_on_download_failed);
    connect(service, &UpdateService::hand_over_failed, this, &UpdateFlow::_on_download_failed);
    connect(service, &UpdateService::handed_over, this, &UpdateFlow::_on_handed_over);
}

// Null when both the dialog and the window are gone.
QWidget* UpdateFlow::_box_parent() const
{
    if (_dialog) {
        return _dialog;
    }
    return _window.data();
}

void UpdateFlow::_set_button(bool enabled, const QString& key)
{
    if (_dialog) {
        _dialog->_set_update_button_state(enabled, t(key));
    }
}

void UpdateFlow::_restore_button()
{
    _set_button(true, QStringLiteral("check_updates"));
}

// For outcomes after which the program keeps running. A successful hand-over calls _detach()
// directly, as the dialog closes anyway.
void UpdateFlow::_end()
{
    _restore_button();
    _detach();
}

void UpdateFlow::_detach()
{
    // Unhooked at once: an outcome that arrives later belongs to the next run.
    _ended = true;
    if (_app) {
        _app->update().disconnect(this);
    }
    // Deferred, because this runs inside a slot of the very object being deleted.
    deleteLater();
}

void UpdateFlow::_on_check_failed(const QString& text)
{
    seam().show_error(_box_parent(), t(QStringLiteral("updates")), text);
    _end();
}

void UpdateFlow::_on_check_done(const UpdateInfo& info, bool newer)
{
    const QString title = t(QStringLiteral("updates"));
    try {
        if (!newer) {
            seam().show_info(_box_parent(), title, t(QStringLiteral("up_to_date")));
            _end();
            return;
        }
        // Asking: the button keeps "Checking..." while the question is open.
        const QString available = t(QStringLiteral("update_available"));
        // For version 2.1 the first line is the "update_available" text, a colon and 2.1; the
        // second is the "download_and_install" text with a question mark.
        QString question = available;
        question += QStringLiteral(": ");
        question += info.latest_version;
        question += u'\n';
        question += t(QStringLiteral("download_and_install"));
        question += u'?';
        if (!seam().ask_yes_no(_box_parent(), available, question) || !_app) {
            _end();
            return;
        }
        // Kept as well as shown, so that a dialog opened during the download gets this text from
        // start_check().
        _button_key = QStringLiteral("downloading");
        _set_button(false, _button_key);
        _app->update().download(info);
    } catch (const std::exception& e) {
        // The exception must not leave the slot, as Qt does not support that. Ending the run also
        // gives the button back.
        seam().show_error(_box_parent(), title, QString::fromUtf8(e.what()));
        _end();
    }
}

// Serves failed downloads and failed hand-overs alike, so both appear under the same title.
void UpdateFlow::_on_download_failed(const QString& text)
{
    seam().show_error(_box_parent(), t(QStringLiteral("download_failed")), text);
    _end();
}

void UpdateFlow::_on_downloaded(const QString& installer_path)
{
    // Modal: nothing is started before the user has read it. The hand-over goes on whether or not
    // the notice could be shown.
    ignore_failure([&] {
        seam().show_info(_box_parent(), t(QStringLiteral("updates")), t(QStringLiteral("installing")));
    });
    if (_app) {
        _app->update().hand_over(installer_path);
    }
}

void UpdateFlow::_on_handed_over()
{
    if (_dialog) {
        _dialog->close();
    }
    // The installer replaces the program's files, so the program goes.
    if (QPointer<Session> app = _app) {
        // The flow is not captured, since _detach() below has it deleted. With the session as
        // context, Qt drops the call if the session goes within the 50 ms.
        QTimer::singleShot(50, app, [app] {
            if (app) {
                app->on_close();
            }
        });
    }
    _detach();
}

}  // namespace pellio

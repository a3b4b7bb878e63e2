#pragma once

#include "pellio/core/update/updater.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace pellio {

class Session;
class SettingsDialog;

// What a person sees of one run of the session's update service: the boxes of its outcomes, the
// question before a download, and the state of the settings dialog's button. The work is the
// service's; this only shows it. A run lives under the session, not the dialog, so its boxes still
// come when the dialog that asked for it has been closed meanwhile (they then go over the window),
// and after a download the hand-over still happens; only the closed dialog's button is left
// alone. The run goes when its flow ends.
class UpdateFlow : public QObject {
    Q_OBJECT
public:
    // Starts a check for `dialog`, whose button already shows "Checking...". Outcome boxes go over
    // the dialog while it is open, else over `window`; after a hand-over `app` asks the window to
    // close. A run still going (its dialog closed and the settings opened again) takes the new
    // dialog over instead of starting a second one.
    static void start_check(SettingsDialog* dialog, Session* app, QWidget* window);

private:
    UpdateFlow(SettingsDialog* dialog, Session* app, QWidget* window);

    QWidget* _box_parent() const;
    void _set_button(bool enabled, const QString& key);
    void _restore_button();
    // Restores the button and lets the run go.
    void _end();
    void _detach();
    void _on_check_done(const UpdateInfo& info, bool newer);
    void _on_check_failed(const QString& text);
    void _on_downloaded(const QString& installer_path);
    void _on_download_failed(const QString& text);
    void _on_handed_over();

    QPointer<SettingsDialog> _dialog;
    QPointer<Session> _app;
    QPointer<QWidget> _window;
    // The key of the button's text while the run goes on.
    QString _button_key;
    bool _ended = false;
};

}  // namespace pellio

#pragma once

#include "pellio/core/update/updater.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace pellio {

class Session;
class SettingsDialog;

// The update check and the installer download. Both run on worker threads that call only the
// update client and never touch a widget; their outcome comes back to the user-interface thread
// as a queued call on this object, which lives as long as the application. So an outcome still
// shows its boxes and, after a download, hands over to the installer when the dialog that asked
// for it has been closed meanwhile; only that dialog's button is then left alone.
//
// At exit (aboutToQuit, or the application object going away) every transfer is cancelled and
// every worker joined before Qt is torn down: no thread outlives the event loop, and a download
// cut off that way leaves only its discarded partial file behind.
class UpdateFlow : public QObject {
    Q_OBJECT
public:
    // The one flow of the application, created on first use.
    static UpdateFlow& instance();

    // Starts a check for `dialog`, whose button already shows "Checking...". Outcome boxes go
    // over the dialog while it is open, else over `window`; after a hand-over `app` (the session)
    // asks the window to close.
    void start_check(SettingsDialog* dialog, Session* app, QWidget* window);

    // Stops every transfer and waits for the workers; nothing starts afterwards.
    void shutdown();

private:
    friend struct UpdateFlowTestAccess;

    // Who an outcome is for. Either may be gone by the time it arrives.
    struct Target {
        QPointer<SettingsDialog> dialog;
        QPointer<Session> app;
        QPointer<QWidget> window;
        QWidget* box_parent() const;
    };
    // What a worker hands back: a failure's text, or its results.
    struct Outcome {
        std::optional<QString> error;
        UpdateInfo info;
        bool newer = false;
        QString installer_path;
    };
    struct Worker {
        std::thread thread;
    };

    explicit UpdateFlow(QObject* parent);
    ~UpdateFlow() override;

    // Runs `work` on a new thread and `then` with its outcome on this object's thread.
    void _spawn(std::function<Outcome()> work, std::function<void(const Outcome&)> then);
    void _reap(Worker* worker);
    void _start_download(const Target& target, const UpdateInfo& info);
    void _on_check_done(const Target& target, const Outcome& outcome);
    void _on_download_done(const Target& target, const Outcome& outcome);
    static void _restore_button(const Target& target);

    std::list<std::unique_ptr<Worker>> _workers;
    std::atomic<bool> _cancel{false};
    bool _shut_down = false;
    // The update server's endpoint and bounds; tests point them at their own servers.
    QString _check_url = UPDATE_CHECK_URL;
    UpdateLimits _limits;
};

}  // namespace pellio

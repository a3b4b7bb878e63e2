#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace pellio {

class NeonButton;
class Session;

// The settings dialog's "Sync" section (sync_section): the folder in use (sync_folder_label),
// the status line (sync_status), "Choose sync folder…" (btn_choose_sync_folder), which asks for
// the folder through the seam, then "Sync now" (btn_sync_now) and "Stop syncing"
// (btn_stop_syncing), which work only while a folder is set. It follows the sync service's status
// and relabels itself when the language changes, with the section's caption when given one.
class SyncSection : public QWidget {
    Q_OBJECT
public:
    // `width` is the room the section has; the two lower buttons stand one above the other when
    // their texts do not fit side by side.
    SyncSection(QWidget* parent, Session* session, int width);

    // The caption the dialog shows above the section, relabelled with the rest.
    void set_caption(QLabel* caption);

private:
    void _choose_folder();
    void _relabel();
    void _show_state();
    void _fit_status();

    QPointer<Session> _session;
    int _width;
    QPointer<QLabel> _caption;
    QLabel* _folder_label = nullptr;
    QLabel* _status = nullptr;
    NeonButton* _choose = nullptr;
    NeonButton* _sync_now = nullptr;
    NeonButton* _stop = nullptr;
};

}  // namespace pellio

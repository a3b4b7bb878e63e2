#pragma once

#include "pellio/core/storage/backups.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;

namespace pellio {

class NeonButton;

// "Restore a backup…": the backups of a data folder, newest first, each with its date and time,
// how many links and notes it holds and why it was made. "Restore" asks for confirmation through
// the seam, then hands the chosen file to the restore function it was given (the session's, which
// backs the library up and replaces it); a failure is shown in "Error" with its message and the
// dialog stays open. Window-modal over `parent`; the constructor returns at once, dialog shown.
class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    using RestoreFunction = std::function<void(const QString& file)>;

    RestoreDialog(QWidget* parent, const QString& data_dir, RestoreFunction restore);

    // A backup's date and time as the list shows it.
    static QString time_text(const BackupInfo& backup);
    // A backup's line in the list.
    static QString line_text(const BackupInfo& backup);

signals:
    // After a restore that succeeded, just before the dialog closes.
    void restored(const QString& file);

private:
    void _fill();
    void _restore_selected();

    BackupStore _store;
    RestoreFunction _restore;
    // The backups as last read; entry i is line i of the list.
    std::vector<BackupInfo> _backups;
    QListWidget* _list = nullptr;
    QLabel* _empty = nullptr;
    NeonButton* _btn_restore = nullptr;
};

// Opens the dialog over `parent` for the backups of `data_dir`; `restore` does the restoring.
RestoreDialog* open_restore_dialog(QWidget* parent, const QString& data_dir,
                                   RestoreDialog::RestoreFunction restore);

}  // namespace pellio

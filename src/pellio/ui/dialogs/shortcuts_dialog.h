#pragma once

#include <QDialog>

namespace pellio {

// The keyboard shortcuts of the whole program, key and action on each line, in the interface
// language. Opened with F1 from the main window; shows itself window-modal and returns at once.
class ShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutsDialog(QWidget* parent);

    // The lines shown, key then action, for tests and screen readers.
    static QList<std::pair<QString, QString>> lines();
};

}  // namespace pellio

#pragma once

#include "pellio/core/storage/rows.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QComboBox;
class QPlainTextEdit;

namespace pellio {

class Library;
class Session;
class StyledButton;

// The maximised window in which one sticky note is read and changed. It reads the note once, at
// construction, and stays open after a save; whoever shows the note redraws on saved().
class NoteEditor : public QDialog {
    Q_OBJECT
public:
    // Builds the window over `master` and shows it, maximised and modal.
    NoteEditor(QWidget* master, Session* session, const NoteRow& note_row);

    // Stores the text exactly as typed, the colour and the pinned flag, then announces saved().
    // A failure is shown in "Error"; the window stays open either way.
    void save();
    // Announces saved() and closes without storing anything.
    void close();
    // Every way out ends here: text typed since the last save stays one undo step away.
    void done(int result) override;

signals:
    // After every save, and when the window is closed through its own button or Escape.
    void saved();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend struct NoteEditorTestAccess;

    QWidget* _build_header(const NoteRow& note_row);

    // The library (storage, undo history, change signals), not a database connection.
    Library* db;
    qint64 note_id;
    QPlainTextEdit* text = nullptr;
    QComboBox* color_opt = nullptr;
    QCheckBox* pin_check = nullptr;
    StyledButton* btn_save = nullptr;
    StyledButton* btn_close = nullptr;
    // A brief "Saved" after each save, so a keyboard save is seen.
    QLabel* _saved_note = nullptr;
    bool _done = false;
};

}  // namespace pellio

#pragma once

#include <QWidget>

#include <QPointer>
#include <QString>

class QLabel;
class QTimer;

namespace pellio {

class Library;
class NeonButton;
class Session;

// The bar at the foot of the window after a delete: what was deleted and an "Undo" button. It
// goes after SHOWN_MS, at the next change, or when its button took the delete back.
class UndoBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int SHOWN_MS = 10'000;

    UndoBar(QWidget* parent, Session* session);

    // The text shown, for tests and screen readers.
    QString text() const;

private:
    void _show_deleted(const QString& what_key, const QString& name);
    void _relabel();
    void _undo();

    QPointer<Session> _session;
    QString _what_key;
    QString _name;
    QLabel* _label = nullptr;
    NeonButton* _button = nullptr;
    QTimer* _timer = nullptr;
};

}  // namespace pellio

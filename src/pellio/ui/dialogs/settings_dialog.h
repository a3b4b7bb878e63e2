#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace pellio {

class Session;
class NeonButton;
class RoundedFrame;
struct UpdateInfo;

// Language, theme, updates, the library's backups and transfers, and sync. Every choice takes effect and is
// stored through the session the moment it is made; "Save" only closes. Window-modal over `parent`; the
// constructor returns at once with the dialog shown.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `app` is the session the window works on: language and theme changes go through it.
    SettingsDialog(QWidget* parent, Session* app);

    // Enables or disables the update button and, when given, sets its text.
    void _set_update_button_state(bool enabled, const std::optional<QString>& text = std::nullopt);
    void _check_updates();
    void _on_language_changed(const QString& value);
    void _on_theme_changed(const QString& name);

private:
    friend struct SettingsDialogTestAccess;

    void _build_theme_display();
    QString _app_theme_name() const;
    // Appends a section to the card: its caption in the `muted` colour, then `content` across the
    // card's width. The dialog grows to fit what the sections hold. Returns the caption.
    QLabel* _add_section(const QString& caption, QWidget* content);
    QWidget* _build_update_row();
    // Under the update row, in a build whose updates are not signed.
    void _add_unsigned_notice();
    void _fit_height();

    QPointer<Session> _app;
    RoundedFrame* _card = nullptr;
    QVBoxLayout* _card_layout = nullptr;
    QComboBox* lang_opt = nullptr;
    QComboBox* theme_opt = nullptr;
    NeonButton* btn_check_updates = nullptr;
    // Theme key ("dark", "light") and the name shown for it, in that order.
    QList<std::pair<QString, QString>> _theme_display;
    // Set once a theme switch was asked for: the dialog is closing for it.
    bool _theme_chosen = false;
};

}  // namespace pellio

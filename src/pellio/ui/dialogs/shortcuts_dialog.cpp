/*
 * Shows a fixed table of keyboard shortcuts as a two-column grid in a dialog. The table holds key
 * names and translation keys; lines() turns it into display text, and the constructor lays out one
 * grid row per pair. Nothing here binds a key, so a shortcut changed elsewhere in the program has
 * to be changed in the table too. The labels are filled once, while the dialog is built.
 */
#include "pellio/ui/dialogs/shortcuts_dialog.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

namespace pellio {

namespace {

constexpr int WIDTH = 560;
constexpr int HEIGHT = 600;

// Key names stay as the keyboard shows them, in both languages.
struct Shortcut {
    // Read as UTF-8, since the arrows in the table lie outside Latin-1.
    const char* keys;
    // A translation key in plain ASCII, looked up when lines() runs.
    const char* action_key;
};

// The order here is the order of the rows on screen.
constexpr Shortcut SHORTCUTS[] = {
    {"F1", "keys_help"},
    {"Ctrl+F", "keys_search"},
    {"Ctrl+N", "keys_new"},
    {"Ctrl+V", "keys_paste_link"},
    {"Ctrl+Z", "keys_undo"},
    {"Ctrl+Shift+Z, Ctrl+Y", "keys_redo"},
    {"Tab, Shift+Tab", "keys_tab"},
    {"\u2190 \u2191 \u2192 \u2193, PgUp, PgDown, Home, End", "keys_move"},
    {"Enter, Space", "keys_open"},
    {"F2", "keys_edit"},
    {"Delete", "keys_delete"},
    {"Ctrl+S", "keys_save_note"},
    {"Esc", "keys_close"},
};

}  // namespace

QList<std::pair<QString, QString>> ShortcutsDialog::lines()
{
    QList<std::pair<QString, QString>> out;
    for (const Shortcut& shortcut : SHORTCUTS) {
        out.append({QString::fromUtf8(shortcut.keys), t(QString::fromLatin1(shortcut.action_key))});
    }
    return out;
}

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("shortcuts_dialog"));
    prepare_dialog(this, t(QStringLiteral("keys_title")), WIDTH, HEIGHT);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(DIALOG_PAD_X, 18, DIALOG_PAD_X, DIALOG_PAD_Y);
    outer->setSpacing(12);
    outer->addWidget(dialog_heading(this, t(QStringLiteral("keys_title"))));

    RoundedFrame* panel = dialog_panel(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(18, 14, 18, 14);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    int row = 0;
    // The loop keeps the temporary list alive, so the references stay valid in its body.
    for (const auto& [keys, action] : lines()) {
        auto* key_label = new QLabel(keys, panel);
        key_label->setFont(ui_font(BODY_FONT_PX, true));
        set_text_color(key_label, THEME.color(ColorRole::accent));
        auto* action_label = new QLabel(action, panel);
        action_label->setFont(ui_font(BODY_FONT_PX));
        action_label->setWordWrap(true);
        set_text_color(action_label, THEME.color(ColorRole::text));
        // A screen reader reads the line as one: the key, then what it does.
        key_label->setAccessibleName(keys + QStringLiteral(": ") + action);
        // Top alignment keeps the key level with the first line of an action that wraps.
        grid->addWidget(key_label, row, 0, Qt::AlignTop);
        grid->addWidget(action_label, row, 1, Qt::AlignTop);
        ++row;
    }
    // Spare width goes to the action column; the key column keeps to the width of its texts.
    grid->setColumnStretch(1, 1);
    outer->addWidget(panel, 1);

    auto* btn_close = new NeonButton(this, t(QStringLiteral("keys_close_button")));
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setFixedWidth(ACTION_BUTTON_WIDTH);
    connect(btn_close, &QAbstractButton::clicked, this, &QDialog::accept);
    outer->addWidget(btn_close, 0, Qt::AlignRight);
    show();
    // With the focus here, Space closes the dialog without a Tab first.
    btn_close->setFocus();
}

}  // namespace pellio

/*
 * Builds the settings window as a card of captioned sections and applies each choice as it is
 * made, so the button at the bottom merely closes the window. Language changes go straight to the
 * session and refresh the title and theme names in place. A theme change closes the dialog first
 * and reaches the session from a timer, while an event filter on the theme menu separates browsing
 * from choosing. The session is held through a guarded pointer that is tested before the handlers
 * here use it. Sections appear in the order of the constructor's calls, and the height is fitted
 * after the last one.
 */
#include "pellio/ui/dialogs/settings_dialog.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/update/update_service.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/dialogs/library_actions.h"
#include "pellio/ui/dialogs/sync_section.h"
#include "pellio/ui/dialogs/update_flow.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

namespace pellio {

namespace {

// The arrow keys, Page Up, Page Down, Home and End move through a closed option menu's choices
// without choosing: choosing a theme closes the dialog, so a person browsing with the keyboard
// would otherwise never reach the second choice. Return, Enter, the pop-up list and leaving the
// menu choose what it shows; the wheel passes it by.
class BrowseThenChoose : public QObject {
public:
    // Being a child of the box, the filter is deleted with it, so the raw `_box` pointer does not
    // outlive its target and the creator need not keep the object.
    BrowseThenChoose(QComboBox* box, std::function<void()> choose)
        : QObject(box), _box(box), _choose(std::move(choose))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _box) {
            return false;
        }
        switch (event->type()) {
            case QEvent::KeyPress:
                return _key(static_cast<QKeyEvent*>(event));
            case QEvent::Wheel:
                // Returning true consumes the event before the box sees it, so scrolling over the
                // menu changes neither the row nor the theme.
                return true;
            case QEvent::FocusOut:
                // Moving on within the dialog chooses; the pop-up list taking the focus, or another
                // window, does not.
                if (const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
                    why == Qt::TabFocusReason || why == Qt::BacktabFocusReason ||
                    why == Qt::MouseFocusReason) {
                    // Runs even when the row was not moved; the callback must therefore accept the
                    // value already in force, as `_on_theme_changed` does by returning early.
                    _choose();
                }
                return false;
            default:
                return false;
        }
    }

private:
    bool _key(const QKeyEvent* key)
    {
        // Keys from the number pad carry `KeypadModifier`, which is masked out so that they work
        // like the others. Combinations with Shift, Ctrl or Alt go on to the box, which keeps
        // Alt+Down for opening its list.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        // The moves are clamped, not wrapped. With two choices `last` is 1: Down from row 0 gives
        // min(1, 1) = 1, and Down again gives min(1, 2) = 1. Page Up and Page Down also move a
        // single row.
        const int last = _box->count() - 1;
        int to = _box->currentIndex();
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                _choose();
                return true;
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                to = std::max(0, to - 1);
                break;
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                to = std::min(last, to + 1);
                break;
            case Qt::Key_Home:
                to = 0;
                break;
            case Qt::Key_End:
                to = last;
                break;
            default:
                return false;
        }
        // A row set from code emits no `activated`, the signal the dialog listens to, so browsing
        // changes what is shown without choosing it.
        _box->setCurrentIndex(to);
        return true;
    }

    QComboBox* _box;
    std::function<void()> _choose;
};

}  // namespace

namespace {

constexpr int DIALOG_WIDTH = 420;
constexpr int DIALOG_MIN_HEIGHT = 340;
constexpr int CARD_PAD = 16;
constexpr int UPDATE_BUTTON_WIDTH = 170;

// Each language is named in itself and not translated. `_on_language_changed` compares the menu's
// text with `ENGLISH`, so the items must be exactly these strings.
const QString ENGLISH = QStringLiteral("English");
const QString ARABIC = QString::fromUtf8("العربية");

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, Session* app) : QDialog(parent), _app(app)
{
    setObjectName(QStringLiteral("settings_dialog"));
    prepare_dialog(this, t(QStringLiteral("settings")), DIALOG_WIDTH, DIALOG_MIN_HEIGHT);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(DIALOG_PAD_X, 0, DIALOG_PAD_X, 18);
    root->setSpacing(0);

    auto* heading = new QLabel(t(QStringLiteral("settings")), this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(ui_font(20, true));
    heading->setAlignment(Qt::AlignCenter);
    set_text_color(heading, THEME.color(ColorRole::text));
    root->addSpacing(18);
    root->addWidget(heading);
    root->addSpacing(10);

    _card = dialog_panel(this, 18);
    _card->setObjectName(QStringLiteral("settings_card"));
    root->addWidget(_card, 1);
    _card_layout = new QVBoxLayout(_card);
    _card_layout->setContentsMargins(CARD_PAD, 0, CARD_PAD, CARD_PAD);
    _card_layout->setSpacing(0);
    // Sections go above this stretch, so the card's spare room stays at its bottom.
    _card_layout->addStretch(1);

    lang_opt = styled_option_menu(_card);
    lang_opt->setObjectName(QStringLiteral("lang_opt"));
    lang_opt->setAccessibleName(t(QStringLiteral("language")));
    lang_opt->addItems({ENGLISH, ARABIC});
    lang_opt->setCurrentText(LANG == "en" ? ENGLISH : ARABIC);
    // `activated` comes from the user's picks and not from `setCurrentText`, so filling a menu
    // does not count as a choice.
    connect(lang_opt, &QComboBox::activated, this,
            [this](int index) { _on_language_changed(lang_opt->itemText(index)); });
    _add_section(t(QStringLiteral("language")), lang_opt);

    theme_opt = styled_option_menu(_card);
    theme_opt->setObjectName(QStringLiteral("theme_opt"));
    theme_opt->setAccessibleName(t(QStringLiteral("theme")));
    _build_theme_display();
    connect(theme_opt, &QComboBox::activated, this,
            [this](int index) { _on_theme_changed(theme_opt->itemText(index)); });
    // The callback reads the current text when it runs, so it gets the theme names in the language
    // the menu was last filled in.
    new BrowseThenChoose(theme_opt, [this] { _on_theme_changed(theme_opt->currentText()); });
    _add_section(t(QStringLiteral("theme")), theme_opt);

    _add_section(t(QStringLiteral("updates")), _build_update_row());
    _add_unsigned_notice();
    // What is left for a section's content: 420 less two card pads of 16 is 388, and the dialog's
    // two side margins come off that as well.
    const int section_width = DIALOG_WIDTH - 2 * (DIALOG_PAD_X + CARD_PAD);
    _add_section(t(QStringLiteral("library")), build_library_actions(_card, _app.data(), section_width));
    auto* sync = new SyncSection(_card, _app.data(), section_width);
    sync->set_caption(_add_section(t(QStringLiteral("sync")), sync));

    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    auto* btn_save = new NeonButton(this, t(QStringLiteral("save")));
    btn_save->setObjectName(QStringLiteral("btn_save"));
    btn_save->setFixedWidth(ACTION_BUTTON_WIDTH);
    btn_save->setCursor(Qt::PointingHandCursor);
    // Every choice was stored when it was made.
    connect(btn_save, &QAbstractButton::clicked, this, &QDialog::accept);
    actions->addWidget(btn_save);
    root->addSpacing(DIALOG_PAD_Y);
    root->addLayout(actions);

    // Must follow the last section, since the window is fixed to the height its layout asks for at
    // this moment.
    _fit_height();
    open();
}

// Inserts at the index of the final stretch, which pushes the stretch down by one: the first
// section finds one item and goes to 0, the next finds two and goes to 1. The caption label is
// returned for callers that go on using it.
QLabel* SettingsDialog::_add_section(const QString& caption, QWidget* content)
{
    const int at = _card_layout->count() - 1;  // before the closing stretch
    auto* label = field_caption(_card, caption);
    auto* section = new QVBoxLayout();
    section->setContentsMargins(0, CARD_PAD, 0, 0);
    section->setSpacing(6);
    section->addWidget(label, 0, Qt::AlignLeft);
    section->addWidget(content);
    _card_layout->insertLayout(at, section);
    return label;
}

QWidget* SettingsDialog::_build_update_row()
{
    auto* row = new QWidget(_card);
    row->setObjectName(QStringLiteral("update_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(CONTROL_GAP);

    QString version_text = t(QStringLiteral("current_version"));
    version_text += QStringLiteral(": ");
    version_text += APP_VERSION;
    auto* version = new QLabel(version_text, row);
    version->setObjectName(QStringLiteral("current_version_label"));
    version->setFont(ui_font(BODY_FONT_PX));
    set_text_color(version, THEME.color(ColorRole::text));
    // At the start like the captions, which the layout places; by default an Arabic text would be
    // put at the far end by its own direction, against the button.
    const Qt::Alignment start =
        version->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // `AlignAbsolute` stops Qt from mirroring left and right again for right-to-left text; the
    // side was already worked out above.
    version->setAlignment(start | Qt::AlignAbsolute | Qt::AlignVCenter);
    layout->addWidget(version, 1);

    btn_check_updates = new NeonButton(row, t(QStringLiteral("check_updates")));
    btn_check_updates->setObjectName(QStringLiteral("btn_check_updates"));
    btn_check_updates->setFixedWidth(UPDATE_BUTTON_WIDTH);
    btn_check_updates->setCursor(Qt::PointingHandCursor);
    connect(btn_check_updates, &QAbstractButton::clicked, this, &SettingsDialog::_check_updates);
    layout->addWidget(btn_check_updates);
    return row;
}

void SettingsDialog::_add_unsigned_notice()
{
    // A build without keys takes whatever the update server names; the person should know.
    if (!_app || _app->update().signed_updates()) {
        return;
    }
    auto* notice = new QLabel(t(QStringLiteral("updates_not_signed")), _card);
    notice->setObjectName(QStringLiteral("updates_unsigned_label"));
    notice->setFont(ui_font(BODY_FONT_PX));
    notice->setWordWrap(true);
    set_text_color(notice, THEME.color(ColorRole::muted));
    const int at = _card_layout->count() - 1;  // right after the update row, before the stretch
    auto* row = new QVBoxLayout();
    row->setContentsMargins(0, 6, 0, 0);
    row->addWidget(notice);
    _card_layout->insertLayout(at, row);
}

void SettingsDialog::_fit_height()
{
    // Brings the layout up to date before its size hint is read. A hint of 300 still gives 340,
    // and one of 520 gives 520.
    layout()->activate();
    setFixedSize(DIALOG_WIDTH, std::max(DIALOG_MIN_HEIGHT, layout()->sizeHint().height()));
}

QString SettingsDialog::_app_theme_name() const
{
    return _app ? _app->current_theme() : QStringLiteral("dark");
}

void SettingsDialog::_build_theme_display()
{
    // "dark" must stay first: `_on_theme_changed` recognises it by its place at the front and
    // takes any other name for "light".
    _theme_display = {{QStringLiteral("dark"), t(QStringLiteral("dark"))},
                      {QStringLiteral("light"), t(QStringLiteral("light"))}};
    const QString current = _app_theme_name();
    QString shown = _theme_display.front().second;
    theme_opt->clear();
    for (const auto& [key, name] : _theme_display) {
        theme_opt->addItem(name);
        if (key == current) {
            shown = name;
        }
    }
    // Needed after the loop because the first item added to an empty menu becomes current by
    // itself. An unknown theme key shows the first name.
    theme_opt->setCurrentText(shown);
}

// Without a `text` the button keeps its present label and only its enabled state changes.
void SettingsDialog::_set_update_button_state(bool enabled, const std::optional<QString>& text)
{
    if (btn_check_updates == nullptr) {
        return;
    }
    btn_check_updates->setEnabled(enabled);
    if (text) {
        btn_check_updates->setText(*text);
    }
}

void SettingsDialog::_check_updates()
{
    // Disabled before the check starts, so a second click cannot start another. This method
    // enables it again only when starting throws.
    _set_update_button_state(false, t(QStringLiteral("checking_updates")));
    try {
        UpdateFlow::start_check(this, _app, parentWidget());
    } catch (const std::exception& e) {
        seam().show_error(this, t(QStringLiteral("updates")), QString::fromUtf8(e.what()));
        _set_update_button_state(true, t(QStringLiteral("check_updates")));
    }
}

void SettingsDialog::_on_language_changed(const QString& value)
{
    if (_app) {
        // Set before the texts below are looked up, so that they come out in the new language. Any
        // value other than `ENGLISH` selects Arabic.
        _app->set_language(value == ENGLISH ? QStringLiteral("en") : QStringLiteral("ar"));
    }
    // Only the title and the theme names follow now; the rest of the dialog keeps the language it
    // was opened in.
    setWindowTitle(t(QStringLiteral("settings")));
    _build_theme_display();
}

void SettingsDialog::_on_theme_changed(const QString& name)
{
    const QString key =
        name == _theme_display.front().second ? QStringLiteral("dark") : QStringLiteral("light");
    // Choosing the theme in use does nothing and leaves the dialog open. The flag is set before
    // `close`, so a further call during closing, such as one from a focus change, cannot queue a
    // second switch.
    if (_theme_chosen || key == _app_theme_name()) {
        return;
    }
    _theme_chosen = true;
    releaseMouse();
    releaseKeyboard();
    close();
    // The switch rebuilds the main window; it runs once this dialog is out of the way.
    if (QPointer<Session> app = _app) {
        // Captures the session pointer and the key by value and nothing of the dialog, which may
        // be gone by then. With the session as context, Qt drops the call if the session is
        // destroyed first.
        QTimer::singleShot(1, app, [app, key] {
            if (app) {
                app->set_theme(key);
            }
        });
    }
}

}  // namespace pellio

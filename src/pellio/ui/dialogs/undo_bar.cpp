/*
 * Shows a bar that names the last deletion and offers to take it back. The library's signals drive
 * it: deleted fills and shows the bar and starts the timer, while history_changed or the timer's
 * end hides it. The message key and the name are kept apart from the finished text, so that it can
 * be built again in another language. The button's handler asks the library to undo and hides
 * nothing itself.
 */
#include "pellio/ui/dialogs/undo_bar.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace pellio {

namespace {

// Long titles and note texts are cut, so the bar stays one line.
constexpr int NAME_CHARS = 48;

// Line breaks and runs of spaces become single spaces first. A name of 48 characters then stays
// whole; one of 49 is cut to 47 plus the ellipsis, 48 in all.
QString short_name(const QString& name)
{
    const QString line = name.simplified();
    return line.size() > NAME_CHARS ? line.left(NAME_CHARS - 1) + QChar(0x2026) : line;
}

}  // namespace

UndoBar::UndoBar(QWidget* parent, Session* session) : QWidget(parent), _session(session)
{
    setObjectName(QStringLiteral("undo_bar"));
    auto* outer = new QHBoxLayout(this);
    // In line with the page's panel above it.
    outer->setContentsMargins(18, 0, 18, 18);
    auto* frame =
        new RoundedFrame(this, THEME.color(ColorRole::panel2), 12, THEME.color(ColorRole::card_border), 1);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(CONTROL_GAP);
    _label = new QLabel(frame);
    _label->setObjectName(QStringLiteral("undo_bar_text"));
    _label->setFont(ui_font(BODY_FONT_PX));
    set_text_color(_label, THEME.color(ColorRole::text));
    _button = new NeonButton(frame, t(QStringLiteral("undo")));
    _button->setObjectName(QStringLiteral("btn_undo"));
    _button->setFixedSize(ACTION_BUTTON_WIDTH, CONTROL_HEIGHT);
    _button->setCursor(Qt::PointingHandCursor);
    row->addWidget(_label, 1);
    row->addWidget(_button);
    hide();

    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    connect(_button, &QAbstractButton::clicked, this, &UndoBar::_undo);
    // The session must not be null here; _undo() tests it again, as it may have gone by the time
    // of the click.
    Library& library = session->library();
    // The delete's own step is recorded before it is announced, so any later step hides the bar.
    connect(&library, &Library::history_changed, this, [this] {
        _timer->stop();
        hide();
    });
    connect(&library, &Library::deleted, this, &UndoBar::_show_deleted);
    connect(session, &Session::language_changed, this, &UndoBar::_relabel);
}

QString UndoBar::text() const
{
    return _label->text();
}

void UndoBar::_show_deleted(const QString& what_key, const QString& name)
{
    // Stored before _relabel(), which builds the text from them.
    _what_key = what_key;
    _name = name;
    _relabel();
    show();
    raise();
    // Starting a running timer restarts it, so a second delete gets the full ten seconds.
    _timer->start(SHOWN_MS);
}

void UndoBar::_relabel()
{
    _button->setText(t(QStringLiteral("undo")));
    _button->setAccessibleName(t(QStringLiteral("undo")));
    // Empty until the first delete: a language change before then has just the button to update.
    if (_what_key.isEmpty()) {
        return;
    }
    QString text = t(_what_key);
    // A message may have no place for the name; arg() on such a text would make Qt log a warning.
    if (text.contains(QLatin1StringView("%1"))) {
        text = text.arg(short_name(_name));
    }
    _label->setText(text);
    setAccessibleName(text);
}

void UndoBar::_undo()
{
    if (_session) {
        run_reporting(window(), [this] { _session->library().undo(); });
    }
}

}  // namespace pellio

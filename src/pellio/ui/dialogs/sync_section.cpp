/*
 * Builds the sync controls and keeps them in step with the sync service. Button clicks call the
 * service through the session and change no label themselves; the display is redrawn from the
 * service's current state when it emits status_changed. A language change goes through _relabel(),
 * which sets the fixed texts and ends in _show_state(), which in turn ends in _fit_status(). The
 * session is held by a guarded pointer and tested before use, so without one the section still
 * draws, as switched off.
 */
#include "pellio/ui/dialogs/sync_section.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/sync/sync_service.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QBoxLayout>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace pellio {

namespace {

// Leaves the label empty; its text and alignment come from _show_state().
QLabel* section_label(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(ui_font(BODY_FONT_PX));
    set_text_color(label, THEME.color(ColorRole::text));
    return label;
}

// Leaves the button without text; _relabel() supplies it.
NeonButton* section_button(QWidget* parent, const char* name)
{
    auto* button = new NeonButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The accessible name is set along with the text, so a screen reader does not keep the old
// language's name after a relabel.
void label_button(NeonButton* button, const QString& text, const QString& tip)
{
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolTip(tip);
}

}  // namespace

SyncSection::SyncSection(QWidget* parent, Session* session, int width)
    : QWidget(parent), _session(session), _width(width)
{
    setObjectName(QStringLiteral("sync_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(CONTROL_GAP);

    _folder_label = section_label(this, "sync_folder_label");
    _status = section_label(this, "sync_status");
    // A long reason wraps instead of widening the fixed-size dialog; two lines are kept from the
    // start, as most problems take two.
    _status->setWordWrap(true);
    _status->setMaximumWidth(width);
    _status->setMinimumHeight(2 * QFontMetrics(_status->font()).lineSpacing());
    column->addWidget(_folder_label);
    column->addWidget(_status);

    _choose = section_button(this, "btn_choose_sync_folder");
    column->addWidget(_choose);
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    // _relabel() looks the row up by this name, so both places must use the same one.
    row->setObjectName(QStringLiteral("sync_buttons"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(CONTROL_GAP);
    _sync_now = section_button(this, "btn_sync_now");
    _stop = section_button(this, "btn_stop_syncing");
    row->addWidget(_sync_now, 1);
    row->addWidget(_stop, 1);
    // This makes the row a descendant of the section, which is what lets findChild() reach it.
    column->addLayout(row);

    connect(_choose, &QAbstractButton::clicked, this, &SyncSection::_choose_folder);
    connect(_sync_now, &QAbstractButton::clicked, this, [this] {
        if (_session) {
            _session->sync().sync_now();
        }
    });
    connect(_stop, &QAbstractButton::clicked, this, [this] {
        if (_session) {
            _session->sync().stop();
        }
    });
    if (_session) {
        connect(&_session->sync(), &SyncService::status_changed, this, &SyncSection::_show_state);
        connect(_session, &Session::language_changed, this, &SyncSection::_relabel);
    }
    // Comes last, as it uses the labels, the buttons and the row created above.
    _relabel();
}

// The caption stays the dialog's: it is held by a guarded pointer and skipped once it is gone.
// Relabelling at once gives it its text without waiting for a language change.
void SyncSection::set_caption(QLabel* caption)
{
    _caption = caption;
    _relabel();
}

void SyncSection::_choose_folder()
{
    const std::optional<QString> folder =
        seam().get_existing_directory(window(), t(QStringLiteral("sync_folder_title")));
    // An empty result leaves the current folder as it is. The session is tested after the prompt,
    // since it may go while the prompt is open.
    if (folder && _session) {
        _session->sync().set_folder(*folder);
    }
}

void SyncSection::_relabel()
{
    if (_caption) {
        _caption->setText(t(QStringLiteral("sync")));
    }
    label_button(_choose, t(QStringLiteral("choose_sync_folder")),
                 t(QStringLiteral("choose_sync_folder_tip")));
    label_button(_sync_now, t(QStringLiteral("sync_now")), t(QStringLiteral("sync_now_tip")));
    label_button(_stop, t(QStringLiteral("stop_syncing")), t(QStringLiteral("stop_syncing_tip")));
    // What the label is, as its description: its name is what it says, read whole.
    _folder_label->setAccessibleDescription(t(QStringLiteral("sync_folder_title")));
    _status->setAccessibleDescription(t(QStringLiteral("sync_status")));
    // Side by side when both texts fit whole (the Arabic ones are longer).
    auto* row = findChild<QBoxLayout*>(QStringLiteral("sync_buttons"));
    // Measured after the new texts are set, as the size hints depend on them. With a width of 400
    // and a gap of 8, hints of 190 and 200 make 398 and stay side by side; 200 and 200 make 408
    // and are stacked.
    const int both = _sync_now->sizeHint().width() + CONTROL_GAP + _stop->sizeHint().width();
    row->setDirection(both > _width ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _show_state();
}

void SyncSection::_show_state()
{
    const bool on = _session && _session->sync().enabled();
    // At the start like the captions whatever the text's own direction (a path in an Arabic window).
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel* label : {_folder_label, _status}) {
        // AlignAbsolute stops Qt from mirroring the side again: without it, AlignRight in a
        // right-to-left layout would end up on the left.
        label->setAlignment(start | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    if (on) {
        const QString folder = QDir::toNativeSeparators(_session->sync().folder());
        // A long path keeps both ends: the drive and the folder's own name.
        _folder_label->setText(
            QFontMetrics(_folder_label->font()).elidedText(folder, Qt::ElideMiddle, _width));
        // The label may show a shortened path, so the tooltip and the accessible name carry the
        // whole one.
        _folder_label->setToolTip(folder);
        _folder_label->setAccessibleName(folder);
    } else {
        _folder_label->setText(t(QStringLiteral("sync_folder_none")));
        // Clears the path left over from a folder that was set before.
        _folder_label->setToolTip(QString());
        _folder_label->setAccessibleName(_folder_label->text());
    }
    _status->setText(_session ? _session->sync().status_text() : QString());
    _status->setAccessibleName(_status->text());
    // `on` comes first because it also proves that the session exists, which the calls after it
    // rely on. A cancelled sync is not coloured as trouble.
    const bool trouble = on && _session->sync().problem() != SyncOutcome::Problem::none &&
                         _session->sync().problem() != SyncOutcome::Problem::cancelled;
    set_text_color(_status, THEME.color(trouble ? ColorRole::danger : ColorRole::text));
    _sync_now->setEnabled(on);
    _stop->setEnabled(on);
    updateGeometry();
    _fit_status();
}

void SyncSection::_fit_status()
{
    // The dialog's size is fixed when it is built: a status that wraps to more lines than were
    // then reserved grows the dialog instead of being cut.
    const int needed = _status->heightForWidth(_width);
    // The dialog grows but does not shrink back for a shorter status. A label not yet on screen
    // has no settled height to compare with, so the first fill from the constructor stops here.
    if (needed <= _status->height() || !_status->isVisible()) {
        return;
    }
    QWidget* dialog = window();
    // Equal minimum and maximum sizes mark a fixed-size window; a resizable one is left alone.
    if (dialog == nullptr || dialog == this || dialog->minimumSize() != dialog->maximumSize()) {
        return;
    }
    // Adds just the missing height: a 36 px label that needs 54 px takes a 500 px dialog to 518.
    dialog->setFixedHeight(dialog->height() + needed - _status->height());
    if (dialog->layout() != nullptr) {
        // Lays out now instead of on a later event; another status arriving before then would
        // compare with the old label height and add the same shortage twice.
        dialog->layout()->activate();
    }
}

}  // namespace pellio

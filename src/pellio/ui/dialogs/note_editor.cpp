#include "pellio/ui/dialogs/note_editor.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/library/library.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/emoji_pixmap.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pellio {

namespace {

constexpr int HEADER_BUTTON_W = 120;
constexpr int HEADER_BUTTON_H = 32;
constexpr int SAVED_SHOWN_MS = 2000;

// The style sheet fills the ticked box in accent2; the tick itself is drawn here, so it needs no
// image file and follows the palette.
class PinCheckBox : public QCheckBox {
public:
    PinCheckBox(QWidget* parent, const QString& text, const QColor& tick)
        : QCheckBox(text, parent), _tick(tick)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QCheckBox::paintEvent(event);
        if (!isChecked()) {
            return;
        }
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(_tick, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {box.topLeft() + QPointF(box.width() * 0.22, box.height() * 0.52),
                                box.topLeft() + QPointF(box.width() * 0.42, box.height() * 0.72),
                                box.topLeft() + QPointF(box.width() * 0.78, box.height() * 0.30)};
        p.drawPolyline(tick, 3);
    }

private:
    QColor _tick;
};

}  // namespace

NoteEditor::NoteEditor(QWidget* master, Session* session, const NoteRow& note_row)
    : QDialog(master), db(&session->library()), note_id(note_row.id)
{
    setObjectName(QStringLiteral("note_editor"));
    // A window without its icon is still usable.
    ignore_failure([this] { apply_window_icon(this); });
    setWindowTitle(QStringLiteral("Sticky Note"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, THEME.color(ColorRole::bg));
    setPalette(pal);
    // Every way out (Close, Escape, the title bar's close button) ends in finished().
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_build_header(note_row));

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(14, 14, 14, 14);
    text = new QPlainTextEdit(body);
    text->setObjectName(QStringLiteral("text"));
    text->setAccessibleName(QStringLiteral("Note text"));
    text->setFont(ui_font(14));
    text->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the header's controls, so the whole window works from the keyboard.
    text->setTabChangesFocus(true);
    text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 14px; padding: 10px; selection-background-color: %4; }")
            .arg(THEME[ColorRole::panel2], THEME[ColorRole::text], THEME[ColorRole::card_border],
                 THEME[ColorRole::selected]));
    text->setPlainText(note_row.content);
    body_layout->addWidget(text);
    layout->addWidget(body, 1);

    setTabOrder(text, color_opt);
    setTabOrder(color_opt, pin_check);
    setTabOrder(pin_check, btn_save);
    setTabOrder(btn_save, btn_close);

    // Bound on the window: they act wherever the focus is inside it.
    auto* save_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save_key->setContext(Qt::WindowShortcut);
    connect(save_key, &QShortcut::activated, this, [this] { save(); });
    auto* close_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close_key->setContext(Qt::WindowShortcut);
    connect(close_key, &QShortcut::activated, this, [this] { close(); });

    resize(900, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
    open();
    // Typing starts in the note.
    text->setFocus(Qt::OtherFocusReason);
}

QWidget* NoteEditor::_build_header(const NoteRow& note_row)
{
    auto* header = new RoundedFrame(this, THEME.color(ColorRole::panel), 0);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Sticky Note (Maximized)"), header);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ui_font(16, true));
    set_text_color(title, THEME.color(ColorRole::text));
    title->setContentsMargins(14, 12, 14, 12);
    // In a narrow window the title gives way to the controls.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(40);
    row->addWidget(title, 1);

    btn_close = new DangerButton(header, QStringLiteral("Close"));
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setFixedSize(HEADER_BUTTON_W, HEADER_BUTTON_H);
    btn_close->setCursor(Qt::PointingHandCursor);
    connect(btn_close, &QAbstractButton::clicked, this, [this] { close(); });

    btn_save = new NeonButton(header, t(QStringLiteral("save")));
    btn_save->setObjectName(QStringLiteral("btn_save"));
    btn_save->setFixedSize(HEADER_BUTTON_W, HEADER_BUTTON_H);
    btn_save->setCursor(Qt::PointingHandCursor);
    connect(btn_save, &QAbstractButton::clicked, this, [this] { save(); });

    color_opt = styled_option_menu(header);
    color_opt->setObjectName(QStringLiteral("color_opt"));
    color_opt->setAccessibleName(QStringLiteral("Note colour"));
    color_opt->setFixedWidth(140);
    color_opt->setCursor(Qt::PointingHandCursor);
    for (const NoteColor& colour : NOTE_COLORS) {
        color_opt->addItem(QString::fromLatin1(colour.name));
    }
    // A colour that is not one of the four opens, and is saved, as "Yellow".
    color_opt->setCurrentText(QString::fromLatin1(note_color(note_row.color).name));

    // The pin is drawn once into a picture; as label text the colour-emoji font would decode it at
    // every layout.
    pin_check = new PinCheckBox(header, QStringLiteral("Pinned"), THEME.color(ColorRole::bg));
    pin_check->setObjectName(QStringLiteral("pin_check"));
    pin_check->setAccessibleName(QStringLiteral("📌 Pinned"));
    pin_check->setIcon(QIcon(emoji_pixmap(QStringLiteral("📌"), 16, devicePixelRatioF())));
    pin_check->setIconSize(QSize(16, 16));
    pin_check->setFont(ui_font(BODY_FONT_PX));
    pin_check->setCursor(Qt::PointingHandCursor);
    pin_check->setChecked(note_row.pinned != 0);
    pin_check->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; spacing: 6px; }"
                       "QCheckBox::indicator { width: 18px; height: 18px; border-radius: 5px;"
                       " border: 1px solid %2; background: %3; }"
                       "QCheckBox::indicator:checked { background: %4; border-color: %4; }")
            .arg(THEME[ColorRole::text], THEME[ColorRole::muted], THEME[ColorRole::panel2],
                 THEME[ColorRole::accent2]));

    // Left to right: Close, Save, the colour, the pin.
    row->addWidget(btn_close);
    row->addSpacing(20);
    row->addWidget(btn_save);
    _saved_note = new QLabel(header);
    _saved_note->setObjectName(QStringLiteral("saved_note"));
    _saved_note->setFont(ui_font(13, true));
    _saved_note->setStyleSheet(QStringLiteral("color: %1;").arg(THEME[ColorRole::accent2]));
    QSizePolicy keep_place = _saved_note->sizePolicy();
    // Its place stays when it hides, so the colour and the pin never jump.
    keep_place.setRetainSizeWhenHidden(true);
    _saved_note->setSizePolicy(keep_place);
    _saved_note->setMinimumWidth(90);
    _saved_note->hide();
    row->addWidget(_saved_note);
    row->addSpacing(20);
    row->addWidget(color_opt);
    row->addSpacing(22);
    row->addWidget(pin_check);
    row->addSpacing(12);
    return header;
}

void NoteEditor::save()
{
    try {
        // The text box keeps no final newline of its own: everything in it is the note.
        db->update_note(note_id, text->toPlainText(), color_opt->currentText(), pin_check->isChecked());
    } catch (const std::exception& e) {
        report_error(this, e);
        return;
    }
    _saved_note->setText(t(QStringLiteral("note_saved")));
    _saved_note->show();
    QTimer::singleShot(SAVED_SHOWN_MS, _saved_note, [label = _saved_note] { label->hide(); });
    emit saved();
}

void NoteEditor::done(int result)
{
    if (!_done) {
        _done = true;
        // The window closes whatever happens; a library that is gone has nothing to keep.
        ignore_failure([this] { db->keep_discarded_note_text(note_id, text->toPlainText()); });
    }
    QDialog::done(result);
}

void NoteEditor::close()
{
    emit saved();
    done(QDialog::Accepted);
}

void NoteEditor::keyPressEvent(QKeyEvent* event)
{
    // QDialog would take Escape for a silent reject, which is the title bar's close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Reaches here from any child that leaves the key alone, whether or not the shortcut map saw it.
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace pellio

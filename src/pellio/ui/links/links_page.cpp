#include "pellio/ui/links/links_page.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/links/library_index.h"
#include "pellio/ui/dialogs/bookmark_transfer.h"
#include "pellio/ui/dialogs/category_dialog.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/dialogs/page_title.h"
#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/links/header_layout.h"
#include "pellio/ui/links/link_care.h"
#include "pellio/ui/links/link_care_menu.h"
#include "pellio/ui/links/link_drop.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/popup_menu.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/segmented_button.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellio {

namespace {

QComboBox* option_menu(QWidget* parent, const QString& name, const QStringList& values, int width)
{
    QComboBox* box = styled_option_menu(parent);
    box->setObjectName(name);
    box->addItems(values);
    box->setFixedWidth(width);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

}  // namespace

LinksPage::LinksPage(QWidget* parent, Session* session)
    : QFrame(parent), _session(session), db(&session->library()), assets(&session->assets())
{
    setObjectName(QStringLiteral("links_page"));
    setAcceptDrops(true);
    install_paste_link_shortcut(this, _session);
    _care = new LinkCare(this, session);

    QVBoxLayout* page_layout = new_page_layout(this);
    _build_header(page_layout);
    container = add_page_container(this, page_layout);
    auto* inner = static_cast<QVBoxLayout*>(container->layout());

    scroll = new QScrollArea(container);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    // Styled on the bar itself: a style sheet on the area would reach every cell inside it.
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical{background:transparent;width:12px;margin:0;}"
            "QScrollBar::handle:vertical{background:%1;border-radius:5px;min-height:30px;margin:1px;}"
            "QScrollBar::handle:vertical:hover{background:%2;}"
            "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
            "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
            .arg(THEME[ColorRole::card_border], THEME[ColorRole::hover]));
    inner->addWidget(scroll);

    _model = new LinkListModel(this);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("scroll_content"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(0);
    scroll->setWidget(content);
    // setWidget turns the fill on; the panel behind must show through.
    content->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_StaticContents);
    // Pictures are decoded when their cell comes into sight, through the store's bounded cache.
    _canvas = new LinkCanvas(content, scroll, _model, [this](const std::optional<QString>& image_path) {
        return this->assets->thumb(image_path, LinkCell::ICON);
    });
    content_layout->addWidget(_canvas);

    _search_after_id = new QTimer(this);
    _search_after_id->setSingleShot(true);
    connect(_search_after_id, &QTimer::timeout, this, [this] { render(); });
    _follow_library();

    QTimer::singleShot(1, this, [this] { render(); });
}

LinksPage::~LinksPage() = default;

void LinksPage::_follow_library()
{
    // A hidden page is rendered when it is shown again.
    connect(db, &Library::links_changed, this, [this] {
        if (isVisible()) {
            render();
        }
    });
    connect(db, &Library::categories_changed, this, [this] { refresh_category_filter(); });
    // New check results change the marks and the broken-links entry.
    connect(&_care->checker(), &LinkChecker::broken_changed, this, [this] {
        if (isVisible()) {
            _schedule_render(300);
        }
    });
    connect(_session, &Session::language_changed, this, [this] { apply_language(); });
    connect(&_session->library_index(), &LibraryIndex::updated, this, [this] { _index_updated(); });
}

void LinksPage::_build_header(QVBoxLayout* page_layout)
{
    mark_popup_host(this);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new HeaderLayout(header);
    row->setContentsMargins(0, 0, 0, 10);

    const PageTitle title = build_page_title(header, t(QStringLiteral("link_library")));
    QWidget* title_row = title.row;
    header_label = title.label;
    // The title is never cut: in a narrow window the controls move to rows below it.
    title_row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->set_title(title_row);

    cat_filter_opt =
        option_menu(header, QStringLiteral("cat_filter_opt"), {CategoryFilter::all().text()}, 160);
    cat_filter_opt->setAccessibleName(t(QStringLiteral("a11y_category_filter")));
    connect(cat_filter_opt, &QComboBox::activated, this, [this] { render(); });

    sort_opt = option_menu(header, QStringLiteral("sort_opt"),
                           {sort_mode_text(SortMode::newest), sort_mode_text(SortMode::category)}, 140);
    sort_opt->setAccessibleName(t(QStringLiteral("a11y_sort")));
    connect(sort_opt, &QComboBox::activated, this, [this] { render(); });

    toggle = new SegmentedButton(
        header, {view_mode_text(ViewMode::desktop), view_mode_text(ViewMode::list)},
        SegmentedColors{THEME.color(ColorRole::panel2), THEME.color(ColorRole::selected),
                        THEME.color(ColorRole::selected_hover), THEME.color(ColorRole::panel2),
                        THEME.color(ColorRole::hover), THEME.color(ColorRole::text)});
    toggle->setObjectName(QStringLiteral("toggle"));
    toggle->setAccessibleName(t(QStringLiteral("a11y_view")));
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(toggle, &SegmentedButton::chosen, this, [this] { render(); });

    search_entry = styled_entry(header, t(QStringLiteral("search_links_placeholder")),
                                t(QStringLiteral("search_links_placeholder")));
    search_entry->setObjectName(QStringLiteral("search_entry"));
    search_entry->setFixedWidth(240);
    search_entry->installEventFilter(this);

    // Made before the add button, so that Tab reaches them in the order they are shown.
    QWidget* care_button =
        make_link_care_button(header, _session, _care, [this] { return links_of_filter(db->db(), query()); });

    btn_add_link = new NeonButton(header, t(QStringLiteral("add_link")));
    btn_add_link->setObjectName(QStringLiteral("btn_add_link"));
    btn_add_link->setFixedSize(ACTION_BUTTON_WIDTH, CONTROL_HEIGHT);
    btn_add_link->setCursor(Qt::PointingHandCursor);
    connect(btn_add_link, &QAbstractButton::clicked, this, [this] { open_add_dialog(); });

    // Left to right: filter, sort, view switch, search, add; also the keyboard's order.
    row->add_control(cat_filter_opt, 0);
    row->add_control(sort_opt, CONTROL_GAP);
    row->add_control(toggle, CONTROL_GAP);
    row->add_control(search_entry, 20);
    row->add_control(care_button, CONTROL_GAP);
    row->add_control(btn_add_link, CONTROL_GAP);
    page_layout->addWidget(header);

    refresh_category_filter();
}

bool LinksPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_entry && event->type() == QEvent::KeyRelease) {
        _schedule_render();
    }
    return QFrame::eventFilter(watched, event);
}

ViewMode LinksPage::view_mode() const
{
    return parse_view_mode(toggle->value()).value_or(ViewMode::desktop);
}

SortMode LinksPage::sort_mode() const
{
    return parse_sort_mode(sort_var()).value_or(SortMode::newest);
}

CategoryFilter LinksPage::category_filter() const
{
    if (broken_filter_chosen(cat_filter_opt)) {
        return CategoryFilter::all();
    }
    return parse_category_filter(cat_filter_var());
}

QString LinksPage::search_var() const
{
    return search_entry->text();
}

QString LinksPage::sort_var() const
{
    return sort_opt->currentText();
}

QString LinksPage::cat_filter_var() const
{
    return cat_filter_opt->currentText();
}

LinkQuery LinksPage::query() const
{
    LinkQuery q{category_filter(), search_var(), sort_mode()};
    if (broken_filter_chosen(cat_filter_opt)) {
        q.only_ids = _care->checker().broken_ids();
    }
    return q;
}

void LinksPage::refresh_category_filter()
{
    try {
        QStringList choices = category_filter_choices(db->db().list_categories());
        const bool broken = !_care->checker().broken_ids()->isEmpty();
        const bool broken_chosen = broken_filter_chosen(cat_filter_opt);
        if (broken) {
            choices.append(broken_filter_text());
        }
        QStringList current_items;
        for (int i = 0; i < cat_filter_opt->count(); ++i) {
            current_items.append(cat_filter_opt->itemText(i));
        }
        const QString chosen = cat_filter_opt->currentText();
        const QSignalBlocker block(cat_filter_opt);
        if (current_items != choices) {
            cat_filter_opt->clear();
            cat_filter_opt->addItems(choices.mid(0, choices.size() - (broken ? 1 : 0)));
            if (broken) {
                add_broken_filter_entry(cat_filter_opt);
            }
        }
        const qsizetype at = broken && broken_chosen ? choices.size() - 1 : choices.indexOf(chosen);
        cat_filter_opt->setCurrentIndex(at < 0 ? 0 : static_cast<int>(at));
    } catch (const std::exception&) {
        // The menu keeps what it had; the links still show under the filter chosen.
        return;
    }
}

void LinksPage::_schedule_render(int delay_ms)
{
    // Restarting the one timer cancels the pending render.
    _search_after_id->start(delay_ms);
}

// The read of one render and how far it is shown; the model shows the read's rows, up to the last
// chunk drawn.
struct LinksPage::RenderRead {
    QString token;
    quint64 generation = 0;
    ViewMode mode = ViewMode::desktop;
    int chunk = 8;
    std::unique_ptr<LinkQueryRead> read;
    int shown = 0;
    bool started = false;
    // What of the session's copy in memory the read was given.
    bool rows_in_memory = false;
    bool texts_in_memory = false;
    bool order_in_memory = false;
    // Waiting for the copy in memory instead of reading on.
    bool paused = false;
    // Tells the steps of this read from those of an earlier read of the same render.
    quint64 serial = 0;
};

namespace {

// How long render() itself may read when the first chunk's rows are slow to come (a rare search
// match, the category sort); the rest is read in steps between which the window takes input.
constexpr qint64 FIRST_READ_NS = 25'000'000;
constexpr qint64 READ_STEP_NS = 3'000'000;
// Until this many rows are shown a step reads only what its chunk needs, so the first screen is
// not kept waiting by rows below it; after that each step reads ahead for READ_STEP_NS.
constexpr int FIRST_SCREEN_ROWS = 120;

}  // namespace

void LinksPage::render()
{
    // A render reads the page's state as it is now: one still scheduled would only repeat it.
    _search_after_id->stop();
    ++_render_count;
    const QString token = _tokens.renew();
    refresh_category_filter();
    _start_read(token);
}

void LinksPage::_start_read(const QString& token)
{
    auto read = std::make_unique<RenderRead>();
    read->token = token;
    read->serial = ++_read_serial;
    read->mode = view_mode();
    read->chunk = read->mode == ViewMode::list ? 10 : 8;
    read->generation = db->links_generation();
    const LibraryIndex& index = _session->library_index();
    const LibraryIndex::Rows all = index.rows();
    const LibraryIndex::Texts texts = index.texts();
    const LibraryIndex::Order order = index.order();
    read->rows_in_memory = all != nullptr;
    read->texts_in_memory = texts != nullptr;
    read->order_in_memory = order != nullptr;
    const LinkQuery wanted = query();
    try {
        read->read = std::make_unique<LinkQueryRead>(db->db(), wanted, _search_cache, all, texts, order);
    } catch (const std::exception&) {
        // An unreadable library leaves the area empty; the actions that write report their failures.
        _read.reset();
        _reset_model(nullptr);
        _canvas->start(LinkCanvas::Mode::none, _style_for(token));
        emit render_finished(token);
        return;
    }
    _read = std::move(read);
    _render_step(token, _read_serial, true);
}

void LinksPage::_render_step(const QString& token, quint64 serial, bool first)
{
    RenderRead* render = _read.get();
    if (render == nullptr || render->token != token || render->serial != serial ||
        !_tokens.is_current(token)) {
        return;
    }
    LinkQueryRead& read = *render->read;
    render->paused = _wait_for_index(*render);
    if (render->paused) {
        return;  // the copy's arrival starts the render again
    }
    if (read.reading()) {
        const auto wanted = static_cast<std::size_t>(render->shown) + static_cast<std::size_t>(render->chunk);
        read.read(wanted, first ? FIRST_READ_NS : READ_STEP_NS, render->shown >= FIRST_SCREEN_ROWS);
    }
    const int count = static_cast<int>(read.rows()->size());
    if (!read.reading() && count == 0) {
        if (read.failed()) {
            _reset_model(nullptr);
            _canvas->start(LinkCanvas::Mode::none, _style_for(token));
        } else {
            _show_empty(*render);
        }
        _read.reset();
        emit render_finished(token);
        return;
    }
    if (read.showable() &&
        (count >= render->shown + render->chunk || (!read.reading() && render->shown < count))) {
        _show_chunk(*render);
    }
    if (!read.reading() && render->shown >= count) {
        _read.reset();
        emit render_finished(token);
        return;
    }
    QTimer::singleShot(CHUNK_DELAY_MS, this, [this, token, serial] { _render_step(token, serial, false); });
}

bool LinksPage::_wait_for_index(const RenderRead& render) const
{
    const LibraryIndex& index = _session->library_index();
    if (!render.read->reading() || !index.building()) {
        return false;
    }
    // While the copy is being made, a search waits for its folded texts (reading the file would
    // fold every row here), and a render from the file stops after its first screen: the copy
    // comes sooner than the rest of the file, and holds the rows once rather than twice.
    if (!render.read->needle().isEmpty()) {
        return !render.texts_in_memory;
    }
    return !render.rows_in_memory && render.shown >= FIRST_SCREEN_ROWS;
}

void LinksPage::_index_updated()
{
    if (_session->library_index().texts() && _search_cache.size() > 0) {
        // Searches go over the copy's folded texts now; the page's own folds are not needed.
        _search_cache = LinkSearchCache();
    }
    const RenderRead* current = _read.get();
    if (current == nullptr || !current->read->reading() || !isVisible()) {
        return;
    }
    // A render still reading the file, or searching without the folded texts, reads again from the
    // copy (the same render), and one waiting for the whole read to sort by category starts again
    // on its order: that is faster than going on.
    const bool search = !current->read->needle().isEmpty();
    const bool by_category = sort_mode() == SortMode::category;
    const LibraryIndex& index = _session->library_index();
    if ((!current->rows_in_memory && index.rows()) ||
        (search && !current->texts_in_memory && index.texts())) {
        const QString token = current->token;  // the read that holds it goes
        _start_read(token);
    } else if (by_category && !current->order_in_memory && index.order()) {
        render();
    } else if (current->paused && !index.building()) {
        // No copy after all: the file it is.
        QTimer::singleShot(0, this, [this, token = current->token, serial = current->serial] {
            _render_step(token, serial, false);
        });
    }
}

void LinksPage::_show_chunk(RenderRead& read)
{
    const std::shared_ptr<std::vector<LinkRow>>& rows = read.read->rows();
    if (!read.started) {
        read.started = true;
        _reset_model(rows);
        _canvas->start(read.mode == ViewMode::list ? LinkCanvas::Mode::list : LinkCanvas::Mode::desktop,
                       _style_for(read.token));
    }
    const int from = read.shown;
    const int end = qMin(from + read.chunk, static_cast<int>(rows->size()));
    // A chunk only makes its rows showable: the view binds widgets to those that are in sight. The
    // rows are folded for the next search unless the copy in memory has their folded texts.
    const bool fold = !_session->library_index().texts();
    for (int i = from; i < end && fold; ++i) {
        _search_cache.remember((*rows)[static_cast<std::size_t>(i)]);
    }
    _model->show_up_to(end);
    read.shown = end;
    emit chunk_drawn(read.token, from, end);
}

void LinksPage::_reset_model(Rows rows)
{
    Rows old = _model->rows();
    _model->reset(std::move(rows));
    if (old && old.use_count() == 1) {
        // A large render's rows take tens of milliseconds to free: another thread does it, so the
        // new render's first chunk does not wait (the strings' counts are atomic).
        _jobs.run(this, [old = std::move(old)](const JobControl&) mutable { old.reset(); });
    }
}

void LinksPage::_show_empty(const RenderRead& read)
{
    const bool en = LANG == "en";
    QString message = en ? QStringLiteral("No links found.") : QStringLiteral("لم يتم العثور على روابط");
    // The one read tells both what to show and whether the library is empty.
    if (read.read->needle().isEmpty() && read.read->library_count() == 0) {
        message = en ? QStringLiteral("No links yet. Click '+ Add Link' to create one.")
                     : QStringLiteral("لا توجد روابط بعد. انقر + لإضافة رابط");
    }
    _reset_model(nullptr);
    _canvas->show_message(message, THEME.color(ColorRole::muted));
}

std::shared_ptr<const LinkViewStyle> LinksPage::_style_for(const QString& token)
{
    if (!_view_style || _view_style_token != token) {
        _ensure_action_icons(18);
        _view_style = LinkViewStyle::from_theme(this, devicePixelRatioF());
        // Made just above, so never the empty fallback.
        _view_style->icon_open = _icon_open.value_or(QPixmap());
        _view_style->icon_edit = _icon_edit.value_or(QPixmap());
        _view_style->icon_delete = _icon_delete.value_or(QPixmap());
        _view_style->broken = _care->checker().broken_ids();
        _view_style->broken_text = t(QStringLiteral("broken_link"));
        _view_style_token = token;
    }
    return _view_style;
}

void LinksPage::_render_list_async(Rows rows, const QString& token, int start, int chunk)
{
    _render_chunk(ViewMode::list, std::move(rows), token, start, chunk);
}

void LinksPage::_render_desktop_async(Rows rows, const QString& token, int start, int chunk)
{
    _render_chunk(ViewMode::desktop, std::move(rows), token, start, chunk);
}

void LinksPage::_render_chunk(ViewMode mode, Rows rows, const QString& token, int start, int chunk)
{
    if (!rows || !_tokens.is_current(token)) {
        return;
    }
    if (start == 0 || _model->rows() != rows) {
        _reset_model(rows);
        _canvas->start(mode == ViewMode::list ? LinkCanvas::Mode::list : LinkCanvas::Mode::desktop,
                       _style_for(token));
    }
    // A chunk only makes its rows showable: the view binds widgets to those that are in sight.
    run_chunk(
        this, _tokens, token, static_cast<int>(rows->size()), start, chunk,
        [&, fold = !_session->library_index().texts()](int from, int end) {
            for (int i = from; i < end && fold; ++i) {
                _search_cache.remember((*rows)[static_cast<std::size_t>(i)]);
            }
            _model->show_up_to(end);
            emit chunk_drawn(token, from, end);
        },
        [this, mode, rows, token, chunk](int next) { _render_chunk(mode, rows, token, next, chunk); });
}

void LinksPage::_ensure_action_icons(int size)
{
    QString mode = appearance_mode();
    if (mode.isEmpty()) {
        mode = QStringLiteral("Dark");
    }
    const std::pair<QString, int> key{mode.toLower(), size};
    if (_action_icon_key == key && _icon_open && _icon_edit && _icon_delete) {
        return;
    }
    _action_icon_key = key;
    const QColor text = THEME.color(ColorRole::text);
    const QColor danger = THEME.color(ColorRole::danger_btn_text);
    _icon_open = QPixmap::fromImage(draw_action_icon(QStringLiteral("open"), size, text));
    _icon_edit = QPixmap::fromImage(draw_action_icon(QStringLiteral("edit"), size, text));
    _icon_delete = QPixmap::fromImage(draw_action_icon(QStringLiteral("delete"), size, danger));
}

// ---- Link actions ----

void LinksPage::open_add_dialog()
{
    run_reporting(window(), [this] { new AddLinkDialog(window(), _session); });
}

void LinksPage::open_categories()
{
    run_reporting(window(), [this] { new CategoryDialog(window(), _session); });
}

void LinksPage::_open_cell_url(const QString& url)
{
    if (!url.isEmpty()) {
        seam().open_url(url);
    }
}

void LinksPage::_open_link(qint64 link_id)
{
    std::optional<LinkRowWithCategoryId> row;
    // A link that cannot be read has nothing to open, and nothing worth a message.
    ignore_failure([&] { row = db->db().get_link(link_id); });
    if (row && !row->url.isEmpty()) {
        seam().open_url(row->url);
    }
}

void LinksPage::_edit_link(qint64 link_id)
{
    run_reporting(window(), [this, link_id] { new EditLinkDialog(window(), _session, link_id); });
}

void LinksPage::_delete_link(qint64 link_id)
{
    const QPointer<LinksPage> self(this);
    if (!seam().ask_yes_no(window(), QStringLiteral("Confirm"), QStringLiteral("Delete this link?")) ||
        !self) {
        return;
    }
    run_reporting(window(), [this, link_id] { db->delete_link(link_id); });
}

QMenu* LinksPage::_build_link_menu(qint64 link_id)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("link_menu"));
    menu->setTearOffEnabled(false);
    // The actions run once the menu is gone: a render deletes the cell that opened it.
    const auto later = [this](void (LinksPage::*action)(qint64), qint64 id) {
        return
            [this, action, id] { QTimer::singleShot(0, this, [this, action, id] { (this->*action)(id); }); };
    };
    connect(menu->addAction(t(QStringLiteral("open"))), &QAction::triggered, this,
            later(&LinksPage::_open_link, link_id));
    connect(menu->addAction(t(QStringLiteral("edit"))), &QAction::triggered, this,
            later(&LinksPage::_edit_link, link_id));
    add_use_new_address_action(menu, _care, link_id);
    menu->addSeparator();
    connect(menu->addAction(t(QStringLiteral("delete"))), &QAction::triggered, this,
            later(&LinksPage::_delete_link, link_id));
    return menu;
}

void LinksPage::_show_link_menu(const QPoint& global_pos, qint64 link_id)
{
    QMenu* menu = _build_link_menu(link_id);
    // Through the page an assistive tool finds the open menu and its items.
    exec_popup_menu(this, menu, global_pos);
    // exec gives the grab back when it returns.
    menu->deleteLater();
}

void LinksPage::apply_language()
{
    header_label->setText(t(QStringLiteral("link_library")));
    btn_add_link->setText(t(QStringLiteral("add_link")));
    search_entry->setPlaceholderText(t(QStringLiteral("search_links_placeholder")));
    search_entry->setAccessibleName(t(QStringLiteral("search_links_placeholder")));
    cat_filter_opt->setAccessibleName(t(QStringLiteral("a11y_category_filter")));
    sort_opt->setAccessibleName(t(QStringLiteral("a11y_sort")));
    toggle->setAccessibleName(t(QStringLiteral("a11y_view")));
    QTimer::singleShot(1, this, [this] { render(); });
}

void LinksPage::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropped_bookmark_file(event->mimeData()) || single_web_address(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void LinksPage::dropEvent(QDropEvent* event)
{
    const auto path = dropped_bookmark_file(event->mimeData());
    if (!path) {
        if (const auto address = single_web_address(event->mimeData())) {
            event->acceptProposedAction();
            // Opened once the browser's drag has ended.
            QTimer::singleShot(
                0, this, [this, url = *address] { open_add_dialog_with_address(window(), _session, url); });
        }
        return;
    }
    event->acceptProposedAction();
    // After the drop has finished, so the file manager is not kept waiting during the import.
    QTimer::singleShot(0, this, [this, file = *path] { import_bookmarks_for_user(this, *_session, file); });
}

}  // namespace pellio

// Notes board cost under the offscreen platform on a real database of 1,000 notes in a temporary
// folder, placed where "+ New Note" puts them (twenty piles of fifty overlapping cards). Prints one
// JSON object per line; each case runs in a child process of its own so that rss_mb is its own.
//
// Chunk times are the gaps between the ends of consecutive chunks less the 1 ms pause, so they
// include the painting the event loop does between chunks. `growth` is the median of the last tenth
// of them (tail_ms) over that of the first tenth (head_ms); PELLIO_BENCH_CHUNKS=1 prints every chunk
// time on the error output.
#include "bench_support.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/ui/notes/note_board.h"
#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/theme.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellio;
using namespace pellio::bench;

namespace {

constexpr int NOTES = 1000;

QString content_of(int i)
{
    switch (i % 4) {
        case 0:
            return QStringLiteral("Buy milk, bread and eggs %1").arg(i);
        case 1:
            return QStringLiteral("Meeting notes %1\n- agenda\n- actions\n- owners").arg(i);
        case 2:
            return QStringLiteral("A long note that runs past the card: ").repeated(8) + QString::number(i);
        default:
            return QStringLiteral("ملاحظة رقم %1 Straße").arg(i);
    }
}

// The rows "+ New Note" would have made, in one transaction (a commit per note would measure
// the disk, not the board).
void populate(const QString& dir)
{
    Database db(QDir(dir).filePath(QStringLiteral("data.db")));
    SQLite::Transaction tx(connection_of(db));
    SQLite::Statement st(connection_of(db),
                         "INSERT INTO notes(content, color, pinned, pos_x, pos_y, created_at, updated_at) "
                         "VALUES (?, ?, ?, ?, ?, '2026-01-01 00:00:00', '2026-01-01 00:00:00');");
    for (int n = 0; n < NOTES; ++n) {
        st.bind(1, content_of(n).toStdString());
        st.bind(2, NOTE_COLORS[static_cast<std::size_t>(n) % NOTE_COLORS.size()].name);
        st.bind(3, n % 50 == 0 ? 1 : 0);
        st.bind(4, 40 + (n % 5) * 170);
        st.bind(5, 40 + ((n / 5) % 4) * 140);
        st.exec();
        st.reset();
    }
    tx.commit();
}

void flush_paint(QWidget* window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

// A notes page in a window of the benchmark's size whose first render has run to its end.
struct Shown {
    explicit Shown(Session* session)
    {
        set_theme(QStringLiteral("dark"));
        set_appearance_mode(QStringLiteral("Dark"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new NotesPage(&window, session);
        layout->addWidget(page);
        window.resize(1600, 1000);
        window.show();
        board = page->findChild<NoteBoard*>(QStringLiteral("board"));
        wait_rendered([this] { page->render(); });
    }

    // Runs `start` inside the event loop and returns once the render it began has drawn every card.
    void wait_rendered(const std::function<void()>& start, const std::function<void(int end)>& on_chunk = {})
    {
        QEventLoop loop;
        const auto conn =
            QObject::connect(page, &NotesPage::chunk_drawn, &loop, [&](const QString&, int, int end) {
                if (on_chunk) {
                    on_chunk(end);
                }
                if (end == NOTES) {
                    loop.quit();
                }
            });
        QTimer::singleShot(0, &loop, start);
        loop.exec();
        QObject::disconnect(conn);
        QApplication::processEvents();
    }

    QWidget window;
    NotesPage* page = nullptr;
    NoteBoard* board = nullptr;
};

int run_render_case(const QString& dir)
{
    Session session(dir);
    Shown shown(&session);
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    std::vector<double> chunk_ends;
    double t0 = 0.0;
    double first = 0.0;
    // A re-render over a full board, as after a save in the editor.
    shown.wait_rendered(
        [&] {
            t0 = now();
            shown.page->render();
            flush_paint(&shown.window);
            first = now() - t0;
        },
        [&](int) { chunk_ends.push_back(now()); });
    flush_paint(&shown.window);
    const double total = now() - t0;

    std::vector<double> chunks;
    for (std::size_t i = 1; i < chunk_ends.size(); ++i) {
        chunks.push_back(std::max(0.0, chunk_ends[i] - chunk_ends[i - 1] - 1.0));
    }
    const std::size_t tenth = std::max<std::size_t>(1, chunks.size() / 10);
    const std::vector<double> head(chunks.begin(),
                                   chunks.begin() + static_cast<long>(std::min(tenth, chunks.size())));
    const std::vector<double> tail(chunks.end() - static_cast<long>(std::min(tenth, chunks.size())),
                                   chunks.end());
    const double growth = median(head) > 0 ? median(tail) / median(head) : 0.0;
    std::printf(
        "{\"name\": \"notes_render_1000\", \"chunks\": %zu, \"first_chunk_ms\": %.1f, \"total_ms\": %.1f, "
        "\"chunk_p95_ms\": %.2f, \"growth\": %.2f, \"head_ms\": %.2f, \"tail_ms\": %.2f, \"rss_mb\": %.1f}\n",
        chunk_ends.size(), first, total, percentile(chunks, 0.95), growth, median(head), median(tail),
        rss_mb());
    if (qEnvironmentVariableIsSet("PELLIO_BENCH_CHUNKS")) {
        for (const double ms : chunks) {
            std::fprintf(stderr, "%.2f ", ms);
        }
        std::fprintf(stderr, "\n");
    }
    std::fflush(stdout);
    return 0;
}

// One keystroke in the search entry to the first chunk of its render painted. The texts match most
// notes, so every first chunk is a full one.
int run_search_case(const QString& dir)
{
    Session session(dir);
    Shown shown(&session);
    auto* entry = shown.page->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    std::vector<double> times;
    for (int round = 0; round < 10; ++round) {
        for (const Qt::Key key : {Qt::Key_E, Qt::Key_Backspace}) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(entry, key);
            flush_paint(&shown.window);
            times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            // The rest of that render, unmeasured, before the next key.
            QTest::qWait(5);
            QApplication::processEvents();
        }
    }
    std::printf("{\"name\": \"notes_search_keystroke_1000\", \"ms\": %.1f, \"max_ms\": %.1f}\n",
                median(times), *std::max_element(times.begin(), times.end()));
    std::fflush(stdout);
    return 0;
}

// A card dragged across a pile of fifty: each step is one mouse move with the repaint it causes.
int run_drag_case(const QString& dir)
{
    Session session(dir);
    Shown shown(&session);
    NoteCard* card = shown.board->cards().back();  // on top of its pile
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                ++*count;
            }
            return false;
        }
    } counter(&paints);
    card->installEventFilter(&counter);

    const QPoint grab(110, 120);
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), card->mapToGlobal(QPointF(local)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(card, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    QApplication::processEvents();
    std::vector<double> steps;
    for (int i = 0; i < 300; ++i) {
        // Back and forth over the neighbouring piles.
        const QPoint step((i / 60) % 2 == 0 ? 4 : -4, (i / 30) % 2 == 0 ? 1 : -1);
        QElapsedTimer t;
        t.start();
        send(QEvent::MouseMove, grab + step, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        steps.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    send(QEvent::MouseButtonRelease, grab, Qt::NoButton);
    std::printf(
        "{\"name\": \"notes_drag_1000\", \"p95_ms\": %.2f, \"median_ms\": %.2f, \"steps\": %zu, "
        "\"card_paints\": %d}\n",
        percentile(steps, 0.95), median(steps), steps.size(), paints);
    std::fflush(stdout);
    return 0;
}

// Pictures of a small board, to compare the cards' looks before and after a change: notes of every
// colour overlapping at odd offsets and a pile of five, in the given theme. `<file>` is the screen
// after the render, `<file>.drag.png` the screen after a card was dragged across the others, and
// `<file>.fresh.png` the same board painted anew (the two differ where a drag left stale pixels).
int run_shot(const QString& theme, const QString& file)
{
    QTemporaryDir tmp;
    Session session(tmp.path());
    Database& db = session.library().db();
    for (int n = 0; n < 19; ++n) {
        const qint64 id = db.add_note(
            content_of(n),
            QString::fromLatin1(NOTE_COLORS[static_cast<std::size_t>(n) % NOTE_COLORS.size()].name));
        if (n < 14) {
            db.update_note_position(id, (n % 7) * 131 - 20, (n / 7) * 97 + (n % 3) * 41 - 10);
        } else {
            db.update_note_position(id, 600, 380);
        }
    }
    set_theme(theme);
    set_appearance_mode(theme == QLatin1StringView("light") ? QStringLiteral("Light")
                                                            : QStringLiteral("Dark"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new NotesPage(&window, &session);
    layout->addWidget(page);
    window.resize(1200, 700);
    window.show();
    QTest::qWait(50);
    page->render();
    QTest::qWait(200);
    const auto screen = [&window] { return window.screen()->grabWindow(window.winId()); };
    bool ok = screen().save(file);

    // The card at (111, 31), by its lower part, over its neighbours and onto the pile.
    auto* board = page->findChild<NoteBoard*>(QStringLiteral("board"));
    NoteCard* card = nullptr;
    for (NoteCard* c : board->cards()) {
        if (c->pos() == QPoint(111, 31)) {
            card = c;
        }
    }
    if (card == nullptr) {
        std::fprintf(stderr, "no card at (111, 31) among %zu\n", board->cards().size());
        return 1;
    }
    const auto send = [card](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), card->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(card, &event);
    };
    const QPoint grab(100, 140);
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    for (int i = 0; i < 60; ++i) {
        send(QEvent::MouseMove, grab + QPoint(9, 6), Qt::LeftButton);
        QTest::qWait(2);
    }
    send(QEvent::MouseButtonRelease, grab, Qt::NoButton);
    QTest::qWait(50);
    ok = screen().save(file + QStringLiteral(".drag.png")) && ok;
    window.repaint();
    ok = screen().save(file + QStringLiteral(".fresh.png")) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1StringView("--shot")) {
        return run_shot(args[2], args[3]);
    }
    if (args.size() == 4 && args[1] == QLatin1StringView("--case")) {
        if (args[3] == QLatin1StringView("search")) {
            return run_search_case(args[2]);
        }
        if (args[3] == QLatin1StringView("drag")) {
            return run_drag_case(args[2]);
        }
        return run_render_case(args[2]);
    }

    QTemporaryDir tmp;
    populate(tmp.path());
    int status = 0;
    for (const char* kind : {"render", "search", "drag"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--case"), tmp.path(), QString::fromLatin1(kind)});
        child.waitForFinished(-1);
        std::fputs(child.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
        status |= child.exitCode();
    }
    return status;
}

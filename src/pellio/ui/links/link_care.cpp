/*
 * Shows the runs of the session's link checker on the links page and asks the questions that
 * changing an address can raise. The checker's signals drive it: the start of a run opens a
 * progress window, progress reports update it, and the end closes it and, unless the run was
 * cancelled, shows a summary. A run can outlive this object, so a new one picks up a run in
 * progress from the checker's own state.
 */
#include "pellio/ui/links/link_care.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/ui/session/session.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace pellio {

LinkCare::LinkCare(QWidget* page, Session* session)
    : QObject(page), _page(page), _checker(&session->link_checker())
{
    setObjectName(QStringLiteral("link_care"));
    // With this object as the context, the connections end with it, so the checker, which lives
    // on, does not call into a destroyed object.
    connect(_checker, &LinkChecker::run_started, this, [this](LinkChecker::Run run) { _open_progress(run); });
    connect(_checker, &LinkChecker::progressed, this,
            [this](int done, int total) { _show_progress(done, total); });
    connect(_checker, &LinkChecker::run_finished, this,
            [this](LinkChecker::Run run, bool cancelled) { _finished(run, cancelled); });
    // A run started before this page (the pages are rebuilt at a theme switch) shows here too.
    if (_checker->running() != LinkChecker::Run::none) {
        _open_progress(_checker->running());
        _show_progress(_checker->done(), _checker->total());
    }
}

// Deletes the window instead of closing it: closing a QProgressDialog emits canceled, which is
// connected to the checker's cancel.
LinkCare::~LinkCare()
{
    // The run goes on; the next page shows it.
    delete _progress.data();
}

QWidget* LinkCare::_parent_window() const
{
    return _page ? _page->window() : nullptr;
}

void LinkCare::_open_progress(LinkChecker::Run run)
{
    // The last run's window may still be waiting for its deleteLater; deleting null does nothing.
    delete _progress.data();
    const QString title =
        t(run == LinkChecker::Run::checks ? QStringLiteral("check_links") : QStringLiteral("fetch_icons"));
    _progress_key =
        run == LinkChecker::Run::checks ? QStringLiteral("checking_links") : QStringLiteral("fetching_icons");
    // Not modal: the window stays usable while the run goes on.
    _progress = new QProgressDialog(_page);
    _progress->setObjectName(QStringLiteral("link_care_progress"));
    _progress->setWindowTitle(title);
    _progress->setAccessibleName(title);
    _progress->setWindowModality(Qt::NonModal);
    // Otherwise the dialog would reset and hide itself on reaching its maximum, before
    // run_finished arrives; _finished takes it down.
    _progress->setAutoClose(false);
    _progress->setAutoReset(false);
    _progress->setMinimumDuration(0);
    auto* cancel_button = new QPushButton(t(QStringLiteral("cancel")), _progress);
    cancel_button->setObjectName(QStringLiteral("link_care_cancel"));
    cancel_button->setAccessibleName(t(QStringLiteral("cancel")));
    _progress->setCancelButton(cancel_button);
    connect(_progress, &QProgressDialog::canceled, _checker, &LinkChecker::cancel);
    _show_progress(_checker->done(), _checker->total());
    _progress->show();
}

void LinkCare::_show_progress(int done, int total)
{
    if (_progress) {
        // With a total of 0 the range is 0 to 1, because 0 to 0 would turn the bar into a busy
        // indicator.
        _progress->setRange(0, std::max(1, total));
        _progress->setLabelText(t(_progress_key).arg(done).arg(total));
        _progress->setValue(std::min(done, _progress->maximum()));
    }
}

void LinkCare::_finished(LinkChecker::Run run, bool cancelled)
{
    if (_progress) {
        _progress->close();
        _progress->deleteLater();
    }
    if (cancelled || !_page) {
        return;
    }
    if (run == LinkChecker::Run::checks) {
        const LinkCheckCounts& counts = _checker->counts();
        // Each arg fills the lowest-numbered marker left, so the order of these calls must match
        // the numbering in the translated text.
        seam().show_info(_parent_window(), t(QStringLiteral("check_links")),
                         t(QStringLiteral("check_links_done"))
                             .arg(counts.total())
                             .arg(counts.ok)
                             .arg(counts.moved)
                             .arg(counts.broken)
                             .arg(counts.unknown));
    } else {
        seam().show_info(
            _parent_window(), t(QStringLiteral("fetch_icons")),
            t(QStringLiteral("fetch_icons_done")).arg(_checker->icons_found()).arg(_checker->icons_missed()));
    }
}

bool LinkCare::use_new_address(qint64 link_id)
{
    // The checker calls back with a title for the question, and the user's answer is returned to
    // it.
    return _checker->use_new_address(link_id, [this](const QString& existing_title) {
        return seam().ask_yes_no(_parent_window(), t(QStringLiteral("duplicate_link_title")),
                                 t(QStringLiteral("duplicate_link_question")).arg(existing_title));
    });
}

int LinkCare::use_new_addresses()
{
    return _checker->use_new_addresses([this](int count) {
        return seam().ask_yes_no(_parent_window(), t(QStringLiteral("duplicate_link_title")),
                                 t(QStringLiteral("moved_duplicates_question")).arg(count));
    });
}

}  // namespace pellio

#pragma once

#include "pellio/core/links/link_checker.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

namespace pellio {

class Session;

// The links page's view of the session's link checker: a progress window with Cancel while a run
// goes on (also one started before this page was built, as after a theme switch), the summary
// when it ends, and the duplicate questions of "Use new address". The window stays usable.
class LinkCare : public QObject {
    Q_OBJECT
public:
    LinkCare(QWidget* page, Session* session);
    ~LinkCare() override;

    LinkChecker& checker() { return *_checker; }
    QProgressDialog* progress() const { return _progress; }

    // Gives the link its new address, through the duplicate question; false when nothing changed.
    bool use_new_address(qint64 link_id);
    // Gives every moved link its new address in one step to undo; the question about those whose
    // new address another link has is asked once. Returns how many changed.
    int use_new_addresses();

private:
    void _open_progress(LinkChecker::Run run);
    void _show_progress(int done, int total);
    void _finished(LinkChecker::Run run, bool cancelled);
    QWidget* _parent_window() const;

    QPointer<QWidget> _page;
    LinkChecker* _checker;
    QPointer<QProgressDialog> _progress;
    QString _progress_key;
};

}  // namespace pellio

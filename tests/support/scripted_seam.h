#pragma once

#include "pellio/core/foundation/seam.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace pellio::testing {

// Records every call and answers from queues; an empty queue answers "no" / cancel.
class ScriptedSeam : public Seam {
public:
    struct Call {
        // "error", "info", "warning", "question", "open_file", "save_file", "directory", "text",
        // "open_url", "start"
        QString kind;
        QString title;
        QString text;
        QStringList args;
    };

    void show_error(QWidget* parent, const QString& title, const QString& text) override;
    void show_info(QWidget* parent, const QString& title, const QString& text) override;
    void show_warning(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_open_file_name(QWidget* parent, const QString& title,
                                              const QString& filter) override;
    std::optional<QString> get_save_file_name(QWidget* parent, const QString& title,
                                              const QString& filter) override;
    std::optional<QString> get_existing_directory(QWidget* parent, const QString& title) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& prompt) override;
    bool open_url(const QString& url) override;
    bool start_detached(const QString& program, const QStringList& args) override;

    // Calls of one kind, in order.
    std::vector<Call> calls_of(const QString& kind) const;

    std::vector<Call> calls;
    std::deque<bool> yes_no_answers;
    // A null QString answers "cancelled".
    std::deque<QString> file_answers;
    // Answers of the save-file chooser ("save_file" calls); a null QString answers "cancelled".
    std::deque<QString> save_file_answers;
    // Answers of the folder chooser ("directory" calls); a null QString answers "cancelled".
    std::deque<QString> directory_answers;
    std::deque<QString> text_answers;
    bool start_result = true;
    // Runs at each call once it is recorded, before it answers: sees the program as the box
    // would find it (for instance a button's state while a question is open).
    std::function<void(const Call&)> on_call;

private:
    void record(Call call);
};

// Installs a new ScriptedSeam and returns it (owned by the seam registry).
ScriptedSeam& install_scripted_seam();

// The seam installed for the running test.
ScriptedSeam& scripted();

}  // namespace pellio::testing
